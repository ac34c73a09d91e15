// The MP4 reader on any file: tracks, decoder configurations, every sample
// and the metadata texts.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "plugins/faadplugin/mp4_reader.h"

namespace {

uint32_t read_file(void* file, void* buffer, uint32_t length)
{
    return static_cast<uint32_t>(fread(buffer, 1, length, static_cast<FILE*>(file)));
}

uint32_t seek_file(void* file, uint64_t position)
{
    return static_cast<uint32_t>(fseek(static_cast<FILE*>(file), static_cast<long>(position), SEEK_SET));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fopen(fuzz::write_input(data, size, ".m4a").c_str(), "rb");
    if (!file)
        return 0;
    mp4ff_callback_t callbacks{read_file, nullptr, seek_file, nullptr, file};
    if (mp4ff_t* mp4 = mp4ff_open_read(&callbacks)) {
        for (int track = 0; track < mp4ff_total_tracks(mp4); ++track) {
            unsigned char* buffer = nullptr;
            unsigned length = 0;
            mp4ff_get_decoder_config(mp4, track, &buffer, &length);
            free(buffer);
            mp4ff_get_track_duration(mp4, track);
            mp4ff_time_scale(mp4, track);
            int samples = mp4ff_num_samples(mp4, track);
            for (int i = 0; i < samples && i < 4096; ++i) {
                if (mp4ff_read_sample(mp4, track, i, &buffer, &length))
                    free(buffer);
            }
        }
        for (auto get : {mp4ff_meta_get_title, mp4ff_meta_get_artist, mp4ff_meta_get_album,
                         mp4ff_meta_get_date, mp4ff_meta_get_track}) {
            char* text = nullptr;
            get(mp4, &text);
            free(text);
        }
        mp4ff_close(mp4);
    }
    fclose(file);
    return 0;
}
