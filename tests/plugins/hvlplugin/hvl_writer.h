// Test helper: builds AHX and HVL module files from a description. Fields are
// written as given (no checks), so tests can also describe broken files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hvltest {

struct Step {
    int note = 0;
    int instrument = 0;
    int fx = 0, param = 0;
    int fxb = 0, paramb = 0;  // HVL only
};

struct PlistEntry {
    int note = 0;
    int waveform = 0;  // 0 keep, 1 triangle, 2 sawtooth, 3 square, 4 noise
    bool fixed = false;
    int fx[2] = {0, 0};
    int param[2] = {0, 0};
};

struct Instrument {
    std::string name;
    int volume = 64;
    int wave_length = 5;
    int attack_frames = 1, attack_volume = 64;
    int decay_frames = 1, decay_volume = 64;
    int sustain_frames = 255;
    int release_frames = 1, release_volume = 0;
    int filter_lower = 0, filter_upper = 0, filter_speed = 0;
    int square_lower = 0, square_upper = 0, square_speed = 0;
    int vibrato_delay = 0, vibrato_speed = 0, vibrato_depth = 0;
    bool hard_cut_release = false;
    int hard_cut_frames = 0;
    int plist_speed = 1;
    std::vector<PlistEntry> plist;
};

struct Position {
    std::vector<int> track;      // one per channel
    std::vector<int> transpose;  // one per channel (missing ones are 0)
};

struct Tune {
    bool hvl = true;
    int version = 1;
    std::string name = "test tune";
    int speed_multiplier = 1;
    int restart = 0;
    int track_length = 4;
    int channels = 4;        // HVL only
    int gain_percent = 100;  // HVL only
    int stereo = 0;          // HVL only
    bool omit_track0 = false;
    std::vector<Position> positions;
    std::vector<std::vector<Step>> tracks;  // rows missing from a track are empty
    std::vector<Instrument> instruments;
    std::vector<int> subsongs;
};

std::vector<uint8_t> write_tune(const Tune& tune);
// Writes bytes to a file under the test's working folder; returns its path.
std::string save_file(const std::string& name, const std::vector<uint8_t>& bytes);

// A four-voice HVL tune that exercises most of the replayer (squares with
// modulation, filters, noise, vibrato, ring modulation, slides) and loops
// after a few seconds.
Tune busy_tune();

}  // namespace hvltest
