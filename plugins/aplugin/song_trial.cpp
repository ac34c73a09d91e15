#include "plugins/aplugin/song_trial.h"

#include <adplug/silentopl.h>

#include <memory>

#include "plugins/aplugin/player_factory.h"

namespace aplugin {

SongTrial try_song(const std::string& path, int subsong, const ChildBudget& budget)
{
    const ChildResult result = run_in_child(
        [&path, subsong]() -> int64_t {
            CSilentopl chip;
            CProvider_Filesystem provider;
            std::unique_ptr<CPlayer> player(create_player(path, &chip, provider));
            if (!player)
                return -1;
            return int64_t(player->songlength(subsong));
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
