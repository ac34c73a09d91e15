// Shared by the MIDI tests: a fresh working folder per test, files in it,
// and the library state emptied around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/timidityplugin/timidity.h"

namespace timidity_test {

namespace fs = std::filesystem;

inline void make_parent(const fs::path& path)
{
    if (!path.parent_path().empty())
        fs::create_directories(path.parent_path());
}

inline void write_text(const fs::path& path, const std::string& text)
{
    make_parent(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    make_parent(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool freepats_installed()
{
    return fs::exists("/etc/timidity/freepats.cfg");
}

// Runs each test in an empty folder of its own under the build folder.
class InFreshFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        folder = fs::path(VELMORA_BUILD_DIR) / "timidity_tests" / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        previous = fs::current_path();
        fs::current_path(folder);
        mid_exit();
    }
    void TearDown() override
    {
        mid_exit();
        fs::current_path(previous);
    }
    // The shipped configuration, as the player's working folder has it.
    void install_shipped_config()
    {
        fs::create_directories(folder / "timidity");
        fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "data/timidity/timidity.cfg",
                      folder / "timidity/timidity.cfg", fs::copy_options::overwrite_existing);
    }

    fs::path folder;
    fs::path previous;
};

}  // namespace timidity_test
