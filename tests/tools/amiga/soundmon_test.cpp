// Our SoundMon player on the machine, note by note: the periods and volumes
// of each tick, the synth units' waves in memory, the filter, the song's end.
// The songs come from tools/amiga_fixtures/soundmon.py.
#include <gtest/gtest.h>

#include <array>

#include "tools/amiga/player_rig.h"

namespace {

using amiga_players::PlayerRig;
using amiga_players::expect_ticks;
using amiga_players::fixture;

class SoundMon : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!rig.load("SoundMon", fixture("BP3.effects")))
            GTEST_SKIP() << "no Amiga score and players built";
    }
    PlayerRig rig;
};

// The wave tables of BP3.effects: after the instruments, 4 steps and 8 patterns.
constexpr uint32_t kTables = 512 + 4 * 16 + 8 * 48;

// The first 32 bytes of a wave table, as the player has left them.
std::array<int, 32> wave(PlayerRig& rig, uint32_t tables, int table)
{
    std::array<int, 32> bytes;
    for (int i = 0; i < 32; i++)
        bytes[size_t(i)] = rig.module_byte(tables + 64 * uint32_t(table) + uint32_t(i));
    return bytes;
}

std::array<int, 32> square()
{
    std::array<int, 32> bytes;
    for (int i = 0; i < 32; i++)
        bytes[size_t(i)] = i % 16 < 8 ? 100 : -100;
    return bytes;
}

TEST_F(SoundMon, RowEffectsAndTransposesPlayNoteByNote)
{
    rig.play(120);
    expect_ticks(rig, {
        // Notes, set volume, period up and down.
        {0, 0, 5, 856, 48}, {0, 6, 11, 428, 20}, {0, 12, 12, 428, 20}, {0, 13, 18, 400, 20},
        {0, 19, 23, 456, 20},
        // Arpeggio 37 from the row's next tick: plain, plain, +7, +3.
        {0, 24, 26, 214, 48}, {0, 27, 27, 143, 0}, {0, 28, 28, 180, 0}, {0, 29, 29, 214, 0},
        {0, 30, 36, 428, 48},
        // Auto-slide +3 and -3 a tick.
        {0, 37, 37, 431, 0}, {0, 38, 38, 434, 0}, {0, 39, 39, 437, 0}, {0, 40, 40, 440, 0},
        {0, 41, 41, 443, 0}, {0, 42, 42, 446, 0}, {0, 43, 43, 443, 0}, {0, 47, 47, 431, 0},
        // Vibrato with divisor 4 on the global eight-step table.
        {0, 48, 48, 428, 0}, {0, 49, 49, 460, 0}, {0, 50, 50, 444, 0}, {0, 51, 51, 428, 0},
        {0, 52, 52, 412, 0}, {0, 53, 53, 396, 0},
        // A looping sample, then auto-arpeggio 05.
        {0, 55, 62, 428, 40}, {0, 63, 63, 320, 40}, {0, 64, 66, 428, 40}, {0, 67, 67, 320, 40},
        // ADSR once through its table, then held.
        {1, 0, 1, 856, 8}, {1, 2, 2, 0, 16}, {1, 5, 5, 0, 40}, {1, 8, 11, 856, 63},
        // LFO after its delay: +0, +4, +0, -4 (table / depth).
        {1, 12, 15, 428, 40}, {1, 16, 16, 432, 0}, {1, 17, 17, 428, 0}, {1, 18, 18, 424, 0},
        {1, 20, 20, 432, 0}, {1, 22, 22, 424, 0},
        // Samples: a loop; a one-shot ends in silence; set volume on and after a note.
        {2, 0, 23, 428, 40}, {2, 36, 47, 856, 10}, {2, 48, 60, 856, 30},
        // Sound and note transposes of the step, and A turning each off.
        {3, 0, 11, 428, 40}, {3, 12, 23, 856, 40}, {3, 24, 36, 428, 48},
        // F: legato with auto-arpeggio 0C.
        {3, 37, 38, 340, 48}, {3, 39, 39, 170, 48}, {3, 40, 41, 340, 48},
        // E: legato, the ADSR from its start.
        {3, 42, 43, 428, 8}, {3, 44, 44, 428, 16}, {3, 50, 54, 428, 63}, {3, 55, 55, 340, 8},
        {3, 56, 56, 340, 16}, {3, 57, 57, 340, 24},
        // After the jump over step 2 at speed 3.
        {0, 114, 119, 428, 48},
    });
    EXPECT_GT(rig.loudest(2, 24), 1000);
    for (int tick = 25; tick < 36; tick++)
        EXPECT_LT(rig.loudest(2, tick), 100) << tick;
}

