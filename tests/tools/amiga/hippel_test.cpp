// Our Hippel player on the machine, note by note: periods and volumes of
// each tick for the envelope, vibrato, portamento and sound-sequence
// commands, subsongs and the song's end, for TFMX and COSO songs. The songs
// come from tools/amiga_fixtures/hippel.py.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "tools/amiga/player_rig.h"

namespace {

using amiga_players::PlayerRig;
using amiga_players::expect_ticks;
using amiga_players::fixture;

bool load(PlayerRig& rig, const char* name, uint32_t subsong = 0)
{
    return rig.load("Hippel", fixture(name), subsong);
}

TEST(HippelTfmx, EnvelopeVibratoPortamentoAndSoundSequences)
{
    PlayerRig rig;
    if (!load(rig, "HIP.effects"))
        GTEST_SKIP() << "no Amiga score and players built";
    rig.play(240);
    expect_ticks(rig, {
        // Envelope 16, 32, 48, 64, held 3 more ticks by E8, then 40 looped by E0.
        {0, 0, 0, 428, 16}, {0, 1, 1, 428, 32}, {0, 2, 2, 428, 48}, {0, 3, 6, 428, 64}, {0, 7, 15, 428, 40},
        // Vibrato speed 2, depth 4 after a delay of 3, doubled an octave below.
        {0, 16, 18, 214, 48}, {0, 19, 19, 210, 0}, {0, 20, 21, 206, 0}, {0, 22, 22, 210, 0},
        {0, 23, 23, 214, 0}, {0, 24, 24, 218, 0}, {0, 25, 26, 222, 0}, {0, 27, 27, 218, 0},
        // A sound sequence of pitches 0, +12, +7 looped by E0.
        {0, 32, 32, 428, 0}, {0, 33, 33, 214, 0}, {0, 34, 34, 285, 0}, {0, 35, 35, 428, 0}, {0, 36, 36, 214, 0},
        // E8 holds the pitch 4 ticks.
        {0, 48, 52, 428, 0}, {0, 53, 63, 214, 0},
        // A fixed note whatever the row's note.
        {0, 64, 71, 404, 48},
        // Portamento at 8 (the row before): 8 * 2048 / 65536 periods a tick.
        {0, 72, 76, 428, 0}, {0, 77, 80, 427, 0}, {0, 81, 84, 426, 0}, {0, 85, 88, 425, 0}, {0, 93, 95, 423, 0},
        // E4: the 8-byte square follows at its loop, without a restart.
        {0, 96, 96, 428, 48}, {0, 98, 111, 428, 48, 8},
        // E5: the window moves from the 16-byte square into the 8-byte one.
        {0, 130, 155, 428, 48}, {0, 162, 190, 428, 48, 8},
        // E6 stops it in the first half.
        {1, 130, 190, 428, 48},
        // E7: the same sample restarts the envelope only; another one plays.
        {2, 128, 128, 428, 16}, {2, 129, 129, 0, 32}, {2, 131, 138, 0, 64}, {2, 139, 139, 0, 16},
        {2, 140, 140, 0, 32}, {2, 142, 149, 428, 64}, {2, 150, 150, 0, 16}, {2, 153, 160, 428, 64, 8},
        // Envelope speed 2, restarted by the sound sequence's E2; E3 sets the vibrato.
        {1, 192, 193, 428, 64}, {1, 194, 223, 428, 32}, {1, 224, 224, 214, 0}, {1, 225, 226, 210, 0},
        {1, 227, 227, 214, 0}, {1, 228, 229, 218, 0},
        // The step's note transpose.
        {3, 192, 230, 428, 48},
    });
    // E9: one sub-sample of the pack, then silence.
    EXPECT_GT(rig.loudest(0, 112), 1000);
    for (int tick = 113; tick < 128; tick++)
        EXPECT_LT(rig.loudest(0, tick), 100) << tick;
    // The first voice ends its pattern early with note 1 and wraps past the last step.
    EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 208, 1);
}

TEST(HippelTfmx, SubsongsSpanningStepsAreOffered)
{
    // Three entries, the third a single step: two subsongs.
    PlayerRig rig;
    if (!load(rig, "HIP.effects", 1))
        GTEST_SKIP() << "no Amiga score and players built";
    rig.play(10);
    amiga_players::expect_subsongs(rig, 1, 1);
    expect_ticks(rig, {{0, 0, 9, 214, 48}});
}

TEST(HippelTfmx, SongAfterAPrependedPlayerPlays)
{
    // A replay routine's bytes before the song, as many .hip files carry it.
    std::vector<uint8_t> module = {0x60, 0x00, 0x00, 0x7E};
    for (int i = 0; i < 64; i++)
        module.insert(module.end(), {0x4E, 0x71});
    const std::vector<uint8_t> song = fixture("HIP.effects");
    module.insert(module.end(), song.begin(), song.end());
    PlayerRig rig;
    if (!rig.load("Hippel", module))
        GTEST_SKIP() << "no Amiga score and players built";
    rig.play(40);
    expect_ticks(rig, {{0, 0, 0, 428, 16}, {0, 3, 6, 428, 64}, {0, 16, 18, 214, 48}});
    ASSERT_FALSE(rig.messages.empty());
    EXPECT_EQ(rig.messages.front().arguments[1], 1u);
}

