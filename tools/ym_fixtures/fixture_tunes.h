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
// rising tone on channel C, looping from frame 20.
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
    return tunes;
}

}  // namespace ymwriter
