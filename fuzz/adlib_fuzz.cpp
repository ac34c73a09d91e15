// An AdLib file through the plug-in as the player uses it: the load and
// length scan in a child first (a file that crashes, hangs or grows AdPlug
// there fails its start), then the load in-process, the first fills, a
// subtune change and a seek. A shorter trial than the plug-in's goes first,
// so that hanging inputs cost little. The extension, which picks the players, comes
// from the file's signature, or from its first byte when it has none.
// A child that AdPlug takes down under the sanitizers may leave its input
// among the findings although the run goes on: a case for the fixtures.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "plugins/aplugin/aplugin.h"
#include "plugins/aplugin/song_trial.h"

namespace {

struct Signature {
    const char* bytes;
    size_t at;
    const char* extension;
};

const Signature kSignatures[] = {
    {"CTMF", 0, ".cmf"},        {"DBRAWOPL", 0, ".dro"},   {"RAWADATA", 0, ".raw"},
    {"MThd", 0, ".mid"},        {"<CUD-FM-File>", 0, ".cff"}, {"_A2module_", 0, ".a2m"},
    {"CBMF", 0, ".bam"},        {"ObsM", 0, ".sng"},       {"Ceres \x13 MSCplay ", 0, ".msc"},
    {"SCRM", 0x2C, ".s3m"},
};
const char* const kUnsigned[] = {".imf", ".m",   ".jbm", ".dmo", ".d00", ".hsc", ".rad",
                                 ".rol", ".ksm", ".lds", ".xsm", ".adl", ".rix", ".sat",
                                 ".xad", ".dtm", ".mus", ".ims", ".mdi", ".got", ".sop",
                                 ".hsq", ".sqx", ".agd", ".bmf"};

const char* extension_for(const uint8_t* data, size_t size)
{
    for (const Signature& s : kSignatures) {
        const size_t length = std::strlen(s.bytes);
        if (size >= s.at + length && std::memcmp(data + s.at, s.bytes, length) == 0)
            return s.extension;
    }
    return kUnsigned[size ? data[0] % (sizeof kUnsigned / sizeof *kUnsigned) : 0];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Plugin* plugin = aplugin::get_plugin();
    const std::string path = fuzz::write_input(data, size, extension_for(data, size));
    if (!aplugin::try_song(path, -1, {300, aplugin::kSongBudget.bytes}).loaded)
        return 0;
    if (plugin->init_file(path.c_str()) == 0) {
        std::vector<uint8_t> chunk(8192);
        for (int i = 0; i < 4; i++)
            plugin->fill_buffer(chunk.data(), int(chunk.size()));
        plugin->set_position(0, plugin->subtunes - 1);
        plugin->fill_buffer(chunk.data(), int(chunk.size()));
        plugin->set_position(1000, 0);
        plugin->fill_buffer(chunk.data(), int(chunk.size()));
    }
    plugin->close_song();
    return 0;
}
