#include "plugins/timidityplugin/timidityplugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugins/timidityplugin/midi_songs.h"
#include "plugins/timidityplugin/timidity_test_support.h"

namespace timidity_test {
namespace {

// Output bytes of ms milliseconds at 44100 Hz stereo, and back.
size_t bytes_for(int ms)
{
    return size_t(ms) * 441 / 10 * 4;
}

double ms_of(size_t bytes)
{
    return double(bytes) / 4 / 44.1;
}

std::vector<std::string> keys_of(const Plugin* plugin)
{
    return std::vector<std::string>(plugin->info_keys, plugin->info_keys + plugin->info_count);
}

bool audible(const std::vector<uint8_t>& bytes)
{
    return !codec_test::all_zero(bytes);
}

class TimidityPlugin : public InFreshFolder {
protected:
    void SetUp() override
    {
        InFreshFolder::SetUp();
        plugin = timidityplugin::get_plugin();
        ASSERT_NE(plugin, nullptr);
    }
    void TearDown() override
    {
        plugin->close_song();
        InFreshFolder::TearDown();
    }
    // Exactly bytes of output (less at the end of the song).
    std::vector<uint8_t> render(size_t bytes)
    {
        std::vector<uint8_t> out;
        std::vector<uint8_t> buf(32768);
        while (out.size() < bytes) {
            const int want = int(std::min<size_t>(buf.size(), bytes - out.size()));
            const int got = plugin->fill_buffer(buf.data(), want);
            if (got <= 0)
                break;
            out.insert(out.end(), buf.begin(), buf.begin() + got);
        }
        return out;
    }
    std::vector<uint8_t> render_all() { return render(size_t(1) << 30); }
    std::string save(const std::string& name, const smf::Song& song)
    {
        save_song(name, song);
        return (folder / name).string();
    }

