#include "emu/ym2149/ym2149.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <type_traits>

namespace ym2149 {

namespace {

// Bits each register has; the rest read back as 0.
constexpr uint8_t kRegisterMask[kRegisters] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                               0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};

// The tied outputs: each channel drives the shared load through a
// conductance set by its DAC level, so the load sees S / (S + load) of the
// drive for the channels' conductances summed in S. One channel at level 31
// reaches a quarter of the drive; all three together reach half, twice one
// channel alone instead of three times.
constexpr int32_t kLoad = 1 << 16;
constexpr int64_t kDacUnit = 100000;
constexpr int64_t kReachDivisor = 4;  // one channel at level 31: drive / 4
// The output of three channels at level 31: plain YM tunes of real machines
// come out as loud as an independent emulation of the Atari ST plays them.
constexpr int32_t kFullMix = 19300;
constexpr int kMixShift = 8;  // S per interpolation step of the mix table

// Conductance of a channel whose alone output is kDacLevels[level].
constexpr std::array<int32_t, 32> make_conductances()
{
    std::array<int32_t, 32> g{};
    for (size_t level = 0; level < 32; ++level) {
        int64_t d = kDacLevels[level];
        g[level] = int32_t((int64_t(kLoad) * d + (kReachDivisor * kDacUnit - d) / 2) / (kReachDivisor * kDacUnit - d));
    }
    return g;
}
constexpr std::array<int32_t, 32> kConductance = make_conductances();
constexpr int kMixSteps = int((3 * kConductance[31]) >> kMixShift) + 1;

// Output of the load for S on a grid of kMixShift steps, for interpolation.
constexpr std::array<int32_t, kMixSteps + 1> make_mix()
{
    std::array<int32_t, kMixSteps + 1> mix{};
    const int64_t full = 3 * int64_t(kConductance[31]);
    const int64_t scale_num = int64_t(kFullMix) * (full + kLoad);  // so that mix(full) = kFullMix
    for (size_t i = 0; i < mix.size(); ++i) {
        int64_t s = int64_t(i) << kMixShift;
        mix[i] = int32_t((scale_num * s + full * (s + kLoad) / 2) / (full * (s + kLoad)));
    }
    return mix;
}
constexpr std::array<int32_t, kMixSteps + 1> kMix = make_mix();

int mix(int32_t s)
{
    const int32_t i = s >> kMixShift;
    return kMix[size_t(i)] + (((kMix[size_t(i) + 1] - kMix[size_t(i)]) * (s & ((1 << kMixShift) - 1))) >> kMixShift);
}

// Each shape as 96 steps: the first cycle, then two cycles that repeat.
using EnvelopeSteps = std::array<std::array<uint8_t, 96>, 16>;
constexpr EnvelopeSteps make_envelopes()
{
    EnvelopeSteps table{};
    for (int shape = 0; shape < 16; ++shape) {
        const bool cont = shape & 8, attack = shape & 4, alternate = shape & 2, hold = shape & 1;
        for (int step = 0; step < 96; ++step) {
            int cycle = step / 32, in = step % 32;
            int level = 0;
            if (cycle == 0) {
                level = attack ? in : 31 - in;
            } else if (!cont) {
                level = 0;
            } else if (hold) {
                int last = attack ? 31 : 0;
                level = alternate ? 31 - last : last;
            } else {
                bool rising = attack != (alternate && cycle % 2 == 1);
                level = rising ? in : 31 - in;
            }
            table[size_t(shape)][size_t(step)] = uint8_t(level);
        }
    }
    return table;
}
constexpr EnvelopeSteps kEnvelopes = make_envelopes();

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
constexpr uint32_t kFastTone = 128;  // a tone this many cycles or fewer between edges is fast
constexpr int kDcShift = 10;  // about 7 Hz at 44100 Hz

// By fixed volume (0..15), which maps to level 2 x volume + 1 but for 0.
constexpr std::array<int32_t, 16> make_fixed_conductances()
{
    std::array<int32_t, 16> g{};
    for (size_t volume = 1; volume < 16; ++volume)
        g[volume] = kConductance[2 * volume + 1];
    return g;
}
constexpr std::array<int32_t, 16> kFixedConductance = make_fixed_conductances();

// By the channels at the envelope's level, then by its level: its
// conductance summed over the open ones of those channels, by the open set.
using EnvelopeSums = std::array<std::array<std::array<int32_t, 8>, 32>, 8>;
constexpr EnvelopeSums make_envelope_sums()
{
    EnvelopeSums sums{};
    for (size_t channels = 0; channels < 8; ++channels)
        for (size_t level = 0; level < 32; ++level)
            for (size_t open = 0; open < 8; ++open) {
                const size_t both = channels & open;
                sums[channels][level][open] = kConductance[level] * int32_t((both & 1) + (both >> 1 & 1) + (both >> 2));
            }
    return sums;
}
constexpr EnvelopeSums kEnvelopeSums = make_envelope_sums();

// Three conductances summed over each set of channels.
void sum_by_channels(const int32_t* g, int32_t* sums)
{
    sums[0] = 0;
    sums[1] = g[0];
    sums[2] = g[1];
    sums[3] = g[0] + g[1];
    sums[4] = g[2];
    sums[5] = g[0] + g[2];
    sums[6] = g[1] + g[2];
    sums[7] = g[0] + g[1] + g[2];
}

int32_t fixed_conductance(uint8_t volume)
{
    return kFixedConductance[volume];
}

// A period register of 0 counts like 1.
uint32_t period_cycles(uint32_t value, uint32_t cycles_per_count)
{
    return (value ? value : 1) * cycles_per_count;
}

// Events of a generator that ran unseen before `now`: how many were due.
uint64_t due_edges(uint64_t next, uint32_t period, uint64_t now)
{
    if (next >= now)
        return 0;
    const uint64_t late = now - 1 - next;
    return late < period ? 1 : late / period + 1;  // mostly less than a period behind
}

}  // namespace

int Chip::amplitude(int level)
{
    return mix(kConductance[size_t(level & 31)]);
}

int Chip::mixed_amplitude(int level_a, int level_b, int level_c)
{
    return mix(kConductance[size_t(level_a & 31)] + kConductance[size_t(level_b & 31)] +
               kConductance[size_t(level_c & 31)]);
}

