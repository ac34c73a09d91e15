#include "plugins/aplugin/song_trial.h"

#include <adplug/silentopl.h>

#include <memory>

#include "plugins/aplugin/player_factory.h"

namespace aplugin {

int64_t scan_length_ms(CPlayer& player, int subsong)
{
    player.rewind(subsong);
    double at = 0;  // samples: when the next tick falls
    while (at < double(kLongestScanSamples) && player.update())
        at += tick_span(player.getrefresh());
    return int64_t(at * 1000 / kEmulatorRate);
}

SongTrial try_song(const std::string& path, int subsong, const ChildBudget& budget)
{
    const ChildResult result = run_in_child(
        [&path, subsong]() -> int64_t {
            CSilentopl chip;
            CProvider_Filesystem provider;
            std::unique_ptr<CPlayer> player(create_player(path, &chip, provider));
            if (!player)
                return -1;
            return scan_length_ms(*player, subsong);
        },
        budget);
    switch (result.end) {
    case ChildEnd::Answered:
        if (result.answer < 0)
            return {false, 0, "Couldn't load file!"};
        return {true, static_cast<unsigned long>(result.answer), nullptr};
    case ChildEnd::OutOfTime:
        return {false, 0, "AdPlug took too long over the file"};
    case ChildEnd::OutOfMemory:
        return {false, 0, "AdPlug ran out of memory over the file"};
    case ChildEnd::Failed:
        break;
    }
    return {false, 0, "AdPlug crashed over the file"};
}

}  // namespace aplugin
