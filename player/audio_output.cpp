// The audio side of the engine: the device, the callback, the ring refill,
// blend and volume.
#include <SDL/SDL.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hw/hardware.h"
#include "player/music_player.h"

namespace {

// With the delay after each failure, the last one included, the program gives up after about three
// seconds.
constexpr int kOpenAttempts = 6;
constexpr int kOpenRetryMs = 500;
// Volumes below 21 scale the samples by v/21 at the lowest hardware level; from 21 on the samples
// stay untouched and the hardware level rises.
constexpr int kSoftVolumeSteps = 21;
constexpr int kScaleBlock = 32;

// Mixes each (L, R) pair of 16-bit values toward the other side by b/256.
void apply_blend(int16_t* samples, int count, int b)
{
    // Both values are read before either is written. The weights add up to 256, so the result
    // cannot leave 16 bits: with b = 64, (1000, 0) becomes (750, 250).
    for (int i = 0; i + 1 < count; i += 2) {
        const int32_t l = samples[i];
        const int32_t r = samples[i + 1];
        samples[i] = static_cast<int16_t>(((256 - b) * l + b * r) / 256);
        samples[i + 1] = static_cast<int16_t>(((256 - b) * r + b * l) / 256);
    }
}

// trunc(s * factor / 21) for factor 1..20 on one block, in 16-bit lanes:
// |s| times factor/21 rounded up is exact or one too large, and the sign of
// the remainder tells which. Kept out of line so the compiler vectorises it.
[[gnu::noinline]] void scale_block(int16_t* samples, uint16_t reciprocal, uint16_t factor)
{
    for (int i = 0; i < kScaleBlock; ++i) {
        const int16_t s = samples[i];
        const uint16_t sign = static_cast<uint16_t>(s >> 15); // 0 or 0xFFFF
        // Unsigned, so that -32768 has a magnitude too: 32768.
        const uint16_t magnitude = static_cast<uint16_t>((s ^ sign) - sign);
        uint16_t q = static_cast<uint16_t>((static_cast<uint32_t>(magnitude) * reciprocal) >> 16);
        // Sixteen bits are enough, as the true remainder lies between -21 and 20. With factor 10
        // and magnitude 8192 the reciprocal 31208 gives q = 3901; 81920 - 81921 = -1 has its top
        // bit set, and q drops to the exact 3900.
        const uint16_t remainder = static_cast<uint16_t>(magnitude * factor - q * kSoftVolumeSteps);
        q = static_cast<uint16_t>(q - (remainder >> 15));
        samples[i] = static_cast<int16_t>((q ^ sign) - sign);
    }
}

// value * gain >> 16 for a gain below 65536 on one block, in 16-bit lanes:
// with the gain's top bit set, gain - 65536 as the signed factor and the
// value added back (mask 0xFFFF), else the gain itself (mask 0).
[[gnu::noinline]] void gain_block(int16_t* samples, int16_t factor, int16_t mask)
{
    for (int i = 0; i < kScaleBlock; ++i) {
        const int16_t s = samples[i];
        samples[i] = static_cast<int16_t>(((static_cast<int32_t>(s) * factor) >> 16) + (s & mask));
    }
}

std::string sdl_error()
{
    const char* text = SDL_GetError();
    return text && *text ? text : "SDL gave no reason";
}

// SDL marks its audio part as started even when no driver opened, and its
// opens then fail without a reason: starting it again tells why.
bool audio_driver_ready(std::string* reason)
{
    char driver[32];
    if (SDL_AudioDriverName(driver, sizeof driver))
        return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ClearError();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 && SDL_AudioDriverName(driver, sizeof driver))
        return true;
    *reason = sdl_error();
    fprintf(stderr, "MusicPlayer::InitSound - Couldn't open SDL audio: %s\n", reason->c_str());
    return false;
}

} // namespace

bool MusicPlayer::fail_sound(const std::string& reason)
{
    audio_error_ = reason;
    audio_rate_ = audio_channels_ = 0;
    return false;
}

void apply_soft_volume(int16_t* samples, int count, int volume)
{
    // Volume 0 still scales by 1/21 here; the silence comes from hardware level 0.
    const int factor = std::max(1, std::min(volume, kSoftVolumeSteps - 1));
    // Rounded up, which keeps the estimate from ever being too small. The largest value, for
    // factor 20, is 62416 and fits 16 bits.
    const uint16_t reciprocal =
        static_cast<uint16_t>((factor * 65536 + kSoftVolumeSteps - 1) / kSoftVolumeSteps);
    int i = 0;
    for (; i + kScaleBlock <= count; i += kScaleBlock)
        scale_block(samples + i, reciprocal, static_cast<uint16_t>(factor));
    // The last count % 32 values use plain division, which also truncates toward zero, so both
    // paths agree.
    for (; i < count; ++i)
        samples[i] = static_cast<int16_t>(factor * samples[i] / kSoftVolumeSteps);
}

