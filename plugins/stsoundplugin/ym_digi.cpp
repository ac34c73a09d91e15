#include "plugins/stsoundplugin/ym_digi.h"

#include <algorithm>

namespace ymfile {

namespace {

// Times are counted at 64 times the usual output rate.
constexpr uint32_t kClock = 44100 * 64;
constexpr int kFullVolume = 64;

bool is_mix(const Song& song)
{
    return song.format == Format::Mix1;
}

}  // namespace

DigiPlayer::DigiPlayer(const Song& song, uint32_t output_rate) : song_(song)
{
    steps_.set_rates(kClock, output_rate);
    restart();
}

uint32_t DigiPlayer::length_ms() const
{
    uint64_t ms = 0;
    if (is_mix(song_)) {
        for (const MixBlock& b : song_.blocks)
            if (b.rate)
                ms += uint64_t(b.length) * b.repeats * 1000 / b.rate;
    } else {
        ms = uint64_t(song_.frame_count) * 1000 / song_.frame_rate;
    }
    return uint32_t(std::min<uint64_t>(ms, INT32_MAX));
}

void DigiPlayer::restart()
{
    steps_.clear();
    ended_ = false;
    now_ = 0;
    next_line_ = 0;
    line_ = 0;
    line_rest_ = 0;
    for (Voice& v : voices_)
        v = Voice{};
    voice_count_ = is_mix(song_) ? 1 : song_.voices;
    block_ = 0;
    if (is_mix(song_))
        start_block(voices_[0], 0);
}

// From the current block on, the first that plays anything.
void DigiPlayer::start_block(Voice& voice, uint64_t at, bool wrapped)
{
    while (block_ < song_.blocks.size()) {
        const MixBlock& b = song_.blocks[block_];
        if (b.length > 0 && b.repeats > 0) {
            voice.data = song_.sample.data() + b.start;
            voice.length = b.length;
            voice.pos = 0;
            voice.rate = b.rate;
            voice.volume = kFullVolume;
            voice.playing = true;
            voice.next = at;
            repeats_left_ = b.repeats;
            return;
        }
        ++block_;
    }
    if (loop_ && !wrapped) {
        block_ = 0;
        start_block(voice, at, true);
        return;
    }
    voice.playing = false;
    ended_ = true;
    set_level(voice, at);
}

void DigiPlayer::sample_ended(Voice& voice, uint64_t at)
{
    if (is_mix(song_)) {
        if (--repeats_left_ > 0) {
            voice.pos = 0;
            return;
        }
        ++block_;
        start_block(voice, at);
        return;
    }
    if (voice.loops) {
        voice.pos = voice.loop_start;
        return;
    }
    voice.playing = false;
    set_level(voice, at);
}

void DigiPlayer::set_level(Voice& voice, uint64_t at)
{
    int level = 0;
    if (voice.playing && voice.rate && voice.pos < voice.length)
        level = voice.data[voice.pos] * voice.volume * 4 / std::max(2, voice_count_);  // steps within 16 bits
    steps_.add_step(at, level - voice.level);
    voice.level = level;
}

void DigiPlayer::run_voice(Voice& voice, uint64_t end)
{
    while (voice.playing && voice.rate && voice.next < end) {
        const uint64_t at = voice.next;
        set_level(voice, at);
        voice.next += kClock / voice.rate;
        voice.carry += kClock % voice.rate;
        if (voice.carry >= voice.rate) {
            voice.carry -= voice.rate;
            ++voice.next;
        }
        if (++voice.pos >= voice.length)
            sample_ended(voice, voice.next);
    }
}

uint64_t DigiPlayer::line_cycles()
{
    uint64_t cycles = kClock / song_.frame_rate;
    line_rest_ += kClock % song_.frame_rate;
    if (line_rest_ >= song_.frame_rate) {
        line_rest_ -= song_.frame_rate;
        ++cycles;
    }
    return cycles;
}

void DigiPlayer::play_line(uint64_t at)
{
    if (line_ >= song_.frame_count && loop_)
        line_ = song_.loop_frame;
    if (line_ >= song_.frame_count) {
        ended_ = true;
        for (int i = 0; i < voice_count_; ++i) {
            voices_[i].playing = false;
            set_level(voices_[i], at);
        }
        return;
    }
    const TrackerCell* cells = song_.cells.data() + size_t(line_++) * size_t(song_.voices);
    for (int i = 0; i < voice_count_; ++i) {
        Voice& voice = voices_[i];
        // A voice whose rate was 0 starts counting now.
        if (voice.rate == 0 || voice.next < at)
            voice.next = at;
        start_note(voice, cells[i]);
        set_level(voice, at);
    }
}

void DigiPlayer::start_note(Voice& voice, const TrackerCell& cell)
{
    if (cell.note != 0xFF) {
        voice.playing = false;
        if (cell.note < song_.samples.size() && !song_.samples[cell.note].data.empty()) {
            const TrackerSample& s = song_.samples[cell.note];
            voice.data = s.data.data();
            voice.length = uint32_t(s.data.size());
            voice.loops = s.loops;
            voice.loop_start = voice.length - s.loop_length;
            voice.pos = 0;
            voice.phase = 0;
            voice.playing = true;
        }
    }
    if (voice.rate != cell.rate)
        voice.carry = 0;
    voice.rate = cell.rate;
    voice.volume = cell.volume;
}

// Moves the voice over the samples one line plays.
void DigiPlayer::skip_line(Voice& voice)
{
    if (!voice.playing)
        return;
    voice.phase += voice.rate;
    const uint64_t pos = uint64_t(voice.pos) + voice.phase / song_.frame_rate;
    voice.phase %= song_.frame_rate;
    if (pos < voice.length) {
        voice.pos = uint32_t(pos);
    } else if (voice.loops) {
        const uint32_t loop_length = voice.length - voice.loop_start;
        voice.pos = voice.loop_start + uint32_t((pos - voice.loop_start) % loop_length);
    } else {
        voice.playing = false;
    }
}

uint32_t DigiPlayer::seek(uint32_t ms)
{
    restart();
    if (is_mix(song_)) {
        // Block after block, in whole milliseconds, then to the sample.
        uint64_t left = ms;
        for (block_ = 0; block_ < song_.blocks.size(); ++block_) {
            const MixBlock& b = song_.blocks[block_];
            const uint64_t block_ms = b.rate ? uint64_t(b.length) * b.repeats * 1000 / b.rate : 0;
            if (left < block_ms) {
                Voice& voice = voices_[0];
                start_block(voice, 0);
                const uint64_t samples = left * b.rate / 1000;
                repeats_left_ = b.repeats - uint32_t(samples / b.length);
                voice.pos = uint32_t(samples % b.length);
                set_level(voice, 0);
                return ms;
            }
            left -= block_ms;
        }
        restart();
        return 0;
    }
    const uint32_t target = uint32_t(uint64_t(ms) * song_.frame_rate / 1000);
    for (line_ = 0; line_ < target && line_ < song_.frame_count; ++line_) {
        const TrackerCell* cells = song_.cells.data() + size_t(line_) * size_t(song_.voices);
        for (int i = 0; i < voice_count_; ++i) {
            start_note(voices_[i], cells[i]);
            skip_line(voices_[i]);
        }
    }
    for (Voice& voice : voices_)
        voice.phase = 0;
    return uint32_t(uint64_t(line_) * 1000 / song_.frame_rate);
}

bool DigiPlayer::compute(int16_t* out, int count)
{
    if (count <= 0)
        return !ended_;
    const uint64_t target = steps_.time_for(count);
    while (now_ < target) {
        uint64_t end = target;
        if (!is_mix(song_) && !ended_)
            end = std::min(end, next_line_);
        for (int i = 0; i < voice_count_; ++i)
            run_voice(voices_[i], end);
        now_ = end;
        if (!is_mix(song_) && !ended_ && now_ == next_line_) {
            play_line(now_);
            next_line_ += line_cycles();
        }
    }
    steps_.read(out, count);
    return !ended_;
}

}  // namespace ymfile