bool Chip::Envelope::holding() const
{
    return step >= 32 && (!(shape & 8) || (shape & 1));
}

int Chip::Envelope::level() const
{
    return kEnvelopes[shape][size_t(step)];
}

void Chip::Envelope::restart(uint8_t new_shape)
{
    shape = new_shape & 0x0F;
    step = 0;
}

void Chip::Envelope::advance(uint64_t steps)
{
    if (holding())
        return;
    uint64_t at = uint64_t(step) + steps;
    step = int(at < 96 ? at : 32 + (at - 32) % 64);
}

Chip::Chip(uint32_t master_clock, uint32_t output_rate)
    : clock_(master_clock ? master_clock : kAtariStClock),
      output_rate_(output_rate ? output_rate : 44100),
      noise_runs_(noise_runs())
{
    steps_.set_rates(clock_, output_rate_);
    steps_.set_dc_removal(kDcShift);
    reset();
}

void Chip::reset()
{
    std::fill(std::begin(regs_), std::end(regs_), 0);
    now_ = 0;
    for (int g = 0; g < kGenerators; ++g) {
        period_[g] = g == kNoise ? 16 : 8;
        next_[g] = period_[g];
    }
    tone_bits_ = 0;
    noise_event_ = 0;
    envelope_ = Envelope{};
    output_ = 0;
    tone_outputs_[0] = tone_outputs_[1] = ToneOutputs{};
    period_zero_ = 7;
    refresh_conductances();
    refresh_heard();
    steps_.clear();
}

// A channel is silent at fixed volume 0; its tone and noise are then not run.
// A generator that starts to run is first brought to the present.
int Chip::audible_channels() const
{
    return (regs_[8] ? 1 : 0) | (regs_[9] ? 2 : 0) | (regs_[10] ? 4 : 0);
}

void Chip::refresh_heard()
{
    const int audible = audible_channels();
    const int tones = ~regs_[7] & audible;
    const int noise = ~regs_[7] >> 3 & audible;
    const bool envelope_heard = (regs_[8] | regs_[9] | regs_[10]) & 0x10;
    for (int ch = 0; ch < 3; ++ch)
        set_running(ch, tones >> ch & 1);
    set_running(kNoise, noise != 0);
    if (envelope_heard)
        catch_up(kEnvelope);  // whether it holds by now
    set_running(kEnvelope, envelope_heard && !envelope_.holding());
}

void Chip::set_running(int generator, bool running)
{
    if (running)
        catch_up(generator);
    idle_[generator] = running ? 0 : kNever;
}

Chip::Envelope Chip::envelope_now() const
{
    Envelope envelope = envelope_;
    if (idle_[kEnvelope])
        envelope.advance(due_edges(next_[kEnvelope], period_[kEnvelope], now_));
    return envelope;
}

int Chip::envelope_level() const
{
    return envelope_now().level();
}

void Chip::catch_up(int generator)
{
    if (!idle_[generator])
        return;
    const uint64_t edges = due_edges(next_[generator], period_[generator], now_);
    next_[generator] += edges * period_[generator];
    if (generator < 3)
        tone_bits_ ^= int(edges & 1) << generator;
    else if (generator == kEnvelope)
        envelope_.advance(edges);
    // Unheard noise keeps its timing but not its sequence.
}

// A generator's counter goes on from its last event; one already past the
// new period fires at once.
void Chip::set_period(int generator, uint32_t period)
{
    const uint32_t pending = generator == kNoise ? (noise_run() & kNoiseClocks) - 1u : 0;
    const uint64_t next = next_[generator] - uint64_t(pending) * period_[generator] - period_[generator] + period;
    next_[generator] = (next < now_ ? now_ : next) + uint64_t(pending) * period;
    period_[generator] = period;
}

void Chip::write_register(int reg, uint8_t value)
{
    if (reg < 0 || reg >= kRegisters)
        return;
    const uint8_t masked = value & kRegisterMask[reg];
    // The same value again changes nothing, but for the envelope's restart.
    const uint8_t previous = regs_[reg];
    if (masked == previous && reg != 13)
        return;
    regs_[reg] = masked;
    // Generators not run are brought to the present only when their period
    // changes or they start to run.
    switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5: {
        const int ch = reg / 2;
        const uint32_t value16 = regs_[2 * ch] | uint32_t(regs_[2 * ch + 1]) << 8;
        catch_up(ch);
        set_period(ch, period_cycles(value16, 8));
        period_zero_ = (period_zero_ & ~(1 << ch)) | int(value16 == 0) << ch;
        update_output();
        return;
    }
    case 6:
        catch_up(kNoise);
        set_period(kNoise, period_cycles(regs_[6], 16));
        return;
    case 11: case 12:
        catch_up(kEnvelope);
        set_period(kEnvelope, period_cycles(regs_[11] | uint32_t(regs_[12]) << 8, 8));
        return;
    case 13:
        envelope_.restart(regs_[13]);
        next_[kEnvelope] = now_ + period_[kEnvelope];
        break;
    case 8: case 9: case 10:
        if (!((masked | previous) & 0x10)) {
            set_fixed_volume(reg - 8, (masked != 0) != (previous != 0));
            return;
        }
        break;
    case 7:
        break;
    default:
        return;
    }
    // Volumes, the mixer and the envelope's restart are heard at once.
    refresh_heard();
    refresh_conductances();
    update_output();
}

// A fixed volume that stays fixed (frequent: digidrums and SID voices write
// one thousands of times a second) changes only its own channel's
// conductance, and whether its tone and the noise are heard only when it
// goes to or comes from 0.
void Chip::set_fixed_volume(int ch, bool heard_changes)
{
    if (heard_changes) {
        const int audible = audible_channels();
        set_running(ch, (~regs_[7] & audible) >> ch & 1);
        set_running(kNoise, (~regs_[7] >> 3 & audible) != 0);
    }
    conductances_[ch] = fixed_conductance(regs_[8 + ch]);
    update_output();
}

uint8_t Chip::read_register(int reg) const
{
    return reg >= 0 && reg < kRegisters ? regs_[reg] : 0;
}

