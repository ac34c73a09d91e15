// The tunes of the committed YM fixtures: make_ym_fixtures writes them, the
// tests check the committed files against them.
#pragma once

#include <string>
#include <vector>

#include "tools/ym_fixtures/ym_writer.h"

namespace ymwriter {

struct NamedTune {
    std::string file;
    Tune tune;
};

// tone.ym: YM5, frame after frame, 2 s of 440 Hz on channel A with a name
// and an author. drums.ym: YM6, interleaved, a digidrum (an 8-bit ramp)
// started on channel B at 8 kHz in frame 10. loop.ym: YM3b, 60 frames of a
// rising tone on channel C, looping from frame 20. melody.ym: YM6, 8 s of
// an arpeggio with a SID voice, a buzzer bass and a digidrum, for the demo.
// digi.ym: MIX1 of two blocks of squares; tracker.ym: YMT2 of two voices.
inline Tune melody()
{
    // Tone periods at 2 MHz of A minor, C major, D minor and E major arpeggios.
    const int chords[4][3] = {{568, 451, 379}, {478, 379, 319}, {426, 338, 284}, {379, 301, 253}};
    const int bass[4] = {72, 60, 54, 48};  // buzzer envelope periods
    Tune t;
    t.id = "YM6!";
    t.name = "Arpeggios";
    t.author = "Velmora";
    std::vector<uint8_t> kick;
    for (int i = 0; i < 1200; ++i)
        kick.push_back(uint8_t(128 + (127 * (1200 - i) / 1200) * (((i * (40 - i / 40)) / 64) % 2 ? 1 : -1)));
    t.drums = {kick};
    for (int f = 0; f < 400; ++f) {
        int bar = (f / 100) % 4, step = (f / 5) % 3;
        Frame r = silent_frame();
        int period = chords[bar][step];
        r[0] = uint8_t(period & 0xFF);
        r[1] = uint8_t(period >> 8 | 0x10);          // slot 1: SID voice on A
        r[6] = uint8_t(1 << 5);                      // SID timer predivisor 4
        r[14] = uint8_t(f % 10 < 5 ? 160 : 200);     // its rate
        r[8] = 13;
        r[2] = uint8_t(period * 2 & 0xFF);           // B: the buzzer bass
        r[3] = uint8_t(period * 2 >> 8);
        r[9] = 0x10;
        r[11] = uint8_t(bass[bar]);
        r[13] = f == 0 ? 0x0A : 0xFF;
        r[7] = 0x3C;                                 // tones on A and B
        if (f % 25 == 0) {
            r[3] |= 0x70;                            // slot 2: digidrum on C
            r[10] = 0;                               // drum 0
            r[8] |= uint8_t(1 << 5);                 // drum timer predivisor 4
            r[15] = 100;                             // at 6144 Hz
        }
        t.frames.push_back(r);
    }
    return t;
}

// A square wave, `half` bytes high then `half` low, `length` bytes long.
inline std::vector<uint8_t> square(int half, int length, int high, int low)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < length; ++i)
        bytes.push_back(uint8_t((i / half) % 2 ? low : high));
    return bytes;
}

// 0.5 s at 400 Hz (20-byte periods at 8 kHz), then 0.25 s at 800 Hz.
inline Tune mix_tune(bool signed_bytes)
{
    Tune t;
    t.id = "MIX1";
    t.name = "Digi";
    t.author = "Velmora";
    t.drum_attributes = signed_bytes ? 2 : 0;
    t.sample = signed_bytes ? square(10, 100, 100, 256 - 100) : square(10, 100, 128 + 100, 128 - 100);
    t.blocks = {{0, 100, 40, 8000}, {0, 40, 100, 16000}};
    return t;
}

// Two voices at 50 lines a second: a looping square on voice A at 8 kHz
// (400 Hz), at 16 kHz from line 10 (800 Hz), silent from line 20; voice B
// starts a short sample once at line 5, at volume 0.
inline Tune tracker_tune(const char* id, bool interleaved)
{
    Tune t;
    t.id = id;
    t.voices = 2;
    t.rate = 50;
    t.interleaved = interleaved;
    t.name = "Tracker";
    t.samples = {{square(10, 200, 100, 256 - 100), 200, 1}, {square(5, 40, 50, 0), 0, 0}};
    for (int line = 0; line < 25; ++line) {
        TrackerCell a{0xFF, uint8_t(line < 20 ? 63 : 0), uint16_t(line < 10 ? 8000 : 16000)};
        if (line == 0)
            a.note = 0;
        TrackerCell b{uint8_t(line == 5 ? 1 : 0xFF), 0, 8000};
        t.cells.push_back(a);
        t.cells.push_back(b);
    }
    return t;
}

inline std::vector<NamedTune> fixture_tunes()
{
    std::vector<NamedTune> tunes;

    Tune tone;
    tone.id = "YM5!";
    tone.interleaved = false;
    tone.name = "Tone";
    tone.author = "Velmora";
    tone.comment = "440 Hz";
    tone.frames.assign(100, tone_frame(0, 284, 15));
    tunes.push_back({"tone.ym", tone});

    Tune drums;
    drums.id = "YM6!";
    drums.name = "Drums";
    std::vector<uint8_t> ramp;
    for (int i = 0; i < 800; ++i)
        ramp.push_back(uint8_t((i * 8) & 0xFF));
    drums.drums.push_back(ramp);
    drums.frames.assign(50, silent_frame());
    Frame hit = silent_frame();
    hit[3] = 0x20 | 0x40;        // slot 2: digidrum on channel B
    hit[8] = uint8_t(1 << 5);    // predivisor 4
    hit[15] = 77;                // 2457600 / (4 x 77) = 7979 Hz
    hit[9] = 0;                  // drum number 0
    drums.frames[10] = hit;
    tunes.push_back({"drums.ym", drums});

    Tune loop;
    loop.id = "YM3b";
    loop.loop_frame = 20;
    for (int i = 0; i < 60; ++i)
        loop.frames.push_back(tone_frame(2, 400 - 5 * i, 12));
    tunes.push_back({"loop.ym", loop});
    tunes.push_back({"melody.ym", melody()});
    tunes.push_back({"digi.ym", mix_tune(false)});
    tunes.push_back({"tracker.ym", tracker_tune("YMT2", true)});
    return tunes;
}

}  // namespace ymwriter
