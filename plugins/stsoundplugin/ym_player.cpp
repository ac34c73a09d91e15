#include "plugins/stsoundplugin/ym_player.h"

#include <algorithm>
#include <utility>

namespace ymfile {

namespace {

constexpr uint32_t kMfpClock = 2457600;
constexpr uint32_t kNoEnd = UINT32_MAX;  // the steps of an effect that runs on
constexpr int kPredivisors[8] = {0, 4, 10, 16, 50, 64, 100, 200};
constexpr uint8_t kNoEnvelopeWrite = 0xFF;
// One period of a sine from silence to full and back, on a 0..255 scale.
constexpr int kSine[8] = {0, 37, 128, 218, 255, 218, 128, 37};

}  // namespace

Player::Player(Song song, uint32_t output_rate)
    : song_(std::move(song)), output_rate_(output_rate), chip_(song_.clock, output_rate)
{
    if (song_.is_digi())
        digi_ = std::make_unique<DigiPlayer>(song_, output_rate);
    seek(0);
}

void Player::set_loop(bool loop)
{
    loop_ = loop;
    if (digi_)
        digi_->set_loop(loop);
}

uint32_t Player::length_ms() const
{
    if (digi_)
        return digi_->length_ms();
    uint64_t ms = uint64_t(song_.frame_count) * 1000 / song_.frame_rate;
    return uint32_t(std::min<uint64_t>(ms, INT32_MAX));
}

uint32_t Player::position_ms() const
{
    uint64_t ms = (position_ * 1000 + output_rate_ / 2) / output_rate_;
    return uint32_t(std::min<uint64_t>(ms, INT32_MAX));
}

void Player::seek(uint32_t ms)
{
    if (digi_) {
        if (ms >= length_ms())
            ms = 0;
        uint32_t start = digi_->seek(ms);
        ended_ = false;
        // Play the rest of a tracker line up to ms unheard.
        skip((uint64_t(ms) - start) * output_rate_ / 1000);
        position_ = uint64_t(ms) * output_rate_ / 1000;
        return;
    }
    uint64_t frame = uint64_t(ms) * song_.frame_rate / 1000;
    if (frame >= song_.frame_count) {
        frame = 0;
        ms = 0;
    }
    frame_ = uint32_t(frame);
    ended_ = false;
    cycle_rest_ = 0;
    last_shape_ = 0;
    std::fill(std::begin(written_), std::end(written_), 0);
    for (Slot& slot : slots_)
        slot = Slot{};
    chip_.reset();
    // Play from the frame that holds ms, dropping what comes before ms in it.
    uint64_t target = uint64_t(ms) * output_rate_ / 1000;
    uint64_t frame_start = frame * output_rate_ / song_.frame_rate;
    skip(target - frame_start);
    position_ = target;
}

void Player::skip(uint64_t samples)
{
    int16_t scratch[256];
    while (samples > 0) {
        int n = int(std::min<uint64_t>(samples, 256));
        compute(scratch, n);
        samples -= uint64_t(n);
    }
}

bool Player::compute(int16_t* out, int count)
{
    if (count <= 0)
        return !ended_;
    if (digi_) {
        ended_ = !digi_->compute(out, count);
        position_ += uint64_t(count);
        return !ended_;
    }
    while (chip_.samples_ready() < count)
        play_frame();
    chip_.read_samples(out, count);
    position_ += uint64_t(count);
    return !ended_;
}

uint32_t Player::next_frame_cycles()
{
    uint32_t cycles = song_.clock / song_.frame_rate;
    cycle_rest_ += song_.clock % song_.frame_rate;
    if (cycle_rest_ >= song_.frame_rate) {
        cycle_rest_ -= song_.frame_rate;
        ++cycles;
    }
    return cycles;
}

void Player::play_frame()
{
    if (frame_ >= song_.frame_count && loop_ && song_.frame_count > 0)
        frame_ = song_.loop_frame;
    if (frame_ >= song_.frame_count) {
        if (!ended_) {
            ended_ = true;
            for (Slot& slot : slots_)
                slot = Slot{};
            for (int reg = 8; reg <= 10; ++reg) {
                chip_.write_register(reg, 0);
                written_[reg] = 0;
            }
        }
        run_frame(next_frame_cycles());
        return;
    }
    const uint8_t* regs = song_.frame(frame_++);
    write_frame(regs);
    if (song_.has_effects())
        decode_effects(regs);
    for (const Slot& slot : slots_)
        if (slot.effect != Effect::None && slot.effect != Effect::SyncBuzzer)
            write(0, slot.reg, slot.values[slot.step]);
    run_frame(next_frame_cycles());
}

void Player::write_frame(const uint8_t* regs)
{
    for (int reg = 0; reg <= 12; ++reg)
        chip_.write_register(reg, regs[reg]);
    for (int reg = 8; reg <= 10; ++reg)
        written_[reg] = regs[reg] & 0x1F;
    if (regs[13] != kNoEnvelopeWrite) {
        last_shape_ = regs[13] & 0x0F;
        chip_.write_register(13, last_shape_);
    }
}

// YM4 and YM5 have a SID voice in the first slot and a digidrum in the
// second; YM6 names the effect of each slot in the two bits above its voice.
void Player::decode_effects(const uint8_t* regs)
{
    const uint8_t codes[2] = {uint8_t(regs[1] >> 4), uint8_t(regs[3] >> 4)};
    const int predivisors[2] = {regs[6] >> 5, regs[8] >> 5};
    const int counts[2] = {regs[14], regs[15]};
    for (int s = 0; s < 2; ++s) {
        int voice = (codes[s] & 3) - 1;
        Effect effect = Effect::None;
        if (voice >= 0) {
            if (song_.format == Format::Ym6) {
                const Effect kinds[4] = {Effect::Sid, Effect::Drum, Effect::SinusSid, Effect::SyncBuzzer};
                effect = kinds[codes[s] >> 2];
            } else {
                effect = s == 0 ? Effect::Sid : Effect::Drum;
            }
        }
        uint8_t value = 0;
        if (effect == Effect::Drum)
            value = regs[8 + voice] & 0x1F;
        else if (effect == Effect::SyncBuzzer)
            value = last_shape_;
        else if (effect != Effect::None)
            value = regs[8 + voice] & 0x0F;
        set_slot(slots_[s], effect, voice, codes[s], value, predivisors[s], counts[s]);
    }
}

void Player::set_slot(Slot& slot, Effect effect, int voice, uint8_t code, uint8_t value, int predivisor,
                      int count)
{
    // The MFP counts a data register of 0 as 256; predivisor 0 stops the timer.
    uint64_t period = uint64_t(kPredivisors[predivisor]) * uint64_t(count ? count : 256) * song_.clock;
    if (effect == Effect::Drum && (value >= song_.drums.size() || song_.drums[value].empty()))
        effect = Effect::None;
    if (effect == Effect::None || period == 0) {
        // A digidrum plays to its end once started; the other effects last
        // as long as their frames name them.
        if (slot.effect != Effect::Drum)
            slot.effect = Effect::None;
        slot.code = 0;
        return;
    }
    bool restart = slot.effect != effect || slot.voice != voice ||
                   (effect == Effect::Drum && (slot.code != code || slot.value != value));
    slot.effect = effect;
    slot.voice = voice;
    slot.code = code;
    slot.value = value;
    slot.period = period / kMfpClock << 32 | period % kMfpClock;
    if (restart) {
        slot.next = slot.period;
        slot.step = 0;
    }
    set_values(slot);
}

void Player::set_values(Slot& slot)
{
    slot.reg = 8 + slot.voice;
    slot.values = slot.levels;
    slot.steps = kNoEnd;
    switch (slot.effect) {
    case Effect::Sid:
        slot.levels[0] = slot.value;
        slot.levels[1] = 0;
        slot.mask = 1;
        break;
    case Effect::SinusSid:
        for (int i = 0; i < 8; ++i) {
            int level = kSine[i] * ym2149::Chip::amplitude(2 * slot.value + 1) / ym2149::Chip::amplitude(31);
            slot.levels[i] = slot.value ? volume_for_level(level) : 0;
        }
        slot.mask = 7;
        break;
    case Effect::Drum:
        slot.values = song_.drums[slot.value].data();
        slot.steps = uint32_t(song_.drums[slot.value].size());
        slot.mask = ~0u;
        break;
    case Effect::SyncBuzzer:
        slot.reg = 13;
        slot.levels[0] = slot.value;
        slot.mask = 0;
        break;
    case Effect::None:
        break;
    }
}

namespace {

// Whether a write goes to the chip: a volume written again changes nothing,
// an envelope shape written again restarts the envelope.
[[gnu::always_inline]] inline int kept(int reg, uint8_t value, uint8_t last)
{
    return (value != last) | (reg == 13);
}

// A timer's time `period` later.
[[gnu::always_inline]] inline uint64_t later(uint64_t time, uint64_t period)
{
    time += period;
    return uint32_t(time) >= kMfpClock ? time + (uint64_t(1) << 32) - kMfpClock : time;
}

// The ticks from `next` on, `period` apart, before `end` (past next).
uint32_t ticks_before(uint64_t next, uint64_t end, uint64_t period)
{
    const auto linear = [](uint64_t time) { return (time >> 32) * kMfpClock + uint32_t(time); };
    const uint64_t apart = linear(period);
    return uint32_t((linear(end) - linear(next) + apart - 1) / apart);
}

}  // namespace

// The ticks of a slot that ticks alone up to `cycles` into the frame, as
// many at a time as the frame, the drum and the buffer leave room for.
template <bool kDrum>
void Player::run_alone(Slot& slot, uint32_t cycles)
{
    const uint8_t* const values = slot.values;
    const uint32_t mask = slot.mask;
    const uint8_t reg = uint8_t(slot.reg);
    const uint64_t period = slot.period;
    const uint64_t end = uint64_t(cycles) << 32;
    uint64_t next = slot.next;
    uint32_t step = slot.step;
    uint8_t last = written_[reg];
    while (next < end) {
        if (write_count_ == int(writes_.size()))
            run_writes(uint32_t(next >> 32));
        uint32_t ticks = std::min(ticks_before(next, end, period), uint32_t(int(writes_.size()) - write_count_));
        if (kDrum) {
            ticks = std::min(ticks, slot.steps - 1 - step);
            if (ticks == 0) {
                slot.effect = Effect::None;
                break;
            }
        }
        ym2149::TimedWrite* out = writes_.data() + write_count_;
        const uint32_t done = frame_done_;
        for (; ticks > 0; --ticks) {
            step = kDrum ? step + 1 : (step + 1) & mask;
            const uint8_t value = values[step];
            *out = {uint32_t(next >> 32) - done, reg, value};
            out += kept(reg, value, last);
            last = value;
            next = later(next, period);
        }
        write_count_ = int(out - writes_.data());
    }
    written_[reg] = last;
    slot.next = next;
    slot.step = step;
}

// Both slots' ticks in their order, the first slot's first at equal times,
// up to `cycles` into the frame or until a drum ends.
void Player::run_both(uint32_t cycles)
{
    const uint64_t end = uint64_t(cycles) << 32;
    int count = write_count_;
    uint32_t done = frame_done_;
    // The times and steps stay in registers, out of the slots.
    const auto tick = [&](Slot& slot, uint64_t& next, uint32_t& step) {
        if (next >= end)
            return false;
        const uint32_t now = (step + 1) & slot.mask;
        if (now >= slot.steps) {
            slot.effect = Effect::None;
            return false;
        }
        step = now;
        const uint32_t at = uint32_t(next >> 32);
        if (count == int(writes_.size())) {
            write_count_ = count;
            run_writes(at);
            count = 0;
            done = at;
        }
        next = later(next, slot.period);
        const uint8_t value = slot.values[step];
        uint8_t& last = written_[slot.reg];
        writes_[size_t(count)] = {at - done, uint8_t(slot.reg), value};
        count += kept(slot.reg, value, last);
        last = value;
        return true;
    };
    Slot& first = slots_[0];
    Slot& second = slots_[1];
    uint64_t next[2] = {first.next, second.next};
    uint32_t step[2] = {first.step, second.step};
    for (;;) {
        if (next[1] < next[0] ? !tick(second, next[1], step[1]) : !tick(first, next[0], step[0]))
            break;
    }
    write_count_ = count;
    first.next = next[0];
    first.step = step[0];
    second.next = next[1];
    second.step = step[1];
}

void Player::write(uint32_t at, int reg, uint8_t value)
{
    if (write_count_ == int(writes_.size()))
        run_writes(at);
    writes_[size_t(write_count_)] = {at - frame_done_, uint8_t(reg), value};
    write_count_ += kept(reg, value, written_[reg]);
    written_[reg] = value;
}

// Runs the chip to `until` cycles into the frame, making the writes so far.
void Player::run_writes(uint32_t until)
{
    chip_.run_writes(writes_.data(), write_count_, until - frame_done_);
    write_count_ = 0;
    frame_done_ = until;
}

void Player::run_frame(uint32_t cycles)
{
    if (slots_[0].effect != Effect::None && slots_[1].effect != Effect::None)
        run_both(cycles);
    for (Slot& slot : slots_) {
        if (slot.effect == Effect::Drum)
            run_alone<true>(slot, cycles);
        else if (slot.effect != Effect::None)
            run_alone<false>(slot, cycles);
    }
    run_writes(cycles);
    frame_done_ = 0;
    for (Slot& slot : slots_)
        if (slot.effect != Effect::None)
            slot.next -= uint64_t(cycles) << 32;
}

}  // namespace ymfile