int Chip::channel_level(int ch) const
{
    uint8_t volume = regs_[8 + (ch % 3)];
    if (volume & 0x10)
        return envelope_level();
    volume &= 0x0F;
    return volume ? 2 * volume + 1 : 0;
}

void Chip::refresh_conductances()
{
    const int envelope = envelope_.level();  // current: write_register caught up
    for (int ch = 0; ch < 3; ++ch) {
        const uint8_t volume = regs_[8 + ch];
        const int level = (volume & 0x10) ? envelope : (volume ? 2 * volume + 1 : 0);
        conductances_[ch] = kConductance[size_t(level)];
    }
}

inline int Chip::output_value() const
{
    // A channel is heard while its tone and its noise are high or switched off.
    // A switched-off tone whose period register is 0 still gates its channel
    // half the time: digi replays that leave the periods at 0 then sound 6 dB
    // under the full level, as an independent Atari ST emulation plays them.
    const int noise_open = noise_high() ? 7 : (regs_[7] >> 3) & 7;
    const int half = regs_[7] & period_zero_ & noise_open;
    const int open = (tone_bits_ | regs_[7]) & noise_open & ~half;
    const int32_t gated = open_conductance(conductances_, open);
    if (!half)
        return mix(gated);
    return (mix(gated) + mix(gated + open_conductance(conductances_, half))) / 2;
}

inline int32_t Chip::open_conductance(const int32_t* conductances, int channels)
{
    return (conductances[0] & -(channels & 1)) + (conductances[1] & -(channels >> 1 & 1)) +
           (conductances[2] & -(channels >> 2 & 1));
}

// A change of the output now, band-limited: tone edges and register writes.
[[gnu::noinline]] void Chip::update_output()
{
    int value = output_value();
    if (value != output_) {
        steps_.add_step(now_, value - output_);
        output_ = value;
    }
}

// Idle tones wait at "never" and keep their times.
inline Chip::ToneEdges Chip::tone_edges() const
{
    return {{next_[0] | idle_[0], next_[1] | idle_[1], next_[2] | idle_[2]}, {period_[0], period_[1], period_[2]}};
}

inline void Chip::keep_tone_edges(const ToneEdges& tones)
{
    next_[0] = idle_[0] ? next_[0] : tones.due_at[0];
    next_[1] = idle_[1] ? next_[1] : tones.due_at[1];
    next_[2] = idle_[2] ? next_[2] : tones.due_at[2];
}

// Tone edges alone, band-limited: the output takes one of eight values, each
// worked out the first time the tones stand that way, until a register write
// or the noise or the envelope changes them.
[[gnu::always_inline]] inline void Chip::run_tones(uint64_t end, RunWrites& writes)
{
    if (writes.next != writes.end) {
        run_tones_writing(end, writes);
        return;
    }
    ToneEdges tones = tone_edges();
    int bits = tone_bits_;
    int output = output_;
    ToneOutputs& table = tone_outputs();
    int known = table.known;
    for (;;) {
        const uint64_t t = tones.due();
        if (t >= end)
            break;
        bits ^= tones.take(t);
        if (!(known >> bits & 1)) {
            tone_bits_ = bits;
            table.outputs[bits] = output_value();
            known |= 1 << bits;
        }
        if (table.outputs[bits] != output) {
            steps_.add_step(t, table.outputs[bits] - output);
            output = table.outputs[bits];
        }
    }
    keep_tone_edges(tones);
    tone_bits_ = bits;
    output_ = output;
    table.known = known;
}

// The same with fixed volumes written on the way. Each write changes the
// outputs, so each output is worked out from the open channels'
// conductances, which the run's gates pick by the tones.
void Chip::run_tones_writing(uint64_t end, RunWrites& writes)
{
    ToneEdges tones = tone_edges();
    int bits = tone_bits_;
    int output = output_;
    const int mixer = regs_[7];
    const int noise_open = noise_high() ? 7 : (mixer >> 3) & 7;
    const int half = mixer & period_zero_ & noise_open;
    const int gates = noise_open & ~half;
    int32_t g_a = conductances_[0], g_b = conductances_[1], g_c = conductances_[2];
    const auto gated_by = [&](int channels) {
        return (g_a & -(channels & 1)) + (g_b & -(channels >> 1 & 1)) + (g_c & -(channels >> 2 & 1));
    };
    const auto output_at = [&](uint64_t t) {
        const int32_t gated = gated_by((bits | mixer) & gates);
        int value = mix(gated);
        if (half)
            value = (value + mix(gated + gated_by(half))) / 2;
        if (value != output) {
            steps_.add_step(t, value - output);
            output = value;
        }
    };
    const TimedWrite* next = writes.next;
    for (;;) {
        const uint64_t stop = next != writes.end ? std::min(end, writes.start + next->at) : end;
        for (;;) {
            const uint64_t t = tones.due();
            if (t >= stop)
                break;
            bits ^= tones.take(t);
            output_at(t);
        }
        if (stop == end)
            break;
        // A volume written before the tone edges at the same time.
        const int reg = next->reg;
        const int32_t g = write_volume(*next++);
        g_a = reg == 8 ? g : g_a;
        g_b = reg == 9 ? g : g_b;
        g_c = reg == 10 ? g : g_c;
        // A closed channel is not heard: the output stays.
        if ((((bits | mixer) & gates) | half) >> (reg - 8) & 1)
            output_at(stop);
    }
    keep_tone_edges(tones);
    tone_bits_ = bits;
    output_ = output;
    conductances_[0] = g_a;
    conductances_[1] = g_b;
    conductances_[2] = g_c;
    writes.next = next;
}

Chip::ToneOutputs& Chip::tone_outputs()
{
    const int gates = regs_[7] | period_zero_ << 8 | noise_high() << 11;
    const auto now = [&](const ToneOutputs& table) {
        return table.gates == gates && table.conductances[0] == conductances_[0] &&
               table.conductances[1] == conductances_[1] && table.conductances[2] == conductances_[2];
    };
    if (now(tone_outputs_[tone_outputs_now_]))
        return tone_outputs_[tone_outputs_now_];
    tone_outputs_now_ ^= 1;
    ToneOutputs& table = tone_outputs_[tone_outputs_now_];
    if (!now(table))
        table = ToneOutputs{gates, {conductances_[0], conductances_[1], conductances_[2]}, {}, 0};
    return table;
}

