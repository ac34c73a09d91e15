// Songs played through the registered plug-in on the Amiga machine: custom
// modules and the ProTracker player.
#include <libmodplug/modplug.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "amiga_render.h"

namespace {

using namespace amiga_test;
namespace fs = std::filesystem;

TEST_F(AmigaPlay, CustomModulePlaysEachSubsongToItsEnd)
{
    const Render r = render(std::string(VELMORA_TEST_DIR) + "/fixtures/CUST.tones", 20.0);
    EXPECT_EQ(r.subtunes, 3);
    // Subsongs of 1, 1.5 and 2 seconds at 1108, 1478 and 2217 Hz, one after the other, each to its
    // end, then the end.
    const auto [begin, end] = sound_span(r.left);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(end - begin, 4.5, 0.08);
    EXPECT_NEAR(double(r.left.size()) / kRate, 4.5, 0.1);
    EXPECT_NEAR(frequency(r.left, begin + 0.1, begin + 0.9), 1108.4, 5);
    EXPECT_NEAR(frequency(r.left, begin + 1.2, begin + 2.1), 1477.9, 5);
    EXPECT_NEAR(frequency(r.right, begin + 2.7, begin + 4.0), 2216.8, 5);
    ASSERT_GE(r.subtune_at.size(), 7u);
    EXPECT_EQ(r.subtune_at[0], 0);
    EXPECT_EQ(r.subtune_at[3], 1);
    EXPECT_EQ(r.subtune_at[6], 2);
}

TEST_F(AmigaPlay, ChosenSubsongStartsThere)
{
    ASSERT_EQ(plugin->init_file((std::string(VELMORA_TEST_DIR) + "/fixtures/CUST.tones").c_str()), 0);
    std::vector<uint8_t> buffer(uadeplugin::kSoundBlockBytes);
    ASSERT_GT(plugin->fill_buffer(buffer.data(), int(buffer.size())), 0);
    ASSERT_EQ(plugin->set_position(0, 2), 1);
    std::vector<int16_t> left;
    while (left.size() < size_t(5 * kRate)) {
        const int got = plugin->fill_buffer(buffer.data(), int(buffer.size()));
        if (got <= 0)
            break;
        for (int i = 0; i + 3 < got; i += 4)
            left.push_back(int16_t(buffer[size_t(i)] | buffer[size_t(i) + 1] << 8));
    }
    // Only the last subsong (2 s at 2217 Hz) is left to play, from the take
    // after the change on.
    const auto [begin, end] = sound_span(left);
    EXPECT_LT(begin, 0.05);
    EXPECT_NEAR(end - begin, 2.0, 0.2);
    EXPECT_NEAR(frequency(left, begin + 0.2, end - 0.2), 2216.8, 5);
}

// Every player the shipped configuration names is one the build makes.
TEST_F(AmigaPlay, EveryConfiguredPlayerExists)
{
    std::ifstream conf("eagleplayer.conf");
    std::string line;
    int players = 0;
    while (std::getline(conf, line)) {
        const std::string name = line.substr(0, line.find(' '));
        if (name.empty() || name[0] == '#' || name == "custom")
            continue;
        EXPECT_TRUE(fs::exists(fs::path("players") / name)) << name;
        players++;
    }
    EXPECT_GE(players, 2);
}

// The module's player checks exec.library and dos.library (memory, signals,
// an empty slot, files next to the module and none beside its folder,
// LoadSeg, Delay); a failed check k plays period 500 + 20 k. Then it plays the tone file's period for its
// count of vertical blanks (a vertical blank server) and period 200 for 1.5 s
// (a CIA A timer through ciaa.resource).
TEST_F(AmigaPlay, CustomModuleUsesTheSystemLibraries)
{
    const fs::path folder = fs::temp_directory_path() / ("velmora_exec_" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const char* name : {"CUST.exec", "exec_segment"})
        fs::copy_file(fs::path(VELMORA_TEST_DIR) / "fixtures" / name, folder / name,
                      fs::copy_options::overwrite_existing);
    const char tone[4] = {0x01, 0x2C, 0x00, 0x32};  // period 300, 50 vertical blanks
    std::ofstream(folder / "exec_tone.bin", std::ios::binary).write(tone, sizeof tone);
    // "../exec_outside.bin" from the module's folder and from the working one.
    const fs::path outside[] = {folder.parent_path() / "exec_outside.bin", fs::current_path().parent_path() / "exec_outside.bin"};
    for (const fs::path& file : outside)
        std::ofstream(file) << "private";

    const Render r = render((folder / "CUST.exec").string(), 10.0);
    fs::remove_all(folder);
    for (const fs::path& file : outside)
        fs::remove(file);
    EXPECT_EQ(r.subtunes, 2);
    const auto [begin, end] = sound_span(r.left);
    const double first = frequency(r.left, begin + 0.1, begin + 0.9);
    ASSERT_GT(first, 0);
    EXPECT_NEAR(first, 1477.9, 5) << "failed check " << (3546895.0 / (8 * first) - 500) / 20;
    EXPECT_NEAR(frequency(r.right, begin + 1.2, begin + 2.3), 2216.8, 5);
    EXPECT_NEAR(end - begin, 2.5, 0.15);
    ASSERT_GE(r.subtune_at.size(), 4u);
    EXPECT_EQ(r.subtune_at[0], 0);
    EXPECT_EQ(r.subtune_at[3], 1);
}

// libmodplug's rendering of a module, plainly mixed, as a mono sum.
std::vector<int32_t> modplug_mono(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ModPlug_Settings settings;
    ModPlug_GetSettings(&settings);
    settings.mFlags = 0;
    settings.mChannels = 2;
    settings.mBits = 16;
    settings.mFrequency = kRate;
    settings.mResamplingMode = MODPLUG_RESAMPLE_LINEAR;
    settings.mLoopCount = 0;
    ModPlug_SetSettings(&settings);
    ModPlugFile* module = ModPlug_Load(bytes.data(), int(bytes.size()));
    std::vector<int32_t> mono;
    if (!module)
        return mono;
    int16_t frames[2048];
    int got;
    while ((got = ModPlug_Read(module, frames, sizeof frames)) > 0 && mono.size() < size_t(60 * kRate))
        for (int i = 0; i + 1 < got / 2; i += 2)
            mono.push_back(frames[i] + frames[i + 1]);
    ModPlug_Unload(module);
    return mono;
}

// Amiga periods of the 36 notes at finetune 0, and the frequency of the
// fixtures' 64-byte one-period samples at a period.
constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 340, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

double period_frequency(double period)
{
    return 3546895.0 / (period * 64.0);
}

// Per 120 ms row, the power at each of the 36 notes the tune's 64-byte
// sine sample can play (Goertzel), all rows in one vector.
std::vector<double> note_spectrum(const std::vector<int32_t>& s)
{
    std::vector<double> out;
    const size_t piece = kRate * 12 / 100;
    for (size_t at = 0; at + piece <= s.size(); at += piece) {
        for (int period : kPeriods) {
            const double f = period_frequency(period);
            const double k = 2 * std::cos(2 * M_PI * f / kRate);
            double s1 = 0, s2 = 0;
            for (size_t i = at; i < at + piece; i++) {
                const double s0 = s[i] + k * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            out.push_back(s1 * s1 + s2 * s2 - k * s1 * s2);
        }
    }
    return out;
}

// Plays the module through the machine and through libmodplug: the same
// length within a second, the same loudness over time, the same notes.
void expect_like_libmodplug(const Render& r, const std::string& path)
{
    const std::vector<int32_t> reference = modplug_mono(path);
    ASSERT_GT(reference.size(), size_t(kRate));
    const std::vector<int32_t> ours = mono(r);
    EXPECT_NEAR(double(ours.size()) / kRate, double(reference.size()) / kRate, 1.0);
    EXPECT_GT(correlation(envelope(ours), envelope(reference)), 0.75);
    const std::vector<double> a = note_spectrum(ours), b = note_spectrum(reference);
    ASSERT_GT(std::min(a.size(), b.size()), 40u * 36);
    EXPECT_GT(correlation(a, b), 0.9);
}

constexpr const char* kTune = VELMORA_SOURCE_DIR "/tests/plugins/modplugin/fixtures/tune.mod";

TEST_F(AmigaPlay, ProTrackerModuleMatchesLibmodplug)
{
    // 7.68 s of a tune with Fxx speed and Dxx breaks.
    expect_like_libmodplug(render(kTune, 30.0), kTune);
}

TEST_F(AmigaPlay, SoundTrackerModuleMatchesLibmodplug)
{
    // The same tune with 15 samples and no tag: the header before the orders shrinks by 16 samples.
    std::ifstream in(kTune, std::ios::binary);
    const std::vector<char> mod{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(mod.size(), 1084u);
    std::vector<char> old(mod.begin(), mod.begin() + 470);
    old.insert(old.end(), mod.begin() + 950, mod.begin() + 1080);
    old.insert(old.end(), mod.begin() + 1084, mod.end());
    const fs::path path = fs::temp_directory_path() / ("velmora_st15_" + std::to_string(getpid()) + ".mod");
    std::ofstream(path, std::ios::binary).write(old.data(), std::streamsize(old.size()));
    expect_like_libmodplug(render(path.string(), 30.0), path.string());
    fs::remove(path);
}

std::string effect_fixture(const std::string& name)
{
    return std::string(VELMORA_TEST_DIR) + "/fixtures/pt_" + name + ".mod";
}

TEST_F(AmigaPlay, FinetunedNotesHaveLibmodplugsPitch)
{
    // Eight notes of 0.96 s from samples of finetune -8 to +7 and E5x; a finetune
    // step is an eighth of a semitone (0.7 %).
    const std::string path = effect_fixture("finetune");
    const std::vector<int32_t> ours = mono(render(path, 30.0)), reference = modplug_mono(path);
    for (int note = 0; note < 8; note++) {
        const double from = note * 0.96 + 0.1, to = from + 0.76;
        const double expected = frequency(reference, from, to);
        ASSERT_GT(expected, 50.0);
        EXPECT_NEAR(frequency(ours, from, to), expected, expected * 0.002) << "note " << note;
    }
}

// How many of the 20 ms ticks from one to another play one of the 36 notes.
int ticks_on_notes(const std::vector<int32_t>& s, int from, int to)
{
    int on = 0;
    for (int tick = from; tick < to; tick++) {
        const double f = frequency(s, tick * 0.02 + 0.002, tick * 0.02 + 0.018);
        for (int period : kPeriods)
            if (std::abs(f / period_frequency(period) - 1) < 0.004) {
                on++;
                break;
            }
    }
    return on;
}

TEST_F(AmigaPlay, GlissandoSlidesBySemitones)
{
    // Rows 2-23 slide up an octave with E31, rows 25-43 back down without it.
    const std::string path = effect_fixture("glissando");
    const std::vector<int32_t> ours = mono(render(path, 30.0)), reference = modplug_mono(path);
    // 125 ticks with it, 107 without.
    EXPECT_GE(ticks_on_notes(reference, 13, 138), 100);
    EXPECT_GE(ticks_on_notes(ours, 13, 138), 100);
    EXPECT_LT(ticks_on_notes(reference, 151, 258), 40);
    EXPECT_LT(ticks_on_notes(ours, 151, 258), 40);
}

TEST_F(AmigaPlay, OneShotAndEmptySamplesEndInSilence)
{
    // Two notes of 62 ms in a song of 7.7 s; Paula would loop a one-word
    // repeat, and read an empty sample as 65536 words.
    const Render r = render(effect_fixture("oneshot"), 30.0);
    constexpr size_t kWindow = kRate / 100;
    int sounding = 0;
    for (size_t at = 0; at + kWindow <= r.left.size(); at += kWindow)
        sounding += std::any_of(r.left.begin() + long(at), r.left.begin() + long(at + kWindow),
                                [](int16_t v) { return std::abs(v) > 1000; });
    EXPECT_GT(sounding, 8);
    EXPECT_LT(sounding, 30);  // hundredths of a second
    EXPECT_NEAR(double(r.left.size()) / kRate, 7.7, 0.2);
}

class AmigaEffect : public AmigaPlay, public ::testing::WithParamInterface<const char*> {};

TEST_P(AmigaEffect, MatchesLibmodplug)
{
    const std::string path = effect_fixture(GetParam());
    expect_like_libmodplug(render(path, 30.0), path);
}

INSTANTIATE_TEST_SUITE_P(ProTracker, AmigaEffect,
                         ::testing::Values("finetune", "tremolo", "vibrato", "glissando", "retrigger", "notedelay",
                                           "patternloop", "patterndelay", "panning", "manypatterns"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