void apply_mixer_gain(int16_t* samples, int count, int gain)
{
    int i = 0;
    if (gain >= 0 && gain < kUnityMixerGain) {
        const int16_t factor = static_cast<int16_t>(gain);
        const int16_t mask = static_cast<int16_t>(gain & 0x8000 ? -1 : 0);
        for (; i + kScaleBlock <= count; i += kScaleBlock)
            gain_block(samples + i, factor, mask);
    }
    for (; i < count; ++i)
        samples[i] = static_cast<int16_t>(samples[i] * gain >> 16);
}

int hardware_volume_level(int v)
{
    if (v <= 0)
        return 0;
    // Volumes 1 to 21 all give level 1. Above that the level climbs in a straight line: 35 gives
    // 48 and 50 gives 100.
    const int x = v < kSoftVolumeSteps ? 1 : v - 20;
    return std::min((99 * x - 99) / 29 + 1, 100);
}

bool MusicPlayer::InitSound(int rate, int channels)
{
    if (rate <= 0 || channels < 1 || channels > 2)
        return false;
    SDL_AudioSpec wanted;
    SDL_AudioSpec obtained;
    memset(&wanted, 0, sizeof wanted);
    memset(&obtained, 0, sizeof obtained);
    wanted.freq = rate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = static_cast<Uint8>(channels);
    const int chunks = audio_device_chunks(rate * channels * 2);
    wanted.samples = static_cast<Uint16>(kChunkSize * chunks / (2 * channels));
    wanted.callback = audio_cb;
    wanted.userdata = this;
    if (audio_open_)
        SDL_CloseAudio();
    reset_ring();
    audio_open_ = false;
    std::string reason;
    if (!audio_driver_ready(&reason))
        return fail_sound(reason);
    for (int attempt = 1; SDL_OpenAudio(&wanted, &obtained) < 0; ++attempt) {
        reason = sdl_error();
        fprintf(stderr, "MusicPlayer::InitSound - Couldn't open SDL audio: %s\n", reason.c_str());
        if (attempt == kOpenAttempts)
            return fail_sound(reason);
        SDL_Delay(kOpenRetryMs);
    }
    audio_open_ = true;
    audio_error_.clear();
    SDL_PauseAudio(0);
    audio_rate_ = obtained.freq;
    audio_channels_ = obtained.channels;
    device_chunks_ = std::max(1, obtained.samples * obtained.channels * 2 / kChunkSize);
    if (mixer_fd_ < 0)
        mixer_fd_ = mixer_open();
    mixer_set_volume(mixer_fd_, 1);
    SetVolume(volume);
    return obtained.channels == channels && obtained.freq == rate;
}

void MusicPlayer::SetVolume(int v)
{
    v = std::max(0, std::min(v, kMaxVolume));
    volume = v;
    mixer_set_volume(mixer_fd_, hardware_volume_level(v));
}

void MusicPlayer::SetBlend(int factor)
{
    factor = std::max(0, std::min(factor, kMaxBlend));
    blend = factor;
}

int peek_start_chunk(int filled, int device_chunks, int device_chunks_played, bool high_rate)
{
    const int start = (high_rate ? 1 : 0) - (device_chunks - 1 - device_chunks_played);
    return std::clamp(start, 0, std::max(0, std::min(filled - 1, 1)));
}

int MusicPlayer::PeekSamples(uint8_t* buf, int bytes)
{
    SDL_LockAudio();
    // Whole filled chunks only, never past the caller's buffer.
    const int filled = ring_.FilledChunks();
    const Plugin* plugin = current_plugin_;
    const int chunk_ms =
        audio_rate_ > 0 ? kChunkSize * 1000 / (2 * audio_channels_ * audio_rate_) : 1;
    const int played = std::min(static_cast<int>((SDL_GetTicks() - callback_ticks_) / chunk_ms),
                                device_chunks_ - 1);
    const bool skip_first = peek_start_chunk(filled, device_chunks_, played,
                                             !(plugin && plugin->frequency < 30000)) == 1;
    const int chunks = std::min(filled - (skip_first ? 1 : 0), std::max(bytes, 0) / kChunkSize);
    if (chunks > 0) {
        if (skip_first)
            ring_.Read(buf, chunks + 1, ChunkRing::kPeekAfterFirst);
        else
            ring_.Read(buf, chunks, ChunkRing::kPeek);
    }
    SDL_UnlockAudio();
    return chunks * kChunkSize;
}

// Also drops the staged rest and the tail, which belong to the same song. Call it with the audio
// lock held or the device closed.
void MusicPlayer::reset_ring()
{
    ring_.Reset();
    staged_offset_ = staged_left_ = 0;
    tail_bytes_ = 0;
}

