// Our Sonic Arranger player on the machine, note by note: periods and
// volumes of each tick for every row effect, the instruments' tables,
// vibrato, arpeggio, transposes and a synth effect, subsongs and the song's
// end. The song comes from tools/amiga_fixtures/sonic_arranger.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tools/amiga/player_rig.h"

namespace {

using amiga_players::PlayerRig;
using amiga_players::expect_ticks;
using amiga_players::fixture;

constexpr const char* kPlayer = "SonicArranger";

TEST(SonicArranger, RowEffectsTablesAndInstruments)
{
    PlayerRig rig;
    if (!rig.load(kPlayer, fixture("SA.effects")))
        GTEST_SKIP() << "no Amiga score and players built";
    std::vector<std::pair<int, int>> filter;
    rig.play(120, [&](int tick) { filter.emplace_back(tick, rig.machine.cia_a().port_a() & 2); });
    expect_ticks(rig, {
        // A note, set volume 32, volume slide -2 a tick.
        {0, 0, 2, 856, 64}, {0, 3, 5, 856, 32}, {0, 6, 6, 856, 30}, {0, 7, 7, 856, 28}, {0, 8, 8, 856, 26},
        // A new note, then a slide of 4 a tick.
        {0, 9, 11, 428, 64}, {0, 12, 12, 432, 0}, {0, 13, 13, 436, 0}, {0, 14, 14, 440, 0},
        // Portamento at 20 from 428 towards 856, then skipped.
        {0, 15, 15, 448, 0}, {0, 16, 16, 468, 0}, {0, 17, 17, 488, 0}, {0, 18, 20, 856, 64},
        // ADSR 64, 48, 32, 16 at 2 ticks a step, restarted by effect 2.
        {0, 21, 22, 856, 64}, {0, 23, 23, 856, 48}, {0, 24, 25, 856, 64}, {0, 26, 26, 856, 48},
        // AMF 0, +10, 0, -10.
        {0, 27, 27, 856, 0}, {0, 28, 28, 866, 0}, {0, 29, 29, 856, 0},
        // Vibrato speed 64, level 255: +-15 periods; master volume 32 from tick 33.
        {0, 30, 30, 856, 64}, {0, 31, 31, 871, 64}, {0, 32, 32, 856, 64}, {0, 33, 33, 841, 32},
        {0, 34, 34, 856, 32}, {0, 35, 35, 871, 32},
        // The sample instrument at volume 40 under master volume 32.
        {0, 36, 38, 856, 20},
        // The arpeggio table 0, +12; then speed 6.
        {0, 39, 39, 856, 64}, {0, 40, 40, 428, 64}, {0, 41, 41, 856, 64}, {0, 42, 42, 428, 64},
        // Sound transpose +4 (the sample at 40) and note transpose +12, then both turned off.
        {1, 0, 11, 428, 40}, {1, 12, 32, 856, 64}, {1, 33, 38, 856, 32}, {1, 39, 53, 856, 64},
        // Track length 4, a jump over position 2 to 3, a break to 4 and its note off.
        {0, 78, 89, 214, 0},
    });
    // Metamorph towards the silent wave: one step a tick.
    EXPECT_NEAR(rig.loudest(0, 64) / rig.loudest(0, 54), 89.0 / 99.0, 0.01);
    for (int tick = 91; tick < 110; tick++)
        EXPECT_LT(rig.loudest(0, tick), 1) << tick;
    for (const auto& [tick, bit] : filter)
        EXPECT_EQ(bit, tick >= 48 ? 0 : 2) << "filter at tick " << tick;
    // Position 4 is the last: back to 0, played before.
    EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 114, 1);
}

TEST(SonicArranger, PlayableSubsongsAreOffered)
{
    // Three entries, the third with its first position after its last: two subsongs.
    PlayerRig rig;
    if (!rig.load(kPlayer, fixture("SA.effects"), 1))
        GTEST_SKIP() << "no Amiga score and players built";
    rig.play(70);
    amiga_players::expect_subsongs(rig, 1, 1);
    expect_ticks(rig, {{0, 0, 60, 428, 64}});
    EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 64, 1);
}

size_t chunk_at(const std::vector<uint8_t>& module, const char* tag)
{
    return size_t(std::search(module.begin(), module.end(), tag, tag + 4) - module.begin());
}

TEST(SonicArranger, DamagedModulesAreRefused)
{
    const std::vector<uint8_t> song = fixture("SA.effects");
    ASSERT_GT(song.size(), 2000u);
    const size_t instruments = chunk_at(song, "INST") + 8, positions = chunk_at(song, "OVTB");
    std::vector<std::vector<uint8_t>> damaged;
    damaged.push_back(song);
    damaged.back()[7] = '1';                                    // another version
    damaged.emplace_back(song.begin(), song.begin() + long(instruments + 300));  // cut in the instruments
    damaged.push_back(song);
    damaged.back()[instruments + 3] = 9;                        // a waveform the module lacks
    damaged.push_back(song);
    damaged.back()[instruments + 152 + 37] = 5;                 // an ADSR table the module lacks
    damaged.push_back(song);
    damaged.back()[instruments + 4 * 152 + 7] = 40;             // a repeat past the sample's end
    damaged.push_back(song);
    damaged.back()[positions + 5] = 0xFF;                       // more positions than the module holds
    damaged.push_back(song);
    for (size_t entry = 0; entry < 2; entry++)                  // no subsong playable
        damaged.back()[16 + 12 * entry + 4] = 0x10;
    damaged.push_back(song);
    damaged.back()[chunk_at(song, "SYWT")] = 'X';               // no waveform chunk after the samples
    if (PlayerRig probe; !probe.load(kPlayer, song))
        GTEST_SKIP() << "no Amiga score and players built";
    for (size_t i = 0; i < damaged.size(); i++)
        EXPECT_TRUE(amiga_players::refused(kPlayer, damaged[i])) << "case " << i;
}

}  // namespace
