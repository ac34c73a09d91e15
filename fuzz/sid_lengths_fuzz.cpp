// The SID song-length database reader, and a lookup and every subtune of each entry.
#include <sstream>
#include <string>

#include "plugins/sidplugin/song_lengths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    sidplugin::SongLengthDatabase database;
    database.Load(in);
    const uint32_t words[4] = {0, 0, 0, 0};
    if (const sidplugin::SongLengthEntry* entry = database.Find(words))
        for (int subtune = -1; subtune <= int(entry->item_count); subtune++)
            database.Seconds(*entry, subtune);
    return 0;
}
