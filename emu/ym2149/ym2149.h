// The YM2149 programmable sound generator (AY-3-8910 family).
//
// Three square-wave tone channels, one 17-bit noise generator, the envelope
// generator with its 16 shapes (32 steps per cycle), the mixer register and
// the chip's DAC levels as measured on real chips (4-bit fixed volumes, 5-bit
// from the envelope; a switched-off tone of period 0 halves its channel).
// The three outputs are tied together as on the Atari ST, where they load
// one another: two loud channels give less than twice one.
// The chip is driven by register writes at its current time and advanced in
// master-clock cycles (2 MHz on the Atari ST); its mono output leaves through
// a band-limited resampler at the output rate (tone edges and register writes
// band-limited, the noise's and the envelope's dense steps averaged over a
// sample), with the DC of the unipolar chip output removed as by the
// coupling capacitor of a real machine.
// Integer arithmetic only while it runs. Not thread-safe: one caller.
#pragma once

#include <algorithm>
#include <cstdint>

#include "emu/ym2149/noise_runs.h"
#include "emu/ym2149/step_buffer.h"

namespace ym2149 {

constexpr uint32_t kAtariStClock = 2000000;
constexpr int kRegisters = 16;

// A register write `at` cycles into a run (see Chip::run_writes).
struct TimedWrite {
    uint32_t at;
    uint8_t reg;
    uint8_t value;
};

// The DAC's output for each 5-bit level, one channel alone, as a fraction of
// level 31 in 1/100000 (measured on a YM2149; levels 0 and 1 are silent).
// Four levels in a row rise by equal amounts, each group of four about 6 dB
// above the one before, as the chip's DAC is built.
inline constexpr int32_t kDacLevels[32] = {0,     0,     465,   772,   1096,  1396,  1700,  2002,
                                           2437,  2969,  3507,  4039,  4854,  5834,  6806,  7778,
                                           9252,  11109, 12975, 14849, 17667, 21155, 24639, 28110,
                                           33373, 40043, 46738, 53443, 63517, 75801, 87993, 100000};

class Chip {
public:
    // master_clock in Hz (non-zero); output_rate in samples per second.
    explicit Chip(uint32_t master_clock = kAtariStClock, uint32_t output_rate = 44100);

    // Power-on state: all registers 0, time 0, no samples pending.
    void reset();

    // Writes register reg (0..15; others are ignored) at the chip's current
    // time. Writing register 13 restarts the envelope, even with the same value.
    void write_register(int reg, uint8_t value);
    // The value last written, masked to the bits the register has.
    uint8_t read_register(int reg) const;

    // Advances the chip by `cycles` master-clock cycles.
    void run(uint32_t cycles);
    // Advances the chip by `cycles`, making each write at its time on the
    // way, as run and write_register in turn would. Times are in order and at
    // most `cycles`. Fixed volumes, which timer effects write thousands of
    // times a second, are written inside the run.
    void run_writes(const TimedWrite* writes, int count, uint32_t cycles);
    // Output samples complete at the current time and not read yet.
    int samples_ready() const;
    // Moves up to max ready samples to out; returns how many.
    int read_samples(int16_t* out, int max);
    // Advances the chip just far enough for `count` more samples and writes
    // them to out (samples already ready come first).
    void render(int16_t* out, int count);

    // Cycles since reset.
    uint64_t time() const { return now_; }
    uint32_t master_clock() const { return clock_; }
    // The 5-bit level (0..31) channel ch (0..2) would output with its gate
    // open: its fixed volume mapped to 5 bits, or the envelope's level.
    int channel_level(int ch) const;
    // The envelope generator's current 5-bit level.
    int envelope_level() const;

    // Output amplitude of a 5-bit level for one channel (0 for levels 0 and 1).
    static int amplitude(int level);
    // Output amplitude of the three channels tied together, each at its
    // 5-bit level (0 for a closed gate).
    static int mixed_amplitude(int level_a, int level_b, int level_c);

private:
    // The generators, each with the time of its next event and its period in
    // cycles: the three tones (an edge each half period), the noise (the
    // clock that next changes its output) and the envelope (its next step).
    enum { kNoise = 3, kEnvelope = 4, kGenerators = 5 };
    struct Envelope {
        int step = 0;         // into the shape's levels: 32 of the first cycle, then 64 that repeat
        uint8_t shape = 0;
        bool holding() const;
        int level() const;
        void restart(uint8_t new_shape);
        void advance(uint64_t steps);
    };