// The writes, from the first, that can be made inside a run. Once a channel
// is written a fixed volume, it stays fixed through the others.
Chip::RunWrites Chip::writes_in_run(const TimedWrite* writes, const TimedWrite* end, uint64_t start) const
{
    RunWrites run{writes, writes, start};
    for (; run.end != end; ++run.end) {
        const unsigned ch = unsigned(run.end->reg - 8);
        if (ch > 2 || ((run.end->value | regs_[8 + ch]) & 0x10))
            break;
        run.channels |= 1 << ch;
    }
    // Whether the noise is heard can change unless a channel not written hears it.
    const int noise_channels = ~regs_[7] >> 3 & 7;
    run.noise_heard_changes =
        (noise_channels & run.channels) && !(noise_channels & ~run.channels & audible_channels());
    return run;
}

// A fixed volume's register; returns its channel's new conductance.
inline int32_t Chip::write_volume(const TimedWrite& write)
{
    const uint8_t volume = write.value & 0x0F;
    regs_[write.reg] = volume;
    return fixed_conductance(volume);
}

void Chip::run_writes(const TimedWrite* writes, int count, uint32_t cycles)
{
    const uint64_t start = now_;
    const uint64_t end = start + cycles;
    const TimedWrite* const last = writes + count;
    const auto write = [&](const TimedWrite& w) {
        run_until(start + w.at);
        write_register(w.reg, w.value);
    };
    for (const TimedWrite* next = writes; next != last;) {
        RunWrites run = writes_in_run(next, last, start);
        if (run.end == next) {
            write(*next++);
            continue;
        }
        run_until(run.end != last ? start + run.end->at : end, run);
        // Those at the run's very end are made after it.
        for (; run.next != run.end; ++run.next)
            write(*run.next);
        next = run.end;
    }
    run_until(end);
}

// The tones of `channels` run if switched on in the mixer and in `heard`.
void Chip::run_tones_of(int channels, int heard)
{
    const int tones = ~regs_[7] & heard;
    for (int ch = 0; ch < 3; ++ch)
        if (channels >> ch & 1)
            set_running(ch, tones >> ch & 1);
}

void Chip::run_until(uint64_t end)
{
    RunWrites none;
    run_until(end, none);
}

void Chip::run_until(uint64_t end, RunWrites& writes)
{
    // Register writes happen between runs, or inside them where they change
    // a fixed volume alone, so what is heard stays the same within one but
    // for the tones and the noise of the channels written; the envelope can
    // come to rest. Idle generators wait at "never".
    if (!writes.noise_heard_changes &&
        std::min(next_[kNoise] | idle_[kNoise], next_[kEnvelope] | idle_[kEnvelope]) >= end) {
        // A silent tone runs on unheard, so that its volume can come back
        // within the run.
        if (writes.channels)
            run_tones_of(writes.channels, 7);
        run_tones(end, writes);
        if (writes.channels)
            run_tones_of(writes.channels, audible_channels());
    } else {
        // The times are kept in locals, which the step buffer's writes
        // cannot touch.
        uint64_t due[kGenerators];
        for (int g = 0; g < kGenerators; ++g)
            due[g] = next_[g] | idle_[g];
        if (writes.next != writes.end)
            run_gathered(end, due, writes);
        else
            run_all(end, due);
        for (int g = 0; g < kGenerators; ++g)
            if (!idle_[g])
                next_[g] = due[g];
    }
    if (end > now_)
        now_ = end;
}

// As set_running, inside a run: due holds the times of those run.
[[gnu::always_inline]] inline void Chip::set_heard(int generator, bool heard, uint64_t* due)
{
    if (heard != bool(idle_[generator]))
        return;  // as it was
    if (!heard)
        next_[generator] = due[generator];
    set_running(generator, heard);
    due[generator] = next_[generator] | idle_[generator];
}

// The same for a tone, without branches but for one more than an edge
// behind. idle_ and the masks are all ones or 0.
[[gnu::always_inline]] inline void Chip::set_tone_heard(int ch, bool heard, uint64_t* due)
{
    const uint64_t idle = idle_[ch];
    uint64_t next = (next_[ch] & idle) | (due[ch] & ~idle);
    const uint64_t starts = idle & -uint64_t(heard);
    if ((starts != 0) & (next + period_[ch] < now_)) [[unlikely]] {
        catch_up(ch);
        next = next_[ch];
    } else {
        const uint64_t edge = starts & -uint64_t(next < now_);
        next += period_[ch] & edge;
        tone_bits_ ^= int(edge & 1) << ch;
    }
    next_[ch] = next;
    idle_[ch] = -uint64_t(!heard);
    due[ch] = next | idle_[ch];
}

void Chip::run_all(uint64_t end, uint64_t* due)
{
    FastEvents fast = fast_events();
    for (;;) {
        const uint64_t tone_due = std::min(std::min(due[0], due[1]), due[2]);
        run_fast_events(fast, std::min(tone_due, end), due[kNoise], due[kEnvelope]);
        if (tone_due >= end)
            break;
        now_ = tone_due;
        const int edges = int(due[0] == tone_due) | int(due[1] == tone_due) << 1 | int(due[2] == tone_due) << 2;
        tone_bits_ ^= edges;
#pragma GCC unroll 3
        for (int ch = 0; ch < 3; ++ch)
            due[ch] += period_[ch] & -uint32_t(edges >> ch & 1);
        // Tone edges are band-limited so that high tones do not fold back;
        // noise and the envelope's small steps take the cheap kind. An
        // edge of a tone that the noise closes changes nothing.
        if (edges & fast.noise_open[noise_high()])
            update_run_output(fast);
    }
    const int32_t envelope_conductance = kConductance[fast.levels[envelope_.step]];
#pragma GCC unroll 3
    for (int ch = 0; ch < 3; ++ch)
        conductances_[ch] = fast.conductance(ch, envelope_conductance);
}