    Plugin* plugin = nullptr;
};

class TimidityWithPatches : public TimidityPlugin {
protected:
    void SetUp() override
    {
        TimidityPlugin::SetUp();
        if (!freepats_installed())
            GTEST_SKIP() << "freepats is not installed";
        install_shipped_config();
    }
};

TEST_F(TimidityPlugin, RecordFields)
{
    EXPECT_STREQ(plugin->name, "Timidity");
    EXPECT_EQ(plugin->init_data, nullptr);
    EXPECT_EQ(plugin->frequency, 44100);
    EXPECT_EQ(plugin->channels, 2);
    EXPECT_EQ(plugin->subtunes, 1);
    EXPECT_EQ(plugin->clockfreq, 0);
}

TEST_F(TimidityPlugin, TakesMidiNames)
{
    const std::pair<const char*, bool> names[] = {
        {"a.mid", true},  {"A.MID", true},       {"dir/b.midi", true}, {"c.Midi", true},
        {"d.mi", false},  {"mid", false},        {"e.mid.txt", false}, {"dir.mid/f", false},
        {"", false},      {"g.midii", false},
    };
    for (const auto& [name, taken] : names)
        EXPECT_EQ(plugin->can_handle(name) != 0, taken) << name;
}

TEST_F(TimidityPlugin, NothingLoaded)
{
    uint8_t buffer[8192];
    EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
    EXPECT_EQ(plugin->set_position(10000, 0), 0);
    plugin->close_song();
    plugin->close_song();
    EXPECT_EQ(plugin->info_count, 0);
}

TEST_F(TimidityPlugin, WithoutConfigurationEveryStartFailsAndReleasesTheLibrary)
{
    if (!no_system_config())
        GTEST_SKIP() << "a system timidity.cfg exists";
    const std::string song = save("song.mid", make_song({"plain", 1, false, false, false, 2}));
    for (int attempt = 0; attempt < 3; ++attempt) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(plugin->init_file(song.c_str()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kNoConfigMessage);
        EXPECT_EQ(plugin->clockfreq, 372);
        EXPECT_TRUE(mid_config_tables().pathlist.empty()) << attempt;
        uint8_t buffer[8192];
        EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
        EXPECT_EQ(plugin->set_position(1000, 0), 0);
    }
}

TEST_F(TimidityWithPatches, BadFilesFailWithTheirMessage)
{
    write_text("text.mid", "This is no MIDI file at all, just words.\n");
    const std::vector<uint8_t> song = smf::write(make_song({"cut", 1, false, false, false, 2}));
    codec_test::write_bytes("cut.mid", std::vector<uint8_t>(song.begin(), song.begin() + 16));
    for (const char* name : {"text.mid", "cut.mid"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(plugin->init_file(name), -1) << name;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(
                      std::string("timidityplugin:init_file - Invalid MIDI file: ") + name + "\n"),
                  std::string::npos);
        EXPECT_TRUE(mid_config_tables().pathlist.empty());
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(plugin->init_file("missing.mid"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "timidityplugin:init_file - Could not open file missing.mid\n");
    EXPECT_TRUE(mid_config_tables().pathlist.empty());
}

TEST_F(TimidityWithPatches, SongsPlayForTheirLengthWithTheirInformation)
{
    const SongCase cases[] = {
        {"format0", 0, false, true, true, 6},
        {"format1", 1, false, false, false, 6},
        {"tempos0", 0, true, true, false, 8},
        {"tempos1", 1, true, false, true, 8},
    };
    const bool reference = have_timidity();
    for (const SongCase& c : cases) {
        SCOPED_TRACE(c.name);
        const smf::Song song = make_song(c);
        const std::string path = save(std::string(c.name) + ".mid", song);
        ASSERT_EQ(plugin->init_file(path.c_str()), 0);
        EXPECT_EQ(plugin->clockfreq, 372);
        EXPECT_NEAR(plugin->length, song_ms(song), 5);

        using Rows = std::vector<std::pair<std::string, std::string>>;
        Rows rows{{"File", std::string(c.name) + ".mid"}};
        if (c.text)
            rows.push_back({"Title", std::string("Song ") + c.name});
        if (c.copyright)
            rows.push_back({"Copyright", "(c) Velmora Tests"});
        if (!c.text || !c.copyright)
            rows.push_back({"Channels", "Stereo"});
        rows.push_back({"Frequency", "44.1 KHz"});
        rows.push_back({"Format", "MIDI"});
        Rows shown;
        for (int i = 0; i < plugin->info_count; ++i)
            shown.push_back({plugin->info_keys[i], plugin->info_values[i]});
        EXPECT_EQ(shown, rows);

        const std::vector<uint8_t> played = render_all();
        EXPECT_TRUE(audible(played));
        const double played_ms = ms_of(played.size());
        EXPECT_NEAR(played_ms, plugin->length, 5);
        if (reference) {
            EXPECT_NEAR(played_ms, timidity_ms(path, "timidity/timidity.cfg"), 1000);
        }
        plugin->close_song();
        EXPECT_EQ(plugin->info_count, 0);
        EXPECT_EQ(plugin->length, 0);
        uint8_t buffer[8192];
        EXPECT_EQ(plugin->fill_buffer(buffer, 8192), 0);
    }
    if (!reference)
        GTEST_SKIP() << "timidity is not installed: lengths not compared";
}

TEST_F(TimidityWithPatches, SeeksForwardAndBackLandWhereAsked)
{
    const std::string path = save("seek.mid", make_song({"seek", 1, false, false, false, 10}));
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    const std::vector<uint8_t> opening = render(bytes_for(2000));
    EXPECT_TRUE(audible(std::vector<uint8_t>(opening.begin(), opening.begin() + 8192)));
    const int length = plugin->length;
    ASSERT_GT(length, 20000);

    render(bytes_for(2000));  // at 4000 ms
    EXPECT_EQ(plugin->set_position(-10000, 0), -4000);
    EXPECT_EQ(render(opening.size()), opening);  // at 2000 ms
    EXPECT_EQ(plugin->set_position(10000, 0), 10000);
    const size_t rest = render_all().size();
    EXPECT_NEAR(ms_of(rest), length - 12000, 5);

    EXPECT_EQ(plugin->set_position(-5000, 0), -5000);
    EXPECT_NEAR(ms_of(render_all().size()), 5000, 5);
    EXPECT_EQ(plugin->set_position(-100000, 0), -length);
    EXPECT_EQ(render(opening.size()), opening);
    EXPECT_EQ(plugin->set_position(100000, 0), 100000);
    EXPECT_TRUE(render_all().empty());
    EXPECT_EQ(plugin->set_position(-200000, 0), -length);
    EXPECT_EQ(render(opening.size()), opening);
}

TEST_F(TimidityWithPatches, PatchesAreFoundBesideTheConfigurationWithPatAppended)
{
    // "dir patches" in timidity/timidity.cfg also searches timidity/patches.
    fs::create_directories("timidity/patches");
    fs::copy_file("/usr/share/midi/freepats/Tone_000/000_Acoustic_Grand_Piano.pat",
                  "timidity/patches/piano.pat");
    write_text("timidity/timidity.cfg", "dir patches\nbank 0\n0 piano\n");
    const std::string path = save("piano.mid", make_song({"piano", 1, false, false, false, 2}));
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    EXPECT_TRUE(audible(render_all()));
    plugin->close_song();

    write_text("timidity/timidity.cfg", "bank 0\n0 missing_piano\n");
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    EXPECT_FALSE(audible(render_all()));
}

TEST_F(TimidityWithPatches, DefaultInstrumentPlaysProgramsWithoutPatch)
{
    write_text("timidity/timidity.cfg",
               "default /usr/share/midi/freepats/Tone_000/000_Acoustic_Grand_Piano.pat\n");
    const std::string path = save("default.mid", make_song({"default", 1, false, false, false, 2}));
    ASSERT_EQ(plugin->init_file(path.c_str()), 0);
    EXPECT_TRUE(audible(render_all()));
}

// tools/smf/demo.mid, the demo folder's song, is the writer's demo song; rewrite it with
// smf::write(smf::demo_song()) when the writer changes.
TEST_F(TimidityWithPatches, CommittedDemoIsTheWritersDemoSong)
{
    const std::string demo = std::string(VELMORA_SOURCE_DIR) + "/tools/smf/demo.mid";
    EXPECT_EQ(codec_test::read_bytes(demo), smf::write(smf::demo_song()));
    ASSERT_EQ(plugin->init_file(demo.c_str()), 0);
    EXPECT_EQ(keys_of(plugin), (std::vector<std::string>{"File", "Title", "Copyright", "Frequency", "Format"}));
    EXPECT_EQ(plugin->info_values[1], "Velmora Demo Tune");
}

}  // namespace
}  // namespace timidity_test
