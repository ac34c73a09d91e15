// MP3 files made at test time with sox and lame, in the test's folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace mp3_fixtures {

inline bool Run(const std::string& command)
{
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A two-tone signal of `seconds`, encoded by lame with `lame_options`
// (tags and the like; every value must be quoted by the caller).
inline std::string MakeMp3(const std::string& name, double seconds, int rate = 44100,
                           int channels = 2, const std::string& lame_options = "")
{
    const std::string wav = name + ".wav";
    const std::string mp3 = name + ".mp3";
    char synth[200];
    snprintf(synth, sizeof synth,
             "sox -n -r %d -c %d -b 16 '%s' synth %.3f sine 440 sine 660 gain -6", rate, channels,
             wav.c_str(), seconds);
    EXPECT_TRUE(Run(synth)) << synth;
    const std::string lame = "lame --quiet -b 128 " + lame_options + " '" + wav + "' '" + mp3 + "'";
    EXPECT_TRUE(Run(lame)) << lame;
    return mp3;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// What `mpg123 -s` decodes from the file: raw signed 16-bit samples.
inline std::vector<uint8_t> ReferencePcm(const std::string& mp3)
{
    const std::string raw = mp3 + ".ref.raw";
    const std::string command = "mpg123 -q -s '" + mp3 + "' > '" + raw + "' 2>/dev/null";
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return ReadFile(raw);
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace mp3_fixtures
