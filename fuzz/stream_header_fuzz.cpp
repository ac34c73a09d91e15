// The game-audio stream header reader on any bytes, as each format it knows.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "plugins/vgmstreamplugin/stream_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* demuxer : {"adx", "brstm", "bfstm", "genh", "hca"}) {
        StreamHeader header = read_stream_header(demuxer, data, size);
        if (header.loop && (header.loop_start < 0 || header.loop_end <= header.loop_start))
            __builtin_trap();
    }
    return 0;
}
