// Fixtures of the game-audio stream tests and what ffmpeg makes of them.
#pragma once

#include <string>
#include <vector>

#include "plugins/codec_test_support.h"

namespace stream_test {

inline std::string stream_fixture(const std::string& name)
{
    return codec_test::fixture("plugins/vgmstreamplugin/fixtures/" + name);
}

inline bool have_ffmpeg()
{
    return codec_test::run_command("command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null");
}

// What ffmpeg decodes of the file, as interleaved 16-bit values.
inline std::vector<int16_t> ffmpeg_decode(const std::string& path)
{
    const std::string out = "decoded_" + std::to_string(getpid()) + ".raw";
    codec_test::run_command("ffmpeg -v quiet -y -i '" + path + "' -f s16le " + out);
    std::vector<int16_t> values = codec_test::to_int16(codec_test::read_bytes(out));
    std::remove(out.c_str());
    return values;
}

// The sample frames ffprobe counts in the decoded frames of the file.
inline long ffprobe_frames(const std::string& path)
{
    const std::string out = "probe_" + std::to_string(getpid()) + ".txt";
    codec_test::run_command("ffprobe -v quiet -show_entries frame=nb_samples -of csv=p=0 '" + path +
                            "' > " + out);
    std::vector<uint8_t> text = codec_test::read_bytes(out);
    std::remove(out.c_str());
    long total = 0, value = 0;
    for (uint8_t c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
        } else {
            total += value;
            value = 0;
        }
    }
    return total + value;
}

// The raw PCM source's interleaved values.
inline std::vector<int16_t> source_values(const std::string& name)
{
    return codec_test::to_int16(codec_test::read_bytes(codec_test::pcm_source(name)));
}

}  // namespace stream_test
