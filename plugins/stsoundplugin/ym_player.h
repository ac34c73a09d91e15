// Plays a YM song on the YM2149: one frame of registers at the song's frame
// rate, and the timer-driven effects of YM4/YM5/YM6 files (SID voice,
// DigiDrum, Sinus-SID, Sync-Buzzer) between the frame writes, timed as the
// Atari ST's MFP timers (2457600 Hz with their predivisors) would. The
// sample songs (MIX1, YM-Tracker) play through a DigiPlayer instead.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "emu/ym2149/ym2149.h"
#include "plugins/stsoundplugin/ym_digi.h"
#include "plugins/stsoundplugin/ym_file.h"

namespace ymfile {

class Player {
public:
    Player(Song song, uint32_t output_rate);
    // The sample player keeps a reference to song_.
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const Song& song() const { return song_; }
    // With looping on, play goes on from the loop frame after the last one;
    // off, the song ends there and silence follows.
    void set_loop(bool loop);
    // Back to the first frame, with the chip reset.
    void restart() { seek(0); }
    // Writes count mono samples; false once the song has ended.
    bool compute(int16_t* out, int count);
    // Moves play to ms from the start; a time at or past the end goes to
    // the start.
    void seek(uint32_t ms);
    // Milliseconds from the start to the next sample compute writes, rounded.
    uint32_t position_ms() const;
    uint32_t length_ms() const;
    bool ended() const { return ended_; }

private:
    enum class Effect { None, Sid, Drum, SinusSid, SyncBuzzer };
    // Each tick writes values[step] to reg, the step moving on within mask
    // (all ones for a drum), up to steps (a drum's length). Times are in
    // master cycles << 32 | the rest in 1/2457600 cycle (below 2457600).
    struct Slot {
        Effect effect = Effect::None;
        int voice = 0;            // 0..2
        uint8_t code = 0;         // the frame's effect bits, to see a new trigger
        uint8_t value = 0;        // volume, drum number or envelope shape
        int reg = 0;
        const uint8_t* values = nullptr;  // levels, or the drum's samples
        uint32_t mask = 0;
        uint32_t steps = 0;
        uint8_t levels[8] = {};   // by step, of the effects other than drums
        uint64_t period = 0;
        uint64_t next = 0;        // from the frame's start
        uint32_t step = 0;
    };

    void skip(uint64_t samples);
    void play_frame();
    void write_frame(const uint8_t* regs);
    void decode_effects(const uint8_t* regs);
    void set_slot(Slot& slot, Effect effect, int voice, uint8_t code, uint8_t value, int predivisor, int count);
    void run_frame(uint32_t cycles);
    void set_values(Slot& slot);
    void run_both(uint32_t cycles);
    template <bool kDrum>
    void run_alone(Slot& slot, uint32_t cycles);
    // A write `at` cycles into the frame, handed to the chip with the others
    // (a volume written again is dropped).
    void write(uint32_t at, int reg, uint8_t value);
    void run_writes(uint32_t until);
    uint32_t next_frame_cycles();

    Song song_;
    uint32_t output_rate_;
    ym2149::Chip chip_;
    std::unique_ptr<DigiPlayer> digi_;  // for the sample songs
    bool loop_ = false;
    bool ended_ = false;
    uint32_t frame_ = 0;          // next frame to play
    uint32_t cycle_rest_ = 0;     // clock % rate carried between frames
    uint64_t position_ = 0;       // in output samples from the start
    uint8_t last_shape_ = 0;
    // By register, the volume last handed to the chip (masked as the chip
    // keeps it): one written again changes nothing and is dropped. Timer
    // writes of an envelope shape are never dropped: each restarts it.
    uint8_t written_[ym2149::kRegisters] = {};
    Slot slots_[2];
    std::array<ym2149::TimedWrite, 256> writes_;  // of the frame, not made yet
    int write_count_ = 0;
    uint32_t frame_done_ = 0;  // cycles of the frame the chip has run
};

}  // namespace ymfile
