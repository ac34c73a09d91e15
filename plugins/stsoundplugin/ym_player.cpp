#include "plugins/stsoundplugin/ym_player.h"

#include <algorithm>
#include <utility>

namespace ymfile {

namespace {

constexpr uint64_t kMfpClock = 2457600;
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
            for (int reg = 8; reg <= 10; ++reg)
                chip_.write_register(reg, 0);
        }
        run_frame(next_frame_cycles());
        return;
    }
    const uint8_t* regs = song_.frame(frame_++);
    write_frame(regs);
    if (song_.has_effects())
        decode_effects(regs);
    for (const Slot& slot : slots_)
        apply(slot, 0);
    run_frame(next_frame_cycles());
}

void Player::write_frame(const uint8_t* regs)
{
    for (int reg = 0; reg <= 12; ++reg)
        chip_.write_register(reg, regs[reg]);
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
    slot.period = period;
    if (restart) {
        slot.next = period;
        slot.step = 0;
    }
}

// Inlined, as tick is, into the loop over timer ticks: thousands a second.
[[gnu::always_inline]] inline void Player::apply(const Slot& slot, uint32_t at)
{
    const int reg = 8 + slot.voice;
    switch (slot.effect) {
    case Effect::Sid:
        write(at, reg, (slot.step & 1) ? 0 : slot.value);
        break;
    case Effect::SinusSid: {
        int level = kSine[slot.step] * ym2149::Chip::amplitude(2 * slot.value + 1) / ym2149::Chip::amplitude(31);
        write(at, reg, slot.value ? volume_for_level(level) : 0);
        break;
    }
    case Effect::Drum:
        write(at, reg, song_.drums[slot.value][slot.step]);
        break;
    case Effect::SyncBuzzer:
    case Effect::None:
        break;
    }
}

[[gnu::always_inline]] inline void Player::tick(Slot& slot, uint32_t at)
{
    switch (slot.effect) {
    case Effect::Sid:
        slot.step ^= 1;
        break;
    case Effect::SinusSid:
        slot.step = (slot.step + 1) & 7;
        break;
    case Effect::SyncBuzzer:
        write(at, 13, slot.value);
        return;
    case Effect::Drum:  // in play_drum
    case Effect::None:
        return;
    }
    apply(slot, at);
}

// A drum's ticks before `until`, each writing its next sample, up to its end.
void Player::play_drum(Slot& slot, uint64_t until)
{
    const std::vector<uint8_t>& drum = song_.drums[slot.value];
    const int reg = 8 + slot.voice;
    uint32_t step = slot.step;
    uint64_t next = slot.next;
    for (; next < until; next += slot.period) {
        if (++step >= drum.size()) {
            slot.effect = Effect::None;
            break;
        }
        write(uint32_t(next / kMfpClock), reg, drum[step]);
    }
    slot.step = step;
    slot.next = next;
}

void Player::write(uint32_t at, int reg, uint8_t value)
{
    if (write_count_ == int(writes_.size()))
        run_writes(at);
    writes_[size_t(write_count_++)] = {at - frame_done_, uint8_t(reg), value};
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
    const uint64_t length = uint64_t(cycles) * kMfpClock;
    for (;;) {
        Slot* due = nullptr;
        for (Slot& slot : slots_)
            if (slot.effect != Effect::None && slot.next < length && (!due || slot.next < due->next))
                due = &slot;
        if (!due)
            break;
        // It ticks on up to the other's next tick; the first slot goes first
        // at equal times.
        const bool first = due == &slots_[0];
        const Slot& other = slots_[first ? 1 : 0];
        const uint64_t until = other.effect != Effect::None ? std::min(length, other.next + first) : length;
        if (due->effect == Effect::Drum) {
            play_drum(*due, until);
            continue;
        }
        do {
            tick(*due, uint32_t(due->next / kMfpClock));
            due->next += due->period;
        } while (due->next < until);
    }
    run_writes(cycles);
    frame_done_ = 0;
    for (Slot& slot : slots_)
        if (slot.effect != Effect::None)
            slot.next -= length;
}

}  // namespace ymfile
