// Plays the sample songs of the YM family: the blocks of a MIX1 file on one
// voice, and the lines of a YM-Tracker file on its voices, each voice an
// 8-bit sample at its own rate and volume, mixed and band-limited at the
// output rate. Integer arithmetic only while it runs.
#pragma once

#include <cstdint>

#include "emu/ym2149/step_buffer.h"
#include "plugins/stsoundplugin/ym_file.h"

namespace ymfile {

class DigiPlayer {
public:
    // The song (MIX1, YMT1 or YMT2) outlives the player.
    DigiPlayer(const Song& song, uint32_t output_rate);

    void set_loop(bool loop) { loop_ = loop; }
    // Back to the start of the song.
    void restart();
    // Moves play to ms (below length_ms) without rendering what comes
    // before: to that very sample in a MIX1 song, to the start of the line
    // that holds ms in a tracker song. Returns the time moved to, in ms.
    uint32_t seek(uint32_t ms);
    // Writes count mono samples; false once the song has ended.
    bool compute(int16_t* out, int count);
    uint32_t length_ms() const;

private:
    struct Voice {
        const int8_t* data = nullptr;
        uint32_t length = 0;
        uint32_t loop_start = 0;
        bool loops = false;
        uint32_t pos = 0;
        uint32_t rate = 0;      // samples per second; 0 holds the voice silent
        int volume = 0;         // 0..64
        uint64_t next = 0;      // time of the next sample
        uint32_t carry = 0;     // clock % rate carried from sample to sample
        uint32_t phase = 0;     // seeking: samples x line rate not yet moved over
        int level = 0;          // what the voice adds to the output now
        bool playing = false;
    };

    void start_block(Voice& voice, uint64_t at, bool wrapped = false);
    void play_line(uint64_t at);
    void run_voice(Voice& voice, uint64_t end);
    void sample_ended(Voice& voice, uint64_t at);
    void set_level(Voice& voice, uint64_t at);
    void start_note(Voice& voice, const TrackerCell& cell);
    void skip_line(Voice& voice);
    uint64_t line_cycles();

    const Song& song_;
    ym2149::StepBuffer steps_;
    bool loop_ = false;
    bool ended_ = false;
    Voice voices_[kMaxTrackerVoices];
    int voice_count_ = 1;
    uint64_t now_ = 0;
    uint64_t next_line_ = 0;   // tracker: when the next line starts
    uint32_t line_ = 0;        // tracker: the next line
    uint32_t line_rest_ = 0;   // tracker: clock % rate carried from line to line
    size_t block_ = 0;         // MIX1: the block playing
    uint32_t repeats_left_ = 0;
};

}  // namespace ymfile
