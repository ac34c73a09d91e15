// Two modules written out byte by byte, so that a misreading shared by the
// test writer and the loader still shows.
#include <gtest/gtest.h>

#include "plugins/hvlplugin/hvl_test_support.h"

namespace hvltest {
namespace {

const std::vector<uint8_t> kAhxFixture = {
    'T', 'H', 'X',           // signature
    0x01,                    // version 1
    0x00, 0x4A,              // names at offset 74
    0xA0,                    // bit 7: track 0 not stored; bits 5-6: speed multiplier 2; positions bits 8-11: 0
    0x02,                    // positions bits 0-7: 2
    0x00, 0x01,              // restart at position 1
    0x04,                    // 4 steps per track
    0x01,                    // highest track 1
    0x01,                    // 1 instrument
    0x01,                    // 1 subsong
    0x00, 0x01,              // subsong 1 starts at position 1
    0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // position 0: track 1 on channel 0
    0x01, 0x0C, 0x01, 0xFE, 0x00, 0x00, 0x00, 0x00,  // position 1: track 1 +12, track 1 -2
    // track 1 (track 0 is not stored)
    0x64, 0x1C, 0x30,        // note 25, instrument 1, command 0xC, parameter 0x30
    0x00, 0x00, 0x00,        // empty
    0xF0, 0x0F, 0x03,        // note 60, command 0xF, parameter 3
    0xFC, 0x00, 0x00,        // note 63: above the table
    // instrument 1
    0x40,                    // volume 64
    0x2B,                    // filter speed bits 0-4: 5; wave length 3
    0x02, 0x30,              // attack: 2 frames to 48
    0x05, 0x20,              // decay: 5 frames to 32
    0x10,                    // sustain 16 frames
    0x08, 0x00,              // release: 8 frames to 0
    0x00, 0x00, 0x00,        // unused
    0x8A,                    // filter speed bit 5; filter lower limit 10
    0x04,                    // vibrato delay 4
    0xB6,                    // hard-cut release; 3 hard-cut frames; vibrato depth 6
    0x07,                    // vibrato speed 7
    0x10, 0x30, 0x02,        // square lower 16, upper 48, speed 2
    0x28,                    // filter upper limit 40
    0x03,                    // playlist speed 3
    0x02,                    // 2 playlist entries
    0xF1, 0x81, 0x20, 0x06,  // commands 0x4 and 0xF (code 7); square; note 1; parameters 0x20, 0x06
    0x1A, 0x64, 0x40, 0x00,  // commands 0xC (code 6) and 0; noise; fixed note 36; parameters 0x40, 0
    'h', 'e', 'x', 0,        // song name
    'l', 'e', 'a', 'd', 0,   // instrument 1's name
};

const std::vector<uint8_t> kHvlFixture = {
    'H', 'V', 'L',           // signature
    0x01,                    // version 1
    0x00, 0x3B,              // names at offset 59
    0x60,                    // track 0 stored; speed multiplier 4; positions bits 8-11: 0
    0x01,                    // 1 position
    0x04,                    // bits 2-7: 5 channels; restart bits 8-9: 0
    0x00,                    // restart 0
    0x02,                    // 2 steps per track
    0x00,                    // highest track 0
    0x01,                    // 1 instrument
    0x00,                    // no subsongs
    0x32,                    // mixing gain 50 %
    0x03,                    // stereo 3
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF4,  // position 0: transposes 0, 3, 0, 0, -12
    0x0D, 0x01, 0x3E, 0x10, 0xF1,  // note 13, instrument 1, commands 0x3 and 0xE, parameters 0x10, 0xF1
    0x3F,                    // empty step
    // instrument 1
    0x30,                    // volume 48
    0x02,                    // filter speed 0; wave length 2
    0x00, 0x40,              // attack: 0 frames to 64
    0x00, 0x40,              // decay: 0 frames to 64
    0x00,                    // no sustain
    0x00, 0x00,              // release: 0 frames to 0
    0x00, 0x00, 0x00,        // unused
    0x00, 0x00, 0x00, 0x00,  // filter lower, vibrato delay, hard cut and depth, vibrato speed
    0x00, 0x00, 0x00,        // square limits and speed
    0x00,                    // filter upper limit
    0x01,                    // playlist speed 1
    0x01,                    // 1 playlist entry
    0x09, 0x3F, 0x4C, 0x00, 0x85,  // commands 0x9 and 0x7; waveform 7; fixed note 12; parameters 0, 0x85
    'h', 'v', 'l', 0,        // song name
    'b', 'a', 's', 's', 0,   // instrument 1's name
};

Tune ahx_description()
{
    Tune t;
    t.hvl = false;
    t.version = 1;
    t.name = "hex";
    t.speed_multiplier = 2;
    t.restart = 1;
    t.omit_track0 = true;
    t.positions = {{{1, 0, 0, 0}, {}}, {{1, 1, 0, 0}, {12, -2, 0, 0}}};
    t.tracks = {{}, {{25, 1, 0xC, 0x30}, {}, {60, 0, 0xF, 3}, {63}}};
    Instrument in;
    in.name = "lead";
    in.wave_length = 3;
    in.filter_speed = 37;
    in.attack_frames = 2, in.attack_volume = 48;
    in.decay_frames = 5, in.decay_volume = 32;
    in.sustain_frames = 16;
    in.release_frames = 8, in.release_volume = 0;
    in.filter_lower = 10, in.filter_upper = 40;
    in.vibrato_delay = 4, in.vibrato_depth = 6, in.vibrato_speed = 7;
    in.hard_cut_release = true, in.hard_cut_frames = 3;
    in.square_lower = 16, in.square_upper = 48, in.square_speed = 2;
    in.plist_speed = 3;
    in.plist = {{1, 3, false, {4, 0xF}, {0x20, 0x06}}, {36, 4, true, {0xC, 0}, {0x40, 0}}};
    t.instruments = {in};
    t.subsongs = {1};
    return t;
}

Tune hvl_description()
{
    Tune t;
    t.name = "hvl";
    t.speed_multiplier = 4;
    t.channels = 5;
    t.track_length = 2;
    t.gain_percent = 50;
    t.stereo = 3;
    t.positions = {{{0, 0, 0, 0, 0}, {0, 3, 0, 0, -12}}};
    t.tracks = {{{13, 1, 3, 0x10, 0xE, 0xF1}, {}}};
    Instrument in;
    in.name = "bass";
    in.volume = 48;
    in.wave_length = 2;
    in.attack_frames = 0, in.attack_volume = 64;
    in.decay_frames = 0, in.decay_volume = 64;
    in.sustain_frames = 0;
    in.release_frames = 0, in.release_volume = 0;
    in.plist = {{12, 7, true, {9, 7}, {0, 0x85}}};
    t.instruments = {in};
    return t;
}

TEST(HvlFixtures, WriterBuildsTheHandWrittenBytes)
{
    EXPECT_EQ(write_tune(ahx_description()), kAhxFixture);
    EXPECT_EQ(write_tune(hvl_description()), kHvlFixture);
}

TEST(HvlFixtures, AhxFileLoadsEveryField)
{
    TunePtr t = parse(kAhxFixture, 44100, 2);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->name, "hex");
    EXPECT_EQ(t->channel_count, 4);
    EXPECT_EQ(t->speed_multiplier, 2);
    EXPECT_EQ(t->position_count, 2);
    EXPECT_EQ(t->restart, 1);
    EXPECT_EQ(t->track_length, 4);
    EXPECT_EQ(t->highest_track, 1);
    EXPECT_EQ(t->subsong_count, 1);
    EXPECT_EQ(t->subsongs[0], 1);
    EXPECT_EQ(t->version, 0);
    EXPECT_EQ(t->default_pan_left, 64);
    EXPECT_EQ(t->default_pan_right, 193);
    EXPECT_EQ(t->mixing_gain, 194);
    EXPECT_EQ(t->positions[1].track[0], 1);
    EXPECT_EQ(t->positions[1].transpose[0], 12);
    EXPECT_EQ(t->positions[1].track[1], 1);
    EXPECT_EQ(t->positions[1].transpose[1], -2);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(t->tracks[0][row].note | t->tracks[0][row].instrument | t->tracks[0][row].fx, 0);
    const hvl_step* rows = t->tracks[1];
    EXPECT_EQ(rows[0].note, 25);
    EXPECT_EQ(rows[0].instrument, 1);
    EXPECT_EQ(rows[0].fx, 0xC);
    EXPECT_EQ(rows[0].fx_param, 0x30);
    EXPECT_EQ(rows[2].note, 60);
    EXPECT_EQ(rows[2].fx, 0xF);
    EXPECT_EQ(rows[2].fx_param, 3);
    EXPECT_EQ(rows[3].note, 60);  // clamped