// One chunk's events by kind, each list in time order, in cycles from
// `start` (below 2^31). A list's entry k holds the time of its event k
// (kNoEvent past the last) and the state after the events before it.
struct Chip::Chunk {
    static constexpr int kEvents = 256;  // of each kind at most
    static constexpr uint32_t kNoEvent = ~0u;
    struct Edge {
        uint32_t at;
        int32_t tones;  // the tone bits or-ed with the mixer
    };
    struct Noise {
        uint32_t at;
        int32_t gates;  // by the noise output: FastEvents::noise_open, half << 8
    };
    struct EnvelopeStep {
        uint32_t at;
        const int32_t* envelope;  // its conductances, summed by the open set
    };
    struct Step {
        uint32_t at;
        int32_t delta;
    };
    // Writes that start or stop the noise or a fast tone.
    struct NoiseHeard {
        uint32_t at;
        bool heard;
    };
    struct ToneHeard {
        uint32_t at;
        int ch;
        bool heard;
    };
    uint64_t start;
    uint32_t write_at[kEvents + 1];
    int32_t fixed[kEvents + 1][8];  // the fixed-volume channels' conductances, summed by the open set
    Edge edges[2 * kEvents + 1];  // the tone edges, and where a write catches a tone up
    Noise noise[kEvents + 1];
    EnvelopeStep envelope[kEvents + 1];
    NoiseHeard noise_heard[kEvents + 1];
    ToneHeard tone_heard[kEvents + 1];
    int writes;         // entries of write_at
    int noise_toggles;  // entries of noise_heard
    int tone_toggles;   // entries of tone_heard
    // The output's change at each event, bit 31 of `at` set at writes and
    // tone edges, which are band-limited; the others are fast steps.
    Step changes[5 * kEvents];
    Step fast_steps[2 * kEvents + 1];
};

// A slow tone switched on in the mixer, which closes its channel while
// low, followed through one of a chunk's lists.
struct Chip::ClosingTone {
    uint64_t edge;  // the next
    uint32_t period;
    int low;
    // Past the edges before t, without branches on the tone, whose state is
    // as good as random: the lists' events come faster than the edges,
    // mostly.
    void pass(uint64_t t)
    {
        const uint64_t passed = -uint64_t(edge < t);
        edge += period & passed;
        low ^= int(passed & 1);
        while (edge < t) [[unlikely]] {
            edge += period;
            low ^= 1;
        }
    }
    // 1 if closed from after the edges at t up to after those at next.
    int closed_between(uint64_t t, uint64_t next)
    {
        pass(t + 1);
        return low & int(edge > next);
    }
};

// Those of all three channels.
struct Chip::ClosingTones {
    int tones;
    ClosingTone tone[3];
    ClosingTones(const Chip& chip, int slow, const uint64_t* due) : tones(slow & ~chip.regs_[7] & 7)
    {
        for (int ch = 0; ch < 3; ++ch)
            tone[ch] = {due[ch], chip.period_[ch], ~chip.tone_bits_ >> ch & 1};
    }
    // 1 if ch's tone closes it, with no edge from since up to t, writes
    // coming before the edges at their time.
    int closed_since(int ch, uint64_t since, uint64_t t)
    {
        if (!(tones >> ch & 1))
            return 0;
        ClosingTone& closing = tone[ch];
        closing.pass(t);
        return closing.low & int(closing.edge - closing.period < since);
    }
    // The channel whose tone alone closes all of `channels`, or -1.
    int alone(int channels) const
    {
        return (channels & tones) && !(channels & (channels - 1)) ? __builtin_ctz(unsigned(channels)) : -1;
    }
};

// Silent tones of the written channels run through, as their edges change
// nothing and their parity is exact either way; but for fast tones, whose
// edges would outnumber the writes that stop and start them.
void Chip::run_gathered(uint64_t end, uint64_t* due, RunWrites& writes)
{
    int slow = 0;
    for (int ch = 0; ch < 3; ++ch)
        slow |= int(period_[ch] > kFastTone) << ch;
    const auto run_written_tones = [&](int heard) {
        for (int ch = 0; ch < 3; ++ch)
            next_[ch] = idle_[ch] ? next_[ch] : due[ch];
        run_tones_of(writes.channels, heard);
        for (int ch = 0; ch < 3; ++ch)
            due[ch] = next_[ch] | idle_[ch];
    };
    run_written_tones(audible_channels() | slow);
    const uint64_t span = chunk_span(writes.noise_heard_changes, writes.channels & ~regs_[7]);
    Chunk chunk;
    FastEvents fast = fast_events();  // but for the fixed conductances, the same through the run
    for (uint64_t start = now_; start < end;) {
        uint64_t stop = std::min(end, start + span);
        const TimedWrite* const next = writes.next;
        const int most = int(std::min<ptrdiff_t>(writes.end - next, Chunk::kEvents));
        chunk.start = start;
        const ClosingTones closing(*this, slow, due);
        const int count = gather_writes(chunk, next, most, stop, writes, fast, closing);
        // Writes at the new stop may stay in: the band-limited steps at one
        // time add up the same in any order, and come before the others.
        if (count == Chunk::kEvents && next + count != writes.end && writes.start + next[count].at < stop)
            stop = writes.start + next[count].at;
        writes.next += count;
        const int edges = gather_tone_edges(chunk, stop, due);
        const int noise = gather_noise_events(chunk, stop, due, fast, closing);
        const int envelope = gather_envelope_steps(chunk, stop, due, fast, closing);
        add_chunk_steps(chunk, chunk.writes + edges + noise + envelope, fast.any_half);
        for (int ch = 0; ch < 3; ++ch)
            fast.fixed[ch] = fast.from_envelope[ch] ? 0 : chunk.fixed[chunk.writes][1 << ch];
        now_ = start = stop;
    }
    const int32_t envelope_conductance = kConductance[fast.levels[envelope_.step]];
    for (int ch = 0; ch < 3; ++ch)
        conductances_[ch] = fast.conductance(ch, envelope_conductance);
    run_written_tones(audible_channels());
}

// A chunk this long holds at most kEvents events of each kind but writes:
// each generator has at most one event more than the chunk's length in its
// periods.
uint64_t Chip::chunk_span(bool noise_may_start, int tones_may_start) const
{
    constexpr int kRateBits = 20;  // events a cycle, in 1/2^20; periods are at least 8 cycles
    const auto rate = [&](int generator, bool may_start) {
        const uint32_t period = period_[generator];
        return idle_[generator] && !may_start ? 0 : ((uint32_t(1) << kRateBits) + period - 1) / period;
    };
    const uint32_t tones = rate(0, tones_may_start & 1) + rate(1, tones_may_start & 2) + rate(2, tones_may_start & 4);
    const uint32_t most = std::max({tones, rate(kNoise, noise_may_start), rate(kEnvelope, false)});
    const uint32_t longest = uint32_t(1) << 30;  // times in a chunk, writes at its end too, stay below 2^31
    return most ? std::min(longest, (uint32_t(Chunk::kEvents - 3) << kRateBits) / most) : longest;
}

