// The playback engine: chooses the plug-in for a song, opens the SDL audio
// device in the song's format and moves samples from the plug-in to the
// device through a ring of four 8192-byte chunks. Decoding runs on SDL's
// audio thread inside audio_cb; everything else runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "player/chunk_ring.h"
#include "player/plugin.h"
#include "player/plugin_registry.h"

// One consistent copy of the engine's and the current record's state, taken
// under the audio lock.
struct SongStatus {
    bool playing = false, paused = false, fast_clock = false;
    int position = 0;                       // 16-bit values played since the song/subtune started
    int subtune = 0, volume = 0, blend = 0; // the engine's
    bool has_plugin = false;                // a record is current
    std::string plugin_name;
    // From the current record (0 without one).
    int frequency = 0, channels = 0, length = 0, subtunes = 0, plugin_subtune = 0;
    int info_count = 0;
    std::string info_keys[kMaxInfo], info_values[kMaxInfo];
};

class MusicPlayer {
  public:
    static constexpr int kChunkSize = 8192;
    static constexpr int kChunkCount = 4;
    static constexpr int kMaxVolume = 50;
    static constexpr int kMaxBlend = 128;

    // Calls each registration function once, in order, keeping the records
    // that are not NULL; creates ".tmpsongs". Main thread, before audio opens.
    explicit MusicPlayer(bool cpu_scaling, const std::vector<PluginRegistration>& registrations =
                                               default_plugin_registrations());
    // Closes the song and the audio device.
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // True when some plug-in takes the name. Unlocked; calls only can_handle.
    bool CanHandle(const char* name) const;
    // Starts a song: name is a path when data is NULL, else the name of an
    // archive member whose whole content is data (size bytes). length_ms > 0
    // forces the length, subtune >= 0 the subtune. True when the song plays.
    bool PlaySong(const char* name, const uint8_t* data, int size, int length_ms, int subtune);
    // With several subtunes starts `tune` (clamped); otherwise seeks `tune`
    // steps (about 10 s each) forward or backward.
    void SetTune(int tune);
    // Volume step 0..50 (clamped); steps below 21 also scale in software.
    void SetVolume(int volume);
    // Stereo blend 0 (off) .. 128 (both channels equal), clamped.
    void SetBlend(int factor);
    // Copies samples about to be played (whole chunks, never more than
    // `bytes`; see peek_start_chunk); returns the bytes copied, 0 when the
    // ring is empty. Takes the audio lock for the copy.
    int PeekSamples(uint8_t* buf, int bytes);
    // (Re)opens the audio device; true when it took rate and channels as asked.
    // Tries six times 500 ms apart, once when SDL has no audio driver at all;
    // then the device stays closed and audio_error() says why.
    bool InitSound(int rate, int channels);
    // Why the audio device could not be opened; empty while it could.
    const std::string& audio_error() const { return audio_error_; }
    // Takes the audio lock: the audio thread may rewrite the record meanwhile.
    SongStatus Status() const;
    bool audio_open() const { return audio_open_; }

    // The SDL audio callback (userdata is the engine); writes exactly len bytes.
    static void audio_cb(void* userdata, uint8_t* stream, int len);

    std::atomic<bool> playing{false};
    std::atomic<bool> paused{false}; // toggled by the application
    std::atomic<int> subtune{0};
    std::atomic<int> volume{10};
    std::atomic<int> position{0}; // saturates at INT_MAX; counted in 64 bits
    std::atomic<int> blend{0};
    std::atomic<bool> fast_clock{false};
    int default_length = 150; // seconds, set by the application from DEFLENGTH

  private:
    bool try_start(size_t index, const char* name, const uint8_t* data, int size, int length_ms,
                   int subtune);
    int start_plugin(Plugin* plugin, const char* name, const uint8_t* data, int size);
    int start_from_file_bytes(Plugin* plugin, const char* path);
    int start_from_temp_file(Plugin* plugin, const char* name, const uint8_t* data, int size);
    void forget_song_files();
    void close_current();
    void reset_ring();
    void start_subtune_locked(int tune);
    void seek_locked(int steps);
    void update_end_position();
    void set_played(int64_t values);
    void fill_audio(int max_chunks);
    void end_of_stream();
    void finish_song();
    void play_into(uint8_t* stream, int len);
    void count_played(int bytes);
    bool fail_sound(const std::string& reason);

    ChunkRing ring_;
    std::vector<Plugin*> plugins_;
    std::vector<int16_t> decode_buffer_; // room for the whole ring
    std::vector<uint8_t> staged_chunk_;  // a chunk the device took only in part
    int staged_offset_ = 0;
    int staged_left_ = 0;
    std::vector<uint8_t> tail_; // bytes after the last whole chunk of a fill
    int tail_bytes_ = 0;
    bool draining_ = false;          // the decoder ended; the ring still plays
    std::vector<uint8_t> song_data_; // the bytes handed to init_data
    std::string temp_name_;          // temporary copy for init_file
    std::atomic<Plugin*> current_plugin_{nullptr};
    std::atomic<bool> refill_allowed_{true};
    int64_t played_ = 0;       // 16-bit values played in this song or subtune
    int64_t end_position_ = 0; // played_ at which it ends; -1 after a failed start
    bool cpu_scaling_;
    bool audio_open_ = false;
    int audio_rate_ = 0;
    int audio_channels_ = 0;
    int device_chunks_ = 1;                   // chunks the device takes per callback
    std::atomic<uint32_t> callback_ticks_{0}; // SDL_GetTicks() at the last callback
    int mixer_fd_ = -1;
    std::string audio_error_;
};

// Software part of the volume for steps below 21: each value becomes
// max(volume, 1) * value / 21, truncated toward zero.
void apply_soft_volume(int16_t* samples, int count, int volume);
// Each value becomes value * gain / 65536, rounded down (gain 0..65536).
void apply_mixer_gain(int16_t* samples, int count, int gain);
// Hardware mixer level 0..100 for a volume step 0..50.
int hardware_volume_level(int volume);
// The filled chunk (0 or 1) a peek starts at: at high rates the one after
// the chunk about to play, at low rates that chunk; while the device still
// holds more than one of the device_chunks it took at its last callback
// (device_chunks_played of them played), as many chunks earlier, so that
// what a peek shows plays as far ahead with any device buffer. Never past
// the filled chunks.
int peek_start_chunk(int filled, int device_chunks, int device_chunks_played, bool high_rate);
// Position (16-bit values) at which a song of length_ms > 0 ends: the end
// of the millisecond after the length, where a song whose length was cut to
// whole milliseconds has its last sample at the latest. kNoEndPosition for
// any other length.
constexpr int64_t kNoEndPosition = 2147483646;
int64_t end_position_for(int length_ms, int frequency, int channels);
// The seek step in ms that FF and REW use for a song of length_ms.
int seek_step_ms(int length_ms);