    ASSERT_EQ(t->instrument_count, 1);
    const hvl_instrument& in = t->instruments[1];
    EXPECT_STREQ(in.name, "lead");
    EXPECT_EQ(in.volume, 64);
    EXPECT_EQ(in.wave_length, 3);
    EXPECT_EQ(in.filter_speed, 37);
    EXPECT_EQ(in.envelope.attack_frames, 2);
    EXPECT_EQ(in.envelope.attack_volume, 48);
    EXPECT_EQ(in.envelope.decay_frames, 5);
    EXPECT_EQ(in.envelope.decay_volume, 32);
    EXPECT_EQ(in.envelope.sustain_frames, 16);
    EXPECT_EQ(in.envelope.release_frames, 8);
    EXPECT_EQ(in.envelope.release_volume, 0);
    EXPECT_EQ(in.filter_lower_limit, 10);
    EXPECT_EQ(in.filter_upper_limit, 40);
    EXPECT_EQ(in.vibrato_delay, 4);
    EXPECT_EQ(in.vibrato_depth, 6);
    EXPECT_EQ(in.vibrato_speed, 7);
    EXPECT_EQ(in.hard_cut_release, 1);
    EXPECT_EQ(in.hard_cut_release_frames, 3);
    EXPECT_EQ(in.square_lower_limit, 16);
    EXPECT_EQ(in.square_upper_limit, 48);
    EXPECT_EQ(in.square_speed, 2);
    EXPECT_EQ(in.plist.speed, 3);
    ASSERT_EQ(in.plist.length, 2);
    const hvl_plist_entry& e0 = in.plist.entries[0];
    EXPECT_EQ(e0.fx[0], 4);
    EXPECT_EQ(e0.fx[1], 0xF);
    EXPECT_EQ(e0.fx_param[0], 0x20);  // version 1 keeps the high nibble
    EXPECT_EQ(e0.fx_param[1], 6);
    EXPECT_EQ(e0.waveform, 3);
    EXPECT_EQ(e0.fixed, 0);
    EXPECT_EQ(e0.note, 1);
    const hvl_plist_entry& e1 = in.plist.entries[1];
    EXPECT_EQ(e1.fx[0], 0xC);
    EXPECT_EQ(e1.fx[1], 0);
    EXPECT_EQ(e1.fx_param[0], 0x40);
    EXPECT_EQ(e1.waveform, 4);
    EXPECT_EQ(e1.fixed, 1);
    EXPECT_EQ(e1.note, 36);
}

TEST(HvlFixtures, HvlFileLoadsEveryField)
{
    TunePtr t = parse(kHvlFixture, 44100, 0);
    ASSERT_TRUE(t);
    EXPECT_STREQ(t->name, "hvl");
    EXPECT_EQ(t->version, 1);
    EXPECT_EQ(t->channel_count, 5);
    EXPECT_EQ(t->speed_multiplier, 4);
    EXPECT_EQ(t->position_count, 1);
    EXPECT_EQ(t->track_length, 2);
    EXPECT_EQ(t->subsong_count, 0);
    EXPECT_EQ(t->mixing_gain, 128);
    EXPECT_EQ(t->default_stereo, 3);
    EXPECT_EQ(t->default_pan_left, 32);
    EXPECT_EQ(t->default_pan_right, 225);
    EXPECT_EQ(t->positions[0].transpose[1], 3);
    EXPECT_EQ(t->positions[0].transpose[4], -12);
    const hvl_step& s = t->tracks[0][0];
    EXPECT_EQ(s.note, 13);
    EXPECT_EQ(s.instrument, 1);
    EXPECT_EQ(s.fx, 3);
    EXPECT_EQ(s.fx_param, 0x10);
    EXPECT_EQ(s.fxb, 0xE);
    EXPECT_EQ(s.fxb_param, 0xF1);
    const hvl_step& empty = t->tracks[0][1];
    EXPECT_EQ(empty.note | empty.instrument | empty.fx | empty.fx_param | empty.fxb | empty.fxb_param, 0);
    const hvl_instrument& in = t->instruments[1];
    EXPECT_STREQ(in.name, "bass");
    EXPECT_EQ(in.volume, 48);
    EXPECT_EQ(in.wave_length, 2);
    ASSERT_EQ(in.plist.length, 1);
    const hvl_plist_entry& e = in.plist.entries[0];
    EXPECT_EQ(e.fx[0], 9);
    EXPECT_EQ(e.fx[1], 7);
    EXPECT_EQ(e.fx_param[1], 0x85);
    EXPECT_EQ(e.waveform, 4);  // 7 clamped to noise
    EXPECT_EQ(e.fixed, 1);
    EXPECT_EQ(e.note, 12);
}

TEST(HvlFixtures, ZeroFrameEnvelopePhasesPlayWithoutFault)
{
    TunePtr t = parse(kHvlFixture, 44100, 0);
    ASSERT_TRUE(t);
    std::vector<int16_t> out = render(t.get(), 50);
    EXPECT_EQ(t->voices[0].envelope_volume, 0);
    EXPECT_EQ(t->voices[0].attack_step, 0);
}

}  // namespace
}  // namespace hvltest