TEST_F(SoundMon, SynthUnitsShapeTheWaveInMemory)
{
    // EG table 4, 8, 2, 0 leading bytes negated, every second tick; the
    // next note restores the wave.
    std::vector<std::pair<int, std::array<int, 32>>> eg;
    // FX on a ramp: inversion from tick 38, transform towards the zero table
    // from 43, D makes it backward from 49, averaging at 55, backward
    // inversion from 65 (the averaging's countdown), the zero table at 67.
    std::vector<std::pair<int, std::array<int, 32>>> fx;
    std::vector<std::pair<int, int>> mod, filter;
    rig.play(100, [&](int tick) {
        if (tick >= 24 && tick <= 36)
            eg.emplace_back(tick, wave(rig, kTables, 7));
        if (tick >= 36 && tick <= 72)
            fx.emplace_back(tick, wave(rig, kTables, 8));
        if (tick >= 72)
            mod.emplace_back(tick, rig.module_byte(kTables + 64 * 11 + 32));
        if (tick >= 90)
            filter.emplace_back(tick, rig.machine.cia_a().port_a() & 2);
    });
    const std::array<int, 32> original = square();
    for (const auto& [tick, bytes] : eg) {
        const int shown = tick < 25 ? 0 : std::array<int, 6>{4, 8, 2, 0, 4, 8}[size_t((tick - 25) / 2)];
        for (int i = 0; i < 32; i++) {
            const int expected = tick < 36 && i < shown ? -original[size_t(i)] : original[size_t(i)];
            EXPECT_EQ(bytes[size_t(i)], expected) << "tick " << tick << " byte " << i;
        }
    }

    std::array<int, 32> ramp, live;
    for (int i = 0; i < 32; i++)
        ramp[size_t(i)] = live[size_t(i)] = i * 4 - 64;
    auto towards = [&](auto target) {
        for (int i = 0; i < 32; i++) {
            const int x = target(i);
            int& v = live[size_t(i)];
            v = x < v ? int8_t(v - 10) : x > v ? int8_t(v + 10) : v;
        }
    };
    for (const auto& [tick, bytes] : fx) {
        if (tick >= 38 && tick <= 42)
            towards([&](int i) { return ramp[size_t(31 - i)]; });
        else if (tick >= 43 && tick <= 48)
            towards([](int) { return 0; });
        else if ((tick >= 49 && tick <= 54) || tick == 65 || tick == 66)
            towards([&](int i) { return ramp[size_t(i)]; });
        else if (tick == 55) {
            int previous = live[0];
            for (int i = 0; i < 31; i++)
                live[size_t(i)] = previous = (previous + live[size_t(i) + 1]) >> 1;
        } else if (tick == 67)
            live.fill(0);
        else if (tick == 72)
            live = ramp;
        EXPECT_EQ(bytes, live) << "tick " << tick;
    }

    // MOD: byte 32 of its wave from the table 5, -5, 9 every second tick after a delay.
    for (const auto& [tick, value] : mod) {
        const int expected = tick < 74 ? 100 : std::array<int, 3>{5, -5, 9}[size_t((tick - 74) / 2 % 3)];
        EXPECT_EQ(value, expected) << "tick " << tick;
    }
    for (const auto& [tick, bit] : filter)
        EXPECT_EQ(bit, tick >= 96 && tick < 102 ? 0 : 2) << "filter at tick " << tick;
}

