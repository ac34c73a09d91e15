// The in-memory queues and the Amiga-side file lookup.
#include "plugins/uadeplugin/uade_ipc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace uadeplugin;
namespace fs = std::filesystem;

TEST(UadeIpc, QueuesByNameAppendWhatFitsAndReadOldestFirst)
{
    IpcQueue* server = uade_ipc_set_output("server");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(uade_ipc_set_input("server"), server);
    EXPECT_NE(uade_ipc_set_input("client"), server);
    EXPECT_EQ(uade_ipc_set_input("Server"), nullptr);

    std::vector<uint8_t> bytes(5000);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = uint8_t(i);
    EXPECT_EQ(uade_ipc_write(server, bytes.data(), 5000), 5000);
    EXPECT_EQ(uade_ipc_write(server, bytes.data(), 5000), 3192);
    EXPECT_EQ(uade_ipc_available(server), 8192);
    std::vector<uint8_t> got(100);
    EXPECT_EQ(uade_ipc_read(server, got.data(), 100), 100);
    EXPECT_EQ(got[99], 99);
    EXPECT_EQ(uade_ipc_available(server), 8092);
    EXPECT_EQ(uade_ipc_read(server, got.data(), 100), 100);
    EXPECT_EQ(got[0], 100);

    UadeIpc plugin_end;
    uade_set_peer(&plugin_end, 1, "client", "server");
    EXPECT_EQ(plugin_end.output, server);
    EXPECT_EQ(plugin_end.input, uade_ipc_set_input("client"));
}

TEST(UadeIpc, Dirname)
{
    const struct {
        const char* path;
        const char* dir;
    } cases[] = {{"players/x", "players"}, {"a\\b\\c", "a\\b"}, {"x", ""}, {"/x", ""}, {"a/b/", "a/b"}};
    for (const auto& c : cases)
        EXPECT_EQ(uade_dirname(c.path), c.dir) << c.path;
}

TEST(UadeIpc, AmigaFileLookup)
{
    const fs::path home = fs::current_path();
    const fs::path work = home / "amiga_files";
    fs::remove_all(work);
    fs::create_directories(work / "players/ENV/EaglePlayer");
    fs::create_directories(work / "mods");
    fs::current_path(work);
    const auto touch = [](const char* path, const char* text) { std::ofstream(path) << text; };
    touch("players/ENV/EaglePlayer/x", "env");
    touch("mods/song.smpl", "samples");
    touch("mods/smpl.tune", "samples of tune");
    touch("outside", "private");
    fs::create_directories("mods/deeper");
    fs::create_symlink(work / "outside", "mods/link");
    uade_set_amiga_folders({"players", "mods"});

    const auto read = [](FILE* file) {
        std::string text;
        if (!file)
            return std::string("none");
        char buffer[64];
        size_t got = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        return text.assign(buffer, got);
    };
    EXPECT_EQ(read(uade_open_amiga_file("ENV:EaglePlayer/x", "players")), "env");
    EXPECT_EQ(read(uade_open_amiga_file("env:EaglePlayer/x", "players")), "none");  // not mapped
    EXPECT_EQ(read(uade_open_amiga_file("mods/smpl.song", "players")), "samples");
    EXPECT_EQ(read(uade_open_amiga_file("mods/tune.smpl", "players")), "samples of tune");
    EXPECT_EQ(read(uade_open_amiga_file("mods/song.x", "players")), "none");
    // Nothing outside the song's and the player's folders, by any path.
    for (const std::string& name : std::vector<std::string>{"outside", "mods/../outside", "mods/deeper/../../outside",
                                                           (work / "outside").string(), "mods/link"})
        EXPECT_EQ(read(uade_open_amiga_file(name, "players")), "none") << name;
    EXPECT_EQ(read(uade_open_amiga_file("mods/deeper/../song.smpl", "players")), "samples");
    fs::current_path(home);
    fs::remove_all(work);
}

}  // namespace
