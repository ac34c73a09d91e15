#include "plugins/modplugin/module_types.h"

#include <iterator>

namespace modplugin {

namespace {

// Index n names the format of type bit n - 1.
const char* const kTypeNames[] = {
    "",
    "Protracker",
    "ScreamTracker",
    "FastTracker II",
    "OctaMed",
    "MTM",
    "ImpulseTracker",
    "669 Composer",
    "UltraTracker",
    "STM",
    "Farandole",
    "Wave",
    "Asylum/Advanced MF",
    "AMS",
    "DSM/DSIK",
    "DigiTracker",
    "Oktalyzer",
    "Midi",
    "DMF/X-Tracker",
    "PolyTracker",
    "DigiBooster Pro",
    "MadTracker 2.0",
    "Asylum/Advanced MF0",
    "PSM",
    "J2B",
};

}  // namespace

const char* module_type_name(int type)
{
    // Unsigned, so that the sign bit shifts out like any other.
    unsigned bits = static_cast<unsigned>(type);
    unsigned index = 0;
    while (bits != 0) {
        index++;
        bits >>= 1;
    }
    return index < std::size(kTypeNames) ? kTypeNames[index] : "";
}

}  // namespace modplugin