    // Generators nobody hears are not run; this brings one to the current time.
    void catch_up(int generator);
    void set_running(int generator, bool running);
    Envelope envelope_now() const;  // the envelope as catch_up would leave it
    uint8_t noise_run() const { return noise_runs_[noise_event_]; }
    int noise_high() const { return (noise_run() & kNoiseOutput) != 0; }  // the noise output now, 0 or 1
    void set_period(int generator, uint32_t period);
    int audible_channels() const;  // those not at fixed volume 0
    void refresh_heard();
    // Writes made inside a run: fixed volumes that stay fixed.
    struct RunWrites {
        const TimedWrite* next = nullptr;
        const TimedWrite* end = nullptr;
        uint64_t start = 0;  // the time `at` counts from
        int channels = 0;    // those written
        bool noise_heard_changes = false;
    };
    RunWrites writes_in_run(const TimedWrite* writes, const TimedWrite* end, uint64_t start) const;
    int32_t write_volume(const TimedWrite& write);
    void run_until(uint64_t end);
    void run_until(uint64_t end, RunWrites& writes);
    // What the noise's and the envelope's events need within one run.
    struct FastEvents {
        // By the noise output (low, high): the channels its gates open, bar
        // those heard at half, which follow.
        int noise_open[2] = {};
        int half[2] = {};
        bool any_half = false;
        int envelope_channels = 0;      // those at the envelope's level
        int heard_by_tones = 0;  // the events are heard if one of these tones is open; bit 3: always
        int32_t fixed[3] = {};          // conductances of the fixed-volume channels
        int32_t from_envelope[3] = {};  // all ones for a channel at the envelope's level
        const uint8_t* levels = nullptr;  // the envelope's shape
        bool holds = false;               // the shape comes to rest after its first cycle
        int32_t conductance(int ch, int32_t envelope) const { return fixed[ch] | (envelope & from_envelope[ch]); }
    };
    // output_value by tone_bits_ for what else it depends on; the last two
    // such states are kept, as a SID voice written between runs toggles a
    // volume between two.
    struct ToneOutputs {
        int gates = -1;  // the mixer, the zero periods and the noise output; -1: none
        int32_t conductances[3] = {};
        int outputs[8] = {};
        int known = 0;  // which outputs are worked out
    };
    // The tones' edge times, in locals while a run goes through them.
    struct ToneEdges {
        uint64_t due_at[3];
        uint32_t period[3];
        uint64_t due() const { return std::min(std::min(due_at[0], due_at[1]), due_at[2]); }
        int take(uint64_t t)  // the channels with an edge at t, their next edges timed
        {
            const int edges = int(due_at[0] == t) | int(due_at[1] == t) << 1 | int(due_at[2] == t) << 2;
            due_at[0] += (edges & 1) ? period[0] : 0;
            due_at[1] += (edges & 2) ? period[1] : 0;
            due_at[2] += (edges & 4) ? period[2] : 0;
            return edges;
        }
    };
    ToneEdges tone_edges() const;
    void keep_tone_edges(const ToneEdges& tones);
    // The generators' events before end; due: their times, kept in run_until.
    void run_tones(uint64_t end, RunWrites& writes);  // when only tones have events
    void run_tones_writing(uint64_t end, RunWrites& writes);  // with writes inside the run
    ToneOutputs& tone_outputs();                     // for the state now
    void run_all(uint64_t end, uint64_t* due);  // when the noise or the envelope has some too
    // The same for runs with writes inside, a chunk of time at a time: each
    // kind's events gathered in time order first, then merged without
    // branches on their order.
    struct Chunk;
    void run_gathered(uint64_t end, uint64_t* due, RunWrites& writes);
    uint64_t chunk_span(bool noise_may_start, int tones_may_start) const;
    struct ClosingTone;
    struct ClosingTones;
    int gather_writes(Chunk& chunk, const TimedWrite* writes, int most, uint64_t stop, const RunWrites& run,
                      const FastEvents& fast, ClosingTones closing);
    void gather_noise_heard(Chunk& chunk, const TimedWrite* writes, int most, uint32_t stop_at, uint32_t skipped);
    void gather_tone_heard(Chunk& chunk, const TimedWrite* writes, int most, uint32_t stop_at, uint32_t skipped,
                           int stopped);
    int gather_tone_edges(Chunk& chunk, uint64_t stop, uint64_t* due);
    int gather_noise_events(Chunk& chunk, uint64_t stop, uint64_t* due, const FastEvents& fast, ClosingTones closing);
    int gather_envelope_steps(Chunk& chunk, uint64_t stop, uint64_t* due, const FastEvents& fast,
                              ClosingTones closing);
    void add_chunk_steps(Chunk& chunk, int events, bool any_half);
    void set_heard(int generator, bool heard, uint64_t* due);
    void set_tone_heard(int ch, bool heard, uint64_t* due);
    void run_tones_of(int channels, int heard);
    FastEvents fast_events() const;
    void update_run_output(const FastEvents& fast);
    void run_fast_events(const FastEvents& fast, uint64_t end, uint64_t& noise_due, uint64_t& envelope_due);
    // Those events while the output follows them, and while it cannot.
    void run_heard_fast_events(const FastEvents& fast, uint64_t end, int open_high, int open_low, uint64_t& noise_due,
                               uint64_t& envelope_due);
    void pass_fast_events(bool holds, uint64_t end, uint64_t& noise_due, uint64_t& envelope_due);
    void rest_envelope(uint64_t& envelope_due);  // a shape that holds, at its end
    void refresh_conductances();
    void set_fixed_volume(int ch, bool heard_changes);
    void update_output();
    int output_value() const;
    // Summed over the channel bits.
    static int32_t open_conductance(const int32_t* conductances, int channels);

    uint32_t clock_;
    uint32_t output_rate_;
    uint8_t regs_[kRegisters] = {};
    uint64_t now_ = 0;
    uint64_t next_[kGenerators] = {};
    uint32_t period_[kGenerators] = {};
    uint64_t idle_[kGenerators] = {};  // all ones while the generator is not run
    int tone_bits_ = 0;                // the three tone outputs, channel A in bit 0
    int period_zero_ = 7;              // channels whose tone period register is 0
    const uint8_t* noise_runs_;        // noise_runs()
    uint32_t noise_event_ = 0;         // into noise_runs_: the output now, the clocks up to next_[kNoise]
    Envelope envelope_;
    int32_t conductances_[3] = {};  // of each channel while its gate is open
    int output_ = 0;       // unipolar level now in the step buffer
    ToneOutputs tone_outputs_[2];  // output_value by tone_bits_, the last two states
    int tone_outputs_now_ = 0;
    StepBuffer steps_;
};

}  // namespace ym2149