// Up to `most` writes before stop and the fixed conductances before each;
// returns how many. A write to a channel that its tone keeps closed since
// the last write kept is made then instead, unheard either way;
// chunk.writes counts those kept.
int Chip::gather_writes(Chunk& chunk, const TimedWrite* writes, int most, uint64_t stop, const RunWrites& run,
                        const FastEvents& fast, ClosingTones closing)
{
    const uint32_t skipped = uint32_t(chunk.start - run.start);  // of the run, before the chunk
    const uint32_t stop_at = uint32_t(stop - run.start);
    const int stopped = ~closing.tones & ~regs_[7] & 7;  // the fast tones, which the writes start and stop
    chunk.noise_toggles = 0;
    chunk.tone_toggles = 0;
    if (run.noise_heard_changes)
        gather_noise_heard(chunk, writes, most, stop_at, skipped);
    if (stopped)
        gather_tone_heard(chunk, writes, most, stop_at, skipped, stopped);
    uint64_t kept_at = chunk.start;
    int kept = 0;
    int32_t g[3] = {fast.fixed[0], fast.fixed[1], fast.fixed[2]};
    int count = 0;
    for (; count < most && writes[count].at < stop_at; ++count) {
        const TimedWrite& write = writes[count];
        const int ch = write.reg - 8;
        const uint32_t at = write.at - skipped;
        chunk.write_at[kept] = at;
        sum_by_channels(g, chunk.fixed[kept]);
        g[ch] = write_volume(write);
        const uint64_t t = chunk.start + at;
        const int unheard = closing.closed_since(ch, kept_at, t);
        kept += 1 - unheard;
        const uint64_t keeps = uint64_t(unheard) - 1;
        kept_at = (kept_at & ~keeps) | (t & keeps);
    }
    chunk.write_at[kept] = Chunk::kNoEvent;
    sum_by_channels(g, chunk.fixed[kept]);
    chunk.writes = kept;
    return count;
}

// Of the same writes, those that start or stop the noise, as set_heard.
void Chip::gather_noise_heard(Chunk& chunk, const TimedWrite* writes, int most, uint32_t stop_at, uint32_t skipped)
{
    const int noise_channels = ~regs_[7] >> 3 & 7;
    int noise_audible = noise_channels & audible_channels();
    int heard = !idle_[kNoise];
    int toggles = 0;
    for (int k = 0; k < most && writes[k].at < stop_at; ++k) {
        const int ch = writes[k].reg - 8;
        const int audible = int((writes[k].value & 0x0F) != 0) << ch;
        noise_audible = (noise_audible & ~(1 << ch)) | (audible & noise_channels);
        const int now_heard = noise_audible != 0;
        chunk.noise_heard[toggles] = {writes[k].at - skipped, bool(now_heard)};
        toggles += now_heard ^ heard;
        heard = now_heard;
    }
    chunk.noise_toggles = toggles;
}

// Of the same writes, those that start or stop one of the tones `stopped`,
// as set_tone_heard.
void Chip::gather_tone_heard(Chunk& chunk, const TimedWrite* writes, int most, uint32_t stop_at, uint32_t skipped,
                             int stopped)
{
    int tones = int(!idle_[0]) | int(!idle_[1]) << 1 | int(!idle_[2]) << 2;
    int toggles = 0;
    for (int k = 0; k < most && writes[k].at < stop_at; ++k) {
        const int ch = writes[k].reg - 8;
        const int audible = int((writes[k].value & 0x0F) != 0) << ch;
        chunk.tone_heard[toggles] = {writes[k].at - skipped, ch, audible != 0};
        toggles += ((tones ^ audible) & stopped) >> ch & 1;
        tones = (tones & ~(1 << ch)) | audible;
    }
    chunk.tone_toggles = toggles;
}

// The tone edges before stop, with the fast tones stopped and started on
// the way; returns how many entries.
int Chip::gather_tone_edges(Chunk& chunk, uint64_t stop, uint64_t* due)
{
    const int mixer = regs_[7];
    const uint64_t start = chunk.start;
    ToneEdges tones = {{due[0], due[1], due[2]}, {period_[0], period_[1], period_[2]}};
    int bits = tone_bits_;
    Chunk::Edge* const out = chunk.edges;
    int count = 0;
    for (int toggle = 0;; ++toggle) {
        const bool last = toggle == chunk.tone_toggles;
        const uint64_t limit = last ? stop : start + chunk.tone_heard[toggle].at;
        for (;;) {
            out[count].tones = bits | mixer;
            const uint64_t t = tones.due();
            if (t >= limit)
                break;
            bits ^= tones.take(t);
            out[count++].at = uint32_t(t - start);
        }
        if (last)
            break;
        // A write before the edges at its time.
        const Chunk::ToneHeard& change = chunk.tone_heard[toggle];
        std::copy(tones.due_at, tones.due_at + 3, due);
        tone_bits_ = bits;
        now_ = limit;
        set_tone_heard(change.ch, change.heard, due);
        tones.due_at[change.ch] = due[change.ch];
        // A tone caught up may have flipped: an entry at the write's time,
        // without an edge, keeps the bits of the events before it.
        out[count].at = uint32_t(limit - start);
        count += bits != tone_bits_;
        bits = tone_bits_;
    }
    out[count].at = Chunk::kNoEvent;
    std::copy(tones.due_at, tones.due_at + 3, due);
    tone_bits_ = bits;
    return count;
}

