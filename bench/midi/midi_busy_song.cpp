// midi_busy_song <out.mid> [seconds]: all 16 channels playing chords and
// drums at once for `seconds` (default 60), written by our SMF writer.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/smf/smf_writer.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: midi_busy_song <out.mid> [seconds]\n");
        return 2;
    }
    const int seconds = argc > 2 ? atoi(argv[2]) : 60;
    const std::vector<uint8_t> bytes = smf::write(smf::busy_song(seconds));
    FILE* file = fopen(argv[1], "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        fprintf(stderr, "midi_busy_song: cannot write %s\n", argv[1]);
        return 1;
    }
    return fclose(file) == 0 ? 0 : 1;
}