TEST(HippelCoso, RowDelaysVibratoPortamentoAndStepCommands)
{
    PlayerRig rig;
    if (!load(rig, "HIPC.effects"))
        GTEST_SKIP() << "no Amiga score and players built";
    rig.play(150);
    expect_ticks(rig, {
        // FE 1: events two rows of speed 3 long.
        {0, 0, 5, 428, 64},
        // The relative vibrato: (position - depth / 2) * period / 1024.
        {0, 6, 6, 219, 48}, {0, 7, 7, 217, 0}, {0, 8, 8, 215, 0}, {0, 9, 9, 214, 0}, {0, 10, 10, 212, 0},
        {0, 11, 11, 210, 0},
        // FE 0, then a pitch change with portamento 2: period * 2 (ticks + 1) / 1024 less.
        {0, 12, 14, 428, 64}, {0, 15, 15, 428, 0}, {0, 17, 17, 426, 0}, {0, 20, 20, 423, 0}, {0, 35, 35, 411, 0},
        // Step commands: voice volume 48 %, speed 6.
        {0, 48, 140, 428, 30},
    });
    // EA 16: the volume less a pseudo-random part of up to 16.
    std::set<int> volumes;
    for (int tick = 48; tick < 140; tick++) {
        const double volume = rig.volume(2, tick);
        EXPECT_GE(volume, 47) << tick;
        EXPECT_LE(volume, 65) << tick;
        volumes.insert(int(std::lround(volume)));
    }
    EXPECT_GE(volumes.size(), 8u);
    // Rows at 3 ticks up to step 1, then at 6 after its first: the end command at tick 141.
    EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 141, 1);
}

TEST(HippelCoso, SampleCountOneTooManyPlays)
{
    // The count in the TFMX header one above the headers before the sample data.
    std::vector<uint8_t> song = fixture("HIPC.effects");
    song[32 + 19]++;
    PlayerRig rig;
    if (!rig.load("Hippel", song))
        GTEST_SKIP() << "no Amiga score and players built";
    rig.play(10);
    expect_ticks(rig, {{0, 0, 5, 428, 64}});
}

TEST(HippelCoso, PackedSongsOfferTheirSubsongsOneAfterAnother)
{
    const std::vector<uint8_t> pack = fixture("HIPC.pack");
    const size_t first = fixture("HIPC.effects").size(), second = first + (first & 1);
    ASSERT_EQ(std::string(pack.begin() + long(second), pack.begin() + long(second) + 4), "COSO");
    std::vector<uint8_t> damaged = pack;
    damaged[second + 16] = 0x7F;  // the second song's track table past the end
    const struct {
        const std::vector<uint8_t>& module;
        uint32_t subsong, last;
        double period;
    } cases[] = {{pack, 0, 1, 428}, {pack, 1, 1, 214}, {damaged, 0, 0, 428}};
    for (const auto& c : cases) {
        PlayerRig rig;
        if (!rig.load("Hippel", c.module, c.subsong))
            GTEST_SKIP() << "no Amiga score and players built";
        rig.play(150);
        amiga_players::expect_subsongs(rig, c.last, c.subsong);
        expect_ticks(rig, {{0, 0, 5, c.period, 64}});
        EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 141, 1) << c.subsong;
    }
}

TEST(HippelSevenVoices, LastFourVoicesAreMixedIntoTheFourthChannelAtFullSpeed)
{
    // A mixed voice plays at its period and a quarter of its level, about two
    // ticks behind Paula's voices. Resampled at the mixing rate its zero
    // crossings move by up to a sample: 1.5 % in a tick. In subsong 1 three
    // more voices mix at the shortest period, and the ticks still keep time.
    const struct {
        uint32_t subsong;
        double mixed;  // the mixed channel's period
    } cases[] = {{0, 428}, {1, 214}};
    for (const auto& c : cases) {
        PlayerRig rig;
        if (!load(rig, "HIPC.seven", c.subsong))
            GTEST_SKIP() << "no Amiga score and players built";
        rig.play(110);
        amiga_players::expect_subsongs(rig, 1, c.subsong);
        for (int tick = 4; tick <= 90; tick++) {
            EXPECT_NEAR(rig.period(3, tick), c.mixed, c.mixed * 0.015) << c.subsong << " tick " << tick;
            EXPECT_NEAR(rig.volume(3, tick), 16, 1) << c.subsong << " tick " << tick;
        }
        expect_ticks(rig, {{0, 0, 90, 428, 64}});
        // Two steps of 16 rows at speed 3.
        EXPECT_NEAR(rig.message_tick(amiga_players::kMessageSongEnd), 96, 1) << c.subsong;
    }
}

TEST(HippelCheck, DamagedSongsAreRefused)
{
    const std::vector<uint8_t> tfmx = fixture("HIP.effects"), coso = fixture("HIPC.effects");
    ASSERT_GT(tfmx.size(), 1000u);
    ASSERT_GT(coso.size(), 500u);
    std::vector<std::vector<uint8_t>> damaged;
    damaged.emplace_back(tfmx.begin(), tfmx.end() - 1);   // sample data cut short
    damaged.push_back(tfmx);
    damaged.back()[4] = 0xFF;                              // more sound sequences than the file holds
    damaged.push_back(tfmx);
    damaged.back()[17] = 0;                                // no subsongs
    damaged.push_back(coso);
    damaged.back()[35] = 'Y';                              // no TFMX header after the COSO one
    damaged.push_back(coso);
    damaged.back()[16] = 0x10;                             // track table past the end
    damaged.emplace_back(coso.begin(), coso.begin() + 0xC0);  // cut in the sample headers
    if (PlayerRig probe; !probe.load("Hippel", tfmx))
        GTEST_SKIP() << "no Amiga score and players built";
    for (size_t i = 0; i < damaged.size(); i++)
        EXPECT_TRUE(amiga_players::refused("Hippel", damaged[i])) << "case " << i;
}

}  // namespace