// The noise's events before stop, as pass_fast_events steps through them,
// with the noise started and stopped on the way; returns how many entries.
// An event that the tones keep unheard up to the next is made then instead.
int Chip::gather_noise_events(Chunk& chunk, uint64_t stop, uint64_t* due, const FastEvents& fast,
                              ClosingTones closing)
{
    const uint32_t period = period_[kNoise];
    const uint8_t* const runs = noise_runs_;
    const uint64_t start = chunk.start;
    const int32_t gates[2] = {fast.noise_open[0] | fast.half[0] << 8, fast.noise_open[1] | fast.half[1] << 8};
    const int channels = ~regs_[7] >> 3 & 7;
    const int alone = closing.alone(channels);
    ClosingTone tone = closing.tone[std::max(alone, 0)];
    uint32_t event = noise_event_;
    uint64_t noise_due = due[kNoise];
    Chunk::Noise* const out = chunk.noise;
    int count = 0;
    out[0].gates = gates[noise_high()];
    const int toggles = chunk.noise_toggles;
    for (int toggle = 0;; ++toggle) {
        const uint64_t limit = toggle < toggles ? start + chunk.noise_heard[toggle].at : stop;
        while (noise_due < limit) {
            event = event + 1 == kNoiseEvents ? 0 : event + 1;
            const uint32_t run = runs[event];
            const uint64_t t = noise_due;
            out[count].at = uint32_t(t - start);
            out[count + 1].gates = gates[(run & kNoiseOutput) != 0];
            noise_due += period * (run & kNoiseClocks);
            count += 1 - (alone >= 0 && noise_due < limit ? tone.closed_between(t, noise_due) : 0);
        }
        if (toggle == toggles)
            break;
        // A write before the events at its time.
        due[kNoise] = noise_due;
        now_ = limit;
        set_heard(kNoise, chunk.noise_heard[toggle].heard, due);
        noise_due = due[kNoise];
    }
    out[count].at = Chunk::kNoEvent;
    due[kNoise] = noise_due;
    noise_event_ = event;
    return count;
}

// The envelope's steps before stop, as pass_fast_events takes them; returns
// how many entries. A step that the tones keep unheard up to the next is
// made then instead.
int Chip::gather_envelope_steps(Chunk& chunk, uint64_t stop, uint64_t* due, const FastEvents& fast,
                                ClosingTones closing)
{
    const uint32_t period = period_[kEnvelope];
    const uint64_t start = chunk.start;
    const uint8_t* const levels = fast.levels;
    const auto& sums = kEnvelopeSums[size_t(fast.envelope_channels)];
    const int channels = fast.envelope_channels;
    const int alone = closing.alone(channels);
    ClosingTone tone = closing.tone[std::max(alone, 0)];
    int step = envelope_.step;
    uint64_t envelope_due = due[kEnvelope];
    Chunk::EnvelopeStep* const out = chunk.envelope;
    int count = 0;
    out[0].envelope = sums[levels[step]].data();
    while (envelope_due < stop) {
        step = step == 95 ? 32 : step + 1;
        const uint64_t t = envelope_due;
        out[count].at = uint32_t(t - start);
        out[count + 1].envelope = sums[levels[step]].data();
        envelope_due += period;
        if (step >= 32 && fast.holds)
            rest_envelope(envelope_due);
        count += 1 - (alone >= 0 ? tone.closed_between(t, envelope_due) : 0);
    }
    out[count].at = Chunk::kNoEvent;
    due[kEnvelope] = envelope_due;
    envelope_.step = step;
    return count;
}

// The four lists merged, at one time writes and tone edges (band-limited
// both, their steps add up the same in either order) before the noise and
// the envelope, as writes between runs come before them. The output after
// each event, and its change, kept by kind where it is not 0.
void Chip::add_chunk_steps(Chunk& chunk, int events, bool any_half)
{
    int write = 0;
    const Chunk::Edge* edge = chunk.edges;
    const Chunk::Noise* noise = chunk.noise;
    const Chunk::EnvelopeStep* envelope = chunk.envelope;
    Chunk::Step* const changes = chunk.changes;
    int output = output_;
    const auto merge = [&](auto half) {
        for (int left = events; left > 0; --left) {
            const uint32_t write_at = chunk.write_at[write], edge_at = edge->at;
            const uint32_t noise_at = noise->at, envelope_at = envelope->at;
            const bool write_first = write_at <= edge_at, noise_first = noise_at <= envelope_at;
            const uint32_t band_at = std::min(write_at, edge_at), fast_at = std::min(noise_at, envelope_at);
            const bool band = band_at <= fast_at;
            const uint32_t t = std::min(band_at, fast_at);
            write += band & write_first;
            edge += band & !write_first;
            noise += !band & noise_first;
            envelope += !band & !noise_first;
            const int gates = noise->gates;
            const int open = edge->tones & gates & 7;
            const int32_t gated = chunk.fixed[write][open] + envelope->envelope[open];
            int value = mix(gated);
            if (half) {
                const int halves = gates >> 8;
                value = (value + mix(gated + chunk.fixed[write][halves] + envelope->envelope[halves])) / 2;
            }
            // Stored in order: a store whose address waits for the output
            // holds up the loads after it.
            changes[events - left] = {t | uint32_t(band) << 31, value - output};
            output = value;
        }
    };
    if (any_half)
        merge(std::true_type{});
    else
        merge(std::false_type{});
    output_ = output;
    // Those not 0 by kind, the band-limited ones in place.
    Chunk::Step* band_step = changes;
    Chunk::Step* fast_step = chunk.fast_steps;
    for (int k = 0; k < events; ++k) {
        const Chunk::Step change = changes[k];
        const bool band = change.at >> 31;
        const Chunk::Step step = {change.at & ~(uint32_t(1) << 31), change.delta};
        *band_step = step;
        *fast_step = step;
        band_step += band & (step.delta != 0);
        fast_step += !band & (step.delta != 0);
    }
    for (const Chunk::Step* step = changes; step != band_step; ++step)
        steps_.add_step(chunk.start + step->at, step->delta);
    for (const Chunk::Step* step = chunk.fast_steps; step != fast_step; ++step)
        steps_.add_fast_step(chunk.start + step->at, step->delta);
}

