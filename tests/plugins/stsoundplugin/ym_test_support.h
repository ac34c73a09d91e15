// Shared by the YM tests: fixture paths, files written for one test, and
// playing a tune through the file layer.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"
#include "plugins/stsoundplugin/ym_file.h"
#include "plugins/stsoundplugin/ym_player.h"
#include "tools/ym_fixtures/ym_writer.h"

namespace ymtest {

constexpr int kRate = 44100;

inline std::string fixture(const std::string& name)
{
    return std::string(VELMORA_TEST_DIR) + "/fixtures/" + name;
}

using codec_test::read_bytes;

inline ymfile::Song parse_tune(const ymwriter::Tune& tune)
{
    std::vector<uint8_t> bytes = ymwriter::write(tune);
    ymfile::Song song;
    std::string error;
    EXPECT_TRUE(ymfile::parse(bytes.data(), bytes.size(), song, error)) << error;
    return song;
}

// count samples of the tune played from its start.
inline std::vector<int16_t> play(const ymwriter::Tune& tune, int count, bool loop = false)
{
    ymfile::Player player(parse_tune(tune), kRate);
    player.set_loop(loop);
    std::vector<int16_t> out(static_cast<size_t>(count));
    player.compute(out.data(), count);
    return out;
}

inline std::vector<int16_t> slice(const std::vector<int16_t>& v, size_t from, size_t to)
{
    return std::vector<int16_t>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

// Files written by a test, removed when it ends.
class TempFiles {
public:
    ~TempFiles()
    {
        for (const std::string& path : paths_)
            std::remove(path.c_str());
    }
    std::string save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        paths_.push_back(name);
        EXPECT_TRUE(ymwriter::save(name, bytes));
        return name;
    }

private:
    std::vector<std::string> paths_;
};

}  // namespace ymtest