void MusicPlayer::audio_cb(void* userdata, uint8_t* stream, int len)
{
    MusicPlayer* player = static_cast<MusicPlayer*>(userdata);
    player->callback_ticks_ = SDL_GetTicks();
    if (player->paused) {
        memset(stream, 0, static_cast<size_t>(len));
        return;
    }
    player->play_into(stream, len);
    if (player->refill_allowed_) {
        player->fill_audio(2 * player->device_chunks_);
        if (!player->current_plugin_)
            player->playing = false;
    }
}

void MusicPlayer::play_into(uint8_t* stream, int len)
{
    int done = 0;
    while (done < len) {
        int n;
        // The staged rest is older than anything in the ring, so it goes out first.
        if (staged_left_ > 0) {
            n = std::min(staged_left_, len - done);
            memcpy(stream + done, &staged_chunk_[staged_offset_], static_cast<size_t>(n));
            staged_offset_ += n;
            staged_left_ -= n;
        } else if (ring_.FilledChunks() == 0) {
            break;
        } else if (len - done >= kChunkSize) {
            ring_.Read(stream + done, 1, ChunkRing::kConsume);
            n = kChunkSize;
        } else {
            // The device asked for less than a chunk: keep the rest for later.
            ring_.Read(staged_chunk_.data(), 1, ChunkRing::kConsume);
            staged_offset_ = 0;
            staged_left_ = kChunkSize;
            continue;
        }
        done += n;
        // This may empty the ring or fill it with the next subtune, so the loop looks at the state
        // afresh each round.
        count_played(n);
    }
    memset(stream + done, 0, static_cast<size_t>(len - done));
}

void MusicPlayer::count_played(int bytes)
{
    Plugin* plugin = current_plugin_;
    if (!plugin)
        return;
    set_played(played_ + bytes / 2);
    if (plugin->length > 0)
        end_position_ = end_position_for(plugin->length, plugin->frequency, plugin->channels);
    if (end_position_ >= 0 && played_ <= end_position_)
        return;
    if (plugin->subtune + 1 < plugin->subtunes && plugin->set_position)
        start_subtune_locked(plugin->subtune + 1);
    else
        close_current();
}

void MusicPlayer::fill_audio(int max_chunks)
{
    Plugin* plugin = current_plugin_;
    if (!plugin)
        return;
    if (draining_) {
        if (ring_.FilledChunks() == 0 && staged_left_ == 0)
            finish_song();
        return;
    }
    if (!plugin->fill_buffer || ring_.FreeChunks() == 0)
        return;
    int chunks = ring_.FreeChunks();
    if (max_chunks != 0 && max_chunks < chunks)
        chunks = max_chunks;
    const int wanted = chunks * kChunkSize;
    uint8_t* buffer = reinterpret_cast<uint8_t*>(decode_buffer_.data());
    int got = plugin->fill_buffer(buffer, wanted);
    if (got <= 0) {
        if (got < 0)
            fprintf(stderr, "MusicPlayer::fill_audio - Decoder error %d\n", got);
        end_of_stream();
        return;
    }
    got = std::min(got, wanted);
    const int values = got / 2;
    // Blending mixes the two sides of a frame; mono has one.
    if (const int b = blend; b && plugin->channels == 2)
        apply_blend(decode_buffer_.data(), values, b);
    if (const int v = volume; v < kSoftVolumeSteps)
        apply_soft_volume(decode_buffer_.data(), values, v);
    if (const int gain = mixer_gain(); gain < kUnityMixerGain)
        apply_mixer_gain(decode_buffer_.data(), values, gain);
    const int whole = got / kChunkSize;
    ring_.Write(buffer, whole);
    // A short tail is kept in case the song ends here; more data drops it.
    tail_bytes_ = got - whole * kChunkSize;
    memcpy(tail_.data(), buffer + whole * kChunkSize, static_cast<size_t>(tail_bytes_));
}

void MusicPlayer::end_of_stream()
{
    Plugin* plugin = current_plugin_;
    // Closed before its last chunks are heard; draining_ tells close_current not to close it a
    // second time.
    if (plugin->close_song)
        plugin->close_song();
    // What is already decoded still plays: the song's last partial chunk,
    // padded with silence, and the chunks in the ring.
    if (tail_bytes_ > 0) {
        memset(tail_.data() + tail_bytes_, 0, static_cast<size_t>(kChunkSize - tail_bytes_));
        // A chunk is free here: fill_audio returns early on a full ring and has written nothing
        // since.
        ring_.Write(tail_.data(), 1);
        tail_bytes_ = 0;
    }
    draining_ = true;
    // With nothing left to play the song ends at once, which is how try_start notices a song
    // without any sound.
    if (ring_.FilledChunks() == 0 && staged_left_ == 0)
        finish_song();
}

void MusicPlayer::finish_song()
{
    draining_ = false;
    current_plugin_ = nullptr;
    reset_ring();
}