Chip::FastEvents Chip::fast_events() const
{
    FastEvents fast;
    const int mixer = regs_[7];
    const int noise_closed_open = (mixer >> 3) & 7;
    fast.half[1] = mixer & period_zero_ & 7;
    fast.half[0] = fast.half[1] & noise_closed_open;
    fast.noise_open[1] = 7 & ~fast.half[1];
    fast.noise_open[0] = noise_closed_open & ~fast.half[0];
    fast.any_half = fast.half[1] != 0;
    fast.envelope_channels = (regs_[8] >> 4 & 1) | (regs_[9] >> 3 & 2) | (regs_[10] >> 2 & 4);
    // The output follows the noise if its two outputs open other channels,
    // else the envelope if a channel at its level is open (either noise
    // output then opens the same). If it follows neither, the two only go on.
    const int by_tones = (fast.noise_open[1] ^ fast.noise_open[0]) | (fast.noise_open[1] & fast.envelope_channels);
    const int always = (fast.half[1] ^ fast.half[0]) | (fast.half[1] & fast.envelope_channels);
    fast.heard_by_tones = by_tones | (always ? 8 : 0);
    for (int ch = 0; ch < 3; ++ch) {
        fast.from_envelope[ch] = -(fast.envelope_channels >> ch & 1);
        fast.fixed[ch] = conductances_[ch] & ~fast.from_envelope[ch];
    }
    fast.levels = kEnvelopes[envelope_.shape].data();
    fast.holds = !(envelope_.shape & 8) || (envelope_.shape & 1);
    return fast;
}

// output_value inside run_all, from the run's fixed conductances and masks.
[[gnu::always_inline]] inline void Chip::update_run_output(const FastEvents& fast)
{
    const int32_t envelope_conductance = kConductance[fast.levels[envelope_.step]];
    const int32_t g[3] = {fast.conductance(0, envelope_conductance), fast.conductance(1, envelope_conductance),
                          fast.conductance(2, envelope_conductance)};
    const int tone_open = (tone_bits_ | regs_[7]) & 7;
    const int high = noise_high();
    const int32_t gated = open_conductance(g, tone_open & fast.noise_open[high]);
    int value = mix(gated);
    if (fast.any_half)
        value = (value + mix(gated + open_conductance(g, fast.half[high]))) / 2;
    if (value != output_) {
        steps_.add_step(now_, value - output_);
        output_ = value;
    }
}

// A shape that holds is not run once its first cycle is over.
inline void Chip::rest_envelope(uint64_t& envelope_due)
{
    next_[kEnvelope] = envelope_due;
    idle_[kEnvelope] = kNever;
    envelope_due = kNever;
}

// The noise's and the envelope's events before `end`, while the tones stand
// still. Inlined into the loop over tone edges, which calls it for each.
[[gnu::always_inline]] inline void Chip::run_fast_events(const FastEvents& fast, uint64_t end, uint64_t& noise_due,
                                                          uint64_t& envelope_due)
{
    if (std::min(noise_due, envelope_due) >= end)
        return;
    const int tone_open = (tone_bits_ | regs_[7]) & 7;
    if ((tone_open | 8) & fast.heard_by_tones)
        run_heard_fast_events(fast, end, tone_open & fast.noise_open[1], tone_open & fast.noise_open[0], noise_due,
                              envelope_due);
    else
        pass_fast_events(fast.holds, end, noise_due, envelope_due);
}

// Which of the two comes next is as good as random, so each event takes the
// same path, without branches on its kind.
[[gnu::always_inline]] inline void Chip::run_heard_fast_events(const FastEvents& fast, uint64_t end, int open_high,
                                                                int open_low, uint64_t& noise_due,
                                                                uint64_t& envelope_due)
{
    const uint32_t noise_period = period_[kNoise];
    const uint32_t envelope_period = period_[kEnvelope];
    const uint8_t* runs = noise_runs_;
    uint32_t event = noise_event_;
    uint32_t run = runs[event];
    int step = envelope_.step;
    int output = output_;
    for (;;) {
        const uint64_t t = std::min(noise_due, envelope_due);
        if (t >= end)
            break;
        const uint32_t noise_fires = -uint32_t(noise_due == t);
        event -= noise_fires;  // one entry on when it fires (all ones)
        event = event == kNoiseEvents ? 0 : event;
        run = runs[event];
        noise_due += noise_period * (run & kNoiseClocks & noise_fires);
        const int envelope_fires = envelope_due == t;
        step += envelope_fires;
        step = step == 96 ? 32 : step;
        envelope_due += envelope_period & -uint32_t(envelope_fires);
        if (envelope_fires & (step >= 32) & fast.holds)
            rest_envelope(envelope_due);
        const int32_t envelope_conductance = kConductance[fast.levels[step]];
        const int32_t g[3] = {fast.conductance(0, envelope_conductance), fast.conductance(1, envelope_conductance),
                              fast.conductance(2, envelope_conductance)};
        const bool high = run & kNoiseOutput;
        const int32_t gated = open_conductance(g, high ? open_high : open_low);
        int value = mix(gated);
        if (fast.any_half)
            value = (value + mix(gated + open_conductance(g, fast.half[high]))) / 2;
        steps_.add_fast_step(t, value - output);
        output = value;
    }
    noise_event_ = event;
    envelope_.step = step;
    output_ = output;
}

// Each generator apart, as the output stays.
[[gnu::always_inline]] inline void Chip::pass_fast_events(bool holds, uint64_t end, uint64_t& noise_due,
                                                           uint64_t& envelope_due)
{
    uint32_t event = noise_event_;
    while (noise_due < end) {
        event = event + 1 == kNoiseEvents ? 0 : event + 1;
        noise_due += period_[kNoise] * (noise_runs_[event] & kNoiseClocks);
    }
    noise_event_ = event;
    int step = envelope_.step;
    while (envelope_due < end) {
        step = step == 95 ? 32 : step + 1;
        envelope_due += period_[kEnvelope];
        if (step >= 32 && holds)
            rest_envelope(envelope_due);
    }
    envelope_.step = step;
}

void Chip::run(uint32_t cycles)
{
    run_until(now_ + cycles);
}

int Chip::samples_ready() const
{
    return steps_.samples_before(now_);
}

int Chip::read_samples(int16_t* out, int max)
{
    int count = std::min(max, samples_ready());
    if (count <= 0)
        return 0;
    steps_.read(out, count);
    return count;
}

void Chip::render(int16_t* out, int count)
{
    if (count <= 0)
        return;
    if (samples_ready() < count)
        run_until(steps_.time_for(count));
    read_samples(out, count);
}

}  // namespace ym2149