TEST_F(SoundMon, SongEndsWhereItWrapsAfterTheJump)
{
    // Step 0: 96 ticks; step 1: two rows at 6, a speed change, the jump's row
    // at 3; step 3: 16 rows at 3, the last read at tick 159.
    rig.play(200);
    EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 159, 1);
    // The jump left out step 2, whose note is at full volume.
    for (int tick = 111; tick < 160; tick++)
        EXPECT_LT(rig.volume(0, tick), 50) << tick;
}

TEST(SoundMonVersion2, InstrumentLayoutVolumeAndRepeats)
{
    PlayerRig rig;
    if (!rig.load("SoundMon", fixture("BP.repeats")))
        GTEST_SKIP() << "no Amiga score and players built";
    // The EG from its version-2 place on the second voice: 4, 8, 2, 0 leading
    // bytes of wave 2 negated every second tick (tables after 3 steps and 5 patterns).
    std::vector<std::array<int, 32>> eg;
    rig.play(490, [&](int tick) {
        if (tick < 9)
            eg.push_back(wave(rig, 512 + 3 * 16 + 5 * 48, 2));
    });
    const std::array<int, 32> original = square();
    for (int tick = 0; tick < 9; tick++) {
        const int shown = tick == 0 ? 0 : std::array<int, 4>{4, 8, 2, 0}[size_t((tick - 1) / 2)];
        for (int i = 0; i < 32; i++)
            EXPECT_EQ(eg[size_t(tick)][size_t(i)], i < shown ? -original[size_t(i)] : original[size_t(i)])
                << "tick " << tick << " byte " << i;
    }
    expect_ticks(rig, {
        {0, 0, 23, 428, 48},
        // Set volume reaches a synth sound at once.
        {0, 24, 47, 428, 20},
        // The LFO from its version-2 place.
        {0, 48, 50, 428, 40}, {0, 51, 51, 428, 0}, {0, 52, 52, 432, 0}, {0, 54, 54, 424, 0},
        // Step 1 three times, then step 2.
        {0, 102, 107, 428, 48}, {0, 198, 203, 428, 48}, {0, 294, 299, 428, 48}, {0, 384, 390, 214, 48},
    });
    EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 474, 1);
}

TEST(SoundMonVersion1, OldestTagPlaysWithoutWaveTables)
{
    PlayerRig rig;
    if (!rig.load("SoundMon", fixture("BP.oldest")))
        GTEST_SKIP() << "no Amiga score and players built";
    rig.play(100);
    expect_ticks(rig, {{0, 0, 47, 428, 40}, {0, 48, 90, 214, 40}});
    EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 90, 1);
}

// Damaged songs: each refused by the player's check.
TEST(SoundMonCheck, DamagedSongsAreRefused)
{
    const std::vector<uint8_t> good = fixture("BP3.effects");
    ASSERT_GT(good.size(), 1000u);
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(good.begin(), good.end() - 1);               // sample data cut short
    damaged.emplace_back(good.begin(), good.begin() + 511);            // shorter than its header
    damaged.push_back(good);
    damaged.back()[26] = 'X';                                          // no tag
    damaged.push_back(good);
    damaged.back()[30] = damaged.back()[31] = 0;                       // no steps
    damaged.push_back(good);
    damaged.back()[512] = damaged.back()[513] = 0;                     // pattern 0
    damaged.push_back(good);
    damaged.back()[32 + 1] = 13;                                       // a synth wave past the tables
    if (PlayerRig probe; !probe.load("SoundMon", good))
        GTEST_SKIP() << "no Amiga score and players built";
    for (size_t i = 0; i < damaged.size(); i++)
        EXPECT_TRUE(amiga_players::refused("SoundMon", damaged[i])) << "case " << i;
}

}  // namespace
