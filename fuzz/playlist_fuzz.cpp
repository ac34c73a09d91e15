// The playlist reader: the same bytes as an M3U, a PLS and a .vpl file, each
// giving columns of equal length, taken from the front until empty.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "lists/m3u_play_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* suffix : {".m3u", ".pls", ".vpl"}) {
        M3uPlayList list(fuzz::write_input(data, size, suffix));
        const size_t count = list.paths.size();
        if (list.titles.size() != count || list.archive_indices.size() != count ||
            list.lengths.size() != count || list.subtunes.size() != count)
            abort();
        while (list.GetCount() > 0)
            list.PopFront();
    }
    return 0;
}
