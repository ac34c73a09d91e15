// Shared by the MIDI tests: a fresh working folder per test, files in it,
// and the library state emptied around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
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

inline bool freepats_installed()
{
    return fs::exists("/etc/timidity/freepats.cfg");
}

// An empty folder under the build folder, named after the running test,
// as the working folder while it lives; the library state is emptied on
// the way in and out.
class WorkingFolder {
public:
    WorkingFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        path = fs::path(VELMORA_BUILD_DIR) / "timidity_tests" / name;
        fs::remove_all(path);
        fs::create_directories(path);
        previous_ = fs::current_path();
        fs::current_path(path);
        mid_exit();
    }
    ~WorkingFolder()
    {
        mid_exit();
        fs::current_path(previous_);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    // The shipped configuration, as the player's working folder has it.
    void install_shipped_config() const
    {
        fs::create_directories(path / "timidity");
        fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "data/timidity/timidity.cfg",
                      path / "timidity/timidity.cfg", fs::copy_options::overwrite_existing);
    }

    fs::path path;

private:
    fs::path previous_;
};

// No timidity.cfg in the places the plug-in tries, other than the one a
// test puts into its working folder.
inline bool no_system_config()
{
    for (const char* path : {"/etc/timidity.cfg", "/usr/local/lib/timidity/timidity.cfg",
                             "/usr/share/midi/timidity/timidity.cfg"})
        if (fs::exists(path))
            return false;
    return true;
}

inline const char kNoConfigMessage[] =
    "timidityplugin:init_file - Could not initialise libTiMidity.\n"
    "                           Please install timidity patches in\n"
    "                           velmora directory.\n";

class InFreshFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        working = std::make_unique<WorkingFolder>();
        folder = working->path;
    }
    void TearDown() override { working.reset(); }
    void install_shipped_config() { working->install_shipped_config(); }

    std::unique_ptr<WorkingFolder> working;
    fs::path folder;
};

}  // namespace timidity_test
