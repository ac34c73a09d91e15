// The Amiga machine's cost: 60 s of a song through the score, as a fraction
// of the music's real time. Songs are laid out in memory as the plug-in's
// bridge lays them out.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "emu/amiga/machine.h"
#include "emu/amiga/song_layout.h"
#include "player/plugin.h"
#include "plugins/uadeplugin/sound_handoff.h"
#include "plugins/uadeplugin/uadeplugin.h"

namespace {

constexpr int kSeconds = 60;

std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Song {
    long frames = 0;
    amiga::Machine machine;
    Song()
        : machine(amiga::MachineHost{[] {}, [](const char*, int) {}, [this](const int32_t*) { frames++; },
                                     [] { return false; }})
    {
    }

    bool load(const std::string& player_path, const std::string& module_path)
    {
        const std::vector<uint8_t> score = read_file(VELMORA_BUILD_DIR "/run/score");
        const std::vector<uint8_t> player = read_file(player_path);
        const std::vector<uint8_t> module = module_path.empty() ? std::vector<uint8_t>() : read_file(module_path);
        if (score.empty() || player.empty())
            return false;
        amiga::lay_out_song(machine, score, player, module);
        return true;
    }
};

// The emulated 68000's own load, outside the timing and past the player's
// start, sampled every kSliceCycles: "cpu68k" is the fraction of the time it
// is not stopped between interrupts, "busy_ms" its longest stretch (a 50 Hz
// tick has 20 ms).
void emulated_load(benchmark::State& state, const std::string& player, const std::string& module)
{
    constexpr uint32_t kSliceCycles = 500;
    constexpr long kSlices = 20L * amiga::Paula::kCpuClock / kSliceCycles;
    Song song;
    if (!song.load(player, module))
        return;
    song.machine.run_for(2 * amiga::Paula::kCpuClock);
    long busy = 0, stretch = 0, longest = 0;
    for (long n = 0; n < kSlices; n++) {
        song.machine.run_for(kSliceCycles);
        if (song.machine.cpu().stopped()) {
            stretch = 0;
            continue;
        }
        busy++;
        longest = std::max(longest, ++stretch);
    }
    state.counters["cpu68k"] = double(busy) / double(kSlices);
    state.counters["busy_ms"] = 1000.0 * double(longest * kSliceCycles) / amiga::Paula::kCpuClock;
}

void play(benchmark::State& state, const std::string& player, const std::string& module)
{
    for (auto _ : state) {
        state.PauseTiming();
        Song song;
        if (!song.load(player, module)) {
            state.SkipWithError("score or song missing");
            return;
        }
        state.ResumeTiming();
        song.machine.run_for(uint64_t(kSeconds) * amiga::Paula::kCpuClock);
        benchmark::DoNotOptimize(song.frames);
    }
    state.counters["realtime"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    emulated_load(state, player, module);
}

void custom_module(benchmark::State& state)
{
    play(state, VELMORA_SOURCE_DIR "/tests/plugins/uadeplugin/fixtures/CUST.tones", "");
}
BENCHMARK(custom_module)->Unit(benchmark::kMillisecond);

// A 4-channel ProTracker module (looping) through our ProTracker player.
void protracker_module(benchmark::State& state)
{
    play(state, VELMORA_BUILD_DIR "/run/players/ProTracker",
         VELMORA_SOURCE_DIR "/tests/plugins/modplugin/fixtures/tune.mod");
}
BENCHMARK(protracker_module)->Unit(benchmark::kMillisecond);

// A real tune from the folder VELMORA_AMIGA_TUNES names, else our fixture.
std::string tune(const char* name, const char* fixture)
{
    if (const char* folder = std::getenv("VELMORA_AMIGA_TUNES")) {
        const std::string path = std::string(folder) + "/" + name;
        if (std::ifstream(path).good())
            return path;
    }
    return std::string(VELMORA_SOURCE_DIR "/") + fixture;
}

// Our C players, each on the shared real tune VELMORA_AMIGA_TUNES names
// (when there is one and the folder has it), else on our fixture; the songs
// loop over the measured minute.
struct PlayerCase {
    const char* bench;
    const char* player;
    const char* real_tune;  // nullptr: none in the shared folder
    const char* fixture;    // below the source folder
};
constexpr PlayerCase kPlayers[] = {
    {"future_composer_module", "FutureComposer", "FC.Chambers_of_Shaolin-test_of_balance",
     "tests/plugins/uadeplugin/fixtures/FC14.notes"},
    // Samples, or our fixture's synth sounds on four voices.
    {"soundmon_module", "SoundMon", "BP.AlienBreed-boss", "tests/tools/amiga/fixtures/BP3.effects"},
    // Sound sequences, envelopes and a moving loop window.
    {"hippel_module", "Hippel", nullptr, "tests/tools/amiga/fixtures/HIP.effects"},
    // Four voices mixed into Paula's fourth channel, three at the shortest period.
    {"hippel_seven_voices", "Hippel", nullptr, "tests/tools/amiga/fixtures/HIPC.seven"},
    // Macros, patterns and track steps, with the 7-voice mix running; song and samples in one file.
    {"tfmx_module", "TFMX", nullptr, "tests/plugins/uadeplugin/fixtures/TFHD.effects"},
    {"sidmon2_module", "SidMon2", nullptr, "tests/plugins/uadeplugin/fixtures/SID2.effects"},
    {"delta_music_2_module", "DeltaMusic2", nullptr, "tests/plugins/uadeplugin/fixtures/DM2.effects"},
    // Both subsongs' waveform effects.
    {"digital_mugician_module", "DigitalMugician", nullptr, "tests/plugins/uadeplugin/fixtures/DMU.effects"},
    // Four of its seven voices mixed on the 68000.
    {"mugician_seven_voices", "DigitalMugician", nullptr, "tests/plugins/uadeplugin/fixtures/DMU.sevenvoices"},
    // Every effect on one voice.
    {"soundfx_module", "SoundFX", nullptr, "tests/plugins/uadeplugin/fixtures/SFX.effects"},
    {"game_music_creator_module", "GameMusicCreator", nullptr, "tests/plugins/uadeplugin/fixtures/GMC.effects"},
    // Eight voices mixed in pairs on the Amiga.
    {"oktalyzer_module", "Oktalyzer", "OKT.Yes-PartII", "tests/plugins/uadeplugin/fixtures/OKT.effects"},
    // Synth instruments and their wave effects.
    {"sonic_arranger_module", "SonicArranger", "SA.ChickenSoup", "tests/tools/amiga/fixtures/SA.effects"},
};

void register_players()
{
    for (const PlayerCase& c : kPlayers) {
        const std::string player = std::string(VELMORA_BUILD_DIR "/run/players/") + c.player;
        const std::string module = c.real_tune ? tune(c.real_tune, c.fixture)
                                               : std::string(VELMORA_SOURCE_DIR "/") + c.fixture;
        benchmark::RegisterBenchmark(c.bench, [player, module](benchmark::State& state) {
            play(state, player, module);
        })->Unit(benchmark::kMillisecond);
    }
}

// Startrekker AM through our player, by the plug-in (the .nt companion comes
// through the bridge's file requests): the song to its end, timed in real
// time as a fraction of the music's.
void startrekker_am_module(benchmark::State& state)
{
    const std::string path = tune("MOD.flt_am_envelope", "tests/plugins/uadeplugin/fixtures/STAM.effects");
    if (chdir(VELMORA_BUILD_DIR "/run") != 0) {
        state.SkipWithError("no run folder");
        return;
    }
    Plugin* plugin = uadeplugin::get_plugin();
    std::vector<uint8_t> buffer(uadeplugin::kReadyBlocks * uadeplugin::kSoundBlockBytes);
    double played = 0, taken = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!plugin || plugin->init_file(path.c_str()) != 0) {
            state.SkipWithError("song refused");
            return;
        }
        for (int got; (got = plugin->fill_buffer(buffer.data(), int(buffer.size()))) > 0;)
            played += got / 4.0 / plugin->frequency;
        plugin->close_song();
        taken += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["realtime"] = played > 0 ? taken / played : 0;
}
BENCHMARK(startrekker_am_module)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    register_players();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
