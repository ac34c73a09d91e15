// Song start, subtunes, seeking and the engine's status.
#include "player/music_player.h"

#include <SDL/SDL.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "hw/hardware.h"
#include "player/plugin_helpers.h"

namespace {

constexpr const char* kTempDir = ".tmpsongs";
constexpr int kFastClockMhz = 384;

// Holds SDL's audio lock for one scope.
class AudioLock {
  public:
    AudioLock() { SDL_LockAudio(); }
    ~AudioLock() { SDL_UnlockAudio(); }
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

bool usable_format(const Plugin* plugin)
{
    // Checked before the values reach InitSound, which takes one or two channels only.
    return plugin->frequency > 0 && plugin->channels >= 1 && plugin->channels <= 2;
}

} // namespace

int64_t end_position_for(int length_ms, int frequency, int channels)
{
    if (length_ms <= 0)
        return kNoEndPosition;
    // A length in whole milliseconds is cut: the song's last sample may lie
    // anywhere in the millisecond after it, so the song may play to its end.
    // Truncated once, at the end: truncating length x channels / 1000 first
    // ended a stereo song at the half second below its length, mono at the second.
    return static_cast<int64_t>(frequency) * (int64_t{length_ms} + 1) * channels / 1000;
}

int seek_step_ms(int length_ms)
{
    // Whole minutes only. Up to 5 minutes, and for an unknown length of -1, the step is 10000 ms;
    // 6 minutes give 10362 and an hour 29985.
    const int minutes = length_ms / 60000;
    const double step = minutes * 363.4 + 8181.82;
    return static_cast<int>(step < 10000.0 ? 10000.0 : step);
}

MusicPlayer::MusicPlayer(bool cpu_scaling, const std::vector<PluginRegistration>& registrations)
    : cpu_scaling_(cpu_scaling)
{
    // A null record stays out. The order of registration is the order in which plug-ins are asked,
    // so an earlier one wins a shared extension.
    for (PluginRegistration registration : registrations)
        if (Plugin* plugin = registration())
            plugins_.push_back(plugin);
    ring_.Init(kChunkSize, kChunkCount);
    // Holds 16-bit values, so half the ring's bytes: one decode can fill the whole ring.
    decode_buffer_.assign(kChunkSize * kChunkCount / 2, 0);
    staged_chunk_.assign(kChunkSize, 0);
    tail_.assign(kChunkSize, 0);
    if (mkdir(kTempDir, 0777) != 0 && errno != EEXIST)
        fprintf(stderr, "MusicPlayer - Couldn't create %s: %s\n", kTempDir, strerror(errno));
}

MusicPlayer::~MusicPlayer()
{
    // With the device closed no callback runs, so the rest needs no lock.
    if (audio_open_)
        SDL_CloseAudio();
    close_current();
    forget_song_files();
}

bool MusicPlayer::CanHandle(const char* name) const
{
    for (const Plugin* plugin : plugins_)
        if (plugin->can_handle(name))
            return true;
    return false;
}

// When a plug-in fails to start the song, the next one that takes the name is tried. Each try
// closes the old song first, but a name nobody takes leaves it playing.
bool MusicPlayer::PlaySong(const char* name, const uint8_t* data, int size, int length_ms,
                           int subtune)
{
    for (size_t i = 0; i < plugins_.size(); ++i)
        if (plugins_[i]->can_handle(name) && try_start(i, name, data, size, length_ms, subtune))
            return true;
    return false;
}

bool MusicPlayer::try_start(size_t index, const char* name, const uint8_t* data, int size,
                            int length_ms, int wanted_subtune)
{
    Plugin* plugin = plugins_[index];
    playing = false;
    refill_allowed_ = false;
    SDL_LockAudio();

    close_current();
    forget_song_files();
    current_plugin_ = plugin;

    int rc = start_plugin(plugin, name, data, size);
    if (rc >= 0 && !usable_format(plugin)) {
        fprintf(stderr, "MusicPlayer::PlaySong - Unusable format %d chn, %d Hz\n", plugin->channels,
                plugin->frequency);
        rc = -1;
    }

    if (rc >= 0) {
        if (wanted_subtune >= 0 && wanted_subtune < plugin->subtunes && plugin->set_position) {
            plugin->set_position(0, wanted_subtune);
            plugin->subtunes = 1;
            plugin->subtune = 0;
        }
        if (length_ms > 0)
            plugin->length = length_ms;
        set_played(0);
        update_end_position();
        subtune = plugin->subtune;
        reset_ring();

        if (plugin->frequency != audio_rate_ || plugin->channels != audio_channels_ ||
            plugin->clockfreq != cpu_clock) {
            SDL_UnlockAudio();
            if (plugin->clockfreq != 0 && cpu_scaling_ && plugin->clockfreq != cpu_clock) {
                cpu_clock = plugin->clockfreq;
                set_cpu_clock(plugin->clockfreq);
            }
            if (plugin->frequency != audio_rate_ || plugin->channels != audio_channels_) {
                if (!InitSound(plugin->frequency, plugin->channels) && audio_open_) {
                    fprintf(stderr,
                            "MusicPlayer::PlaySong - %s wanted %d Hz %d chn, gets %d Hz %d chn\n",
                            plugin->name, plugin->frequency, plugin->channels, audio_rate_,
                            audio_channels_);
                    plugin->channels = audio_channels_;
                    plugin->frequency = audio_rate_;
                }
            }
            SDL_LockAudio();
        }

        SetVolume(volume);
        if (audio_open_)
            fill_audio(0);
        if (!audio_open_ || !current_plugin_) {
            rc = -1;
        } else {
            playing = true;
            fast_clock = cpu_clock > kFastClockMhz;
        }
    }
    if (rc < 0) {
        end_position_ = -1;
        // A failed start is never driven further: close it now.
        close_current();
    }

    if (rc >= 0)
        fprintf(stderr, "MusicPlayer::PlaySong - %s: %d Hz, %d chn, %d ms\n", plugin->name,
                plugin->frequency, plugin->channels, plugin->length);
    else
        fprintf(stderr, "MusicPlayer::PlaySong - %s could not start it (%d)\n", plugin->name, rc);
    refill_allowed_ = true;
    SDL_UnlockAudio();
    return rc >= 0;
}

int MusicPlayer::start_plugin(Plugin* plugin, const char* name, const uint8_t* data, int size)
{
    // A song on disk goes to init_file if there is one; bytes in memory prefer init_data and go
    // through a temporary file otherwise.
    if (!data) {
        if (plugin->init_file)
            return plugin->init_file(name);
        if (plugin->init_data)
            return start_from_file_bytes(plugin, name);
        return -1;
    }
    if (size < 0)
        return -1;
    if (plugin->init_data) {
        // Our own copy, kept until forget_song_files, so the caller may free its data once
        // PlaySong returns.
        song_data_.assign(data, data + size);
        return plugin->init_data(name, song_data_.data(), size);
    }
    if (plugin->init_file)
        return start_from_temp_file(plugin, name, data, size);
    return -1;
}

int MusicPlayer::start_from_file_bytes(Plugin* plugin, const char* path)
{
    struct stat st;
    // init_data takes its size as an int, which sets the limit here.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT_MAX)
        return -1;
    FILE* file = fopen(path, "rb");
    if (!file)
        return -1;
    std::vector<uint8_t> bytes;
    size_t got = 0;
    try {
        bytes.resize(static_cast<size_t>(st.st_size));
        got = fread(bytes.data(), 1, bytes.size(), file);
    } catch (const std::bad_alloc&) {
        // A failed allocation counts as a failed start, and the file must still be closed on this
        // way out.
        fclose(file);
        return -1;
    }
    fclose(file);
    if (got != bytes.size())
        return -1;
    return plugin->init_data(path, bytes.data(), static_cast<int>(bytes.size()));
}

int MusicPlayer::start_from_temp_file(Plugin* plugin, const char* name, const uint8_t* data,
                                      int size)
{
    // The name comes from an archive: keep it a plain file inside the folder.
    std::string base = get_basename(name);
    for (char& c : base) {
        // A base of "A\B.MP3" ends up as "tmp_a_b.mp3".
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (c == '/' || c == '\\')
            c = '_';
    }
    temp_name_ = std::string(kTempDir) + "/tmp_" + base;
    FILE* file = fopen(temp_name_.c_str(), "wb");
    bool saved = file != nullptr;
    if (file) {
        saved = fwrite(data, 1, static_cast<size_t>(size), file) == static_cast<size_t>(size);
        // Buffered bytes may fail to reach the disk only at fclose, so its result counts too; it
        // runs even after a short write.
        saved = (fclose(file) == 0) && saved;
    }
    if (!saved) {
        fprintf(stderr, "MusicPlayer::PlaySong - Couldn't save data to %s. %p\n",
                temp_name_.c_str(), static_cast<void*>(file));
        forget_song_files();
        return -1;
    }
    return plugin->init_file(temp_name_.c_str());
}

void MusicPlayer::forget_song_files()
{
    // Swapping gives the memory back, where clear() would keep the capacity.
    std::vector<uint8_t>().swap(song_data_);
    if (!temp_name_.empty()) {
        remove(temp_name_.c_str());
        temp_name_.clear();
    }
}

void MusicPlayer::close_current()
{
    // Taking the pointer out in one step means a second call finds null and does not close the
    // plug-in again. While draining, end_of_stream has already called close_song.
    Plugin* plugin = current_plugin_.exchange(nullptr);
    if (plugin && plugin->close_song && !draining_)
        plugin->close_song();
    draining_ = false;
    reset_ring();
}

void MusicPlayer::update_end_position()
{
    Plugin* plugin = current_plugin_;
    // -1 stands for an unknown length and is replaced by default_length in seconds. With 180 and
    // 44100 Hz stereo the length becomes 180000 ms and the end 15876000 values.
    if (plugin->length == -1) {
        const int64_t seconds = default_length;
        plugin->length = static_cast<int>(std::min<int64_t>(seconds * 1000, INT_MAX));
        end_position_ = plugin->channels * seconds * plugin->frequency;
    } else {
        end_position_ = end_position_for(plugin->length, plugin->frequency, plugin->channels);
    }
}

void MusicPlayer::set_played(int64_t values)
{
    played_ = values < 0 ? 0 : values;
    // The 64-bit count is the one used for the end test; this copy stops at INT_MAX.
    position = static_cast<int>(std::min<int64_t>(played_, INT_MAX));
}

// tune has two meanings: a subtune number when the song has several, otherwise a signed number of
// seek steps.
void MusicPlayer::SetTune(int tune)
{
    AudioLock lock;
    Plugin* plugin = current_plugin_;
    if (!plugin || !plugin->set_position)
        return;
    if (plugin->subtunes >= 2) {
        refill_allowed_ = false;
        start_subtune_locked(tune);
        refill_allowed_ = true;
    } else {
        seek_locked(tune);
    }
}

void MusicPlayer::start_subtune_locked(int tune)
{
    Plugin* plugin = current_plugin_;
    tune = std::max(0, std::min(tune, plugin->subtunes - 1));
    if (tune == subtune)
        return;
    set_played(0);
    subtune = tune;
    plugin->set_position(0, tune);
    update_end_position();
    reset_ring();
    fill_audio(0);
}

void MusicPlayer::seek_locked(int steps)
{
    Plugin* plugin = current_plugin_;
    if (strcasecmp(plugin->name, "uade") == 0)
        return;
    const double wanted = static_cast<double>(steps) * seek_step_ms(plugin->length);
    // Clamped as a double, because converting a value outside int's range is undefined.
    const int ms = static_cast<int>(std::max<double>(INT_MIN, std::min<double>(INT_MAX, wanted)));
    // The plug-in answers with the distance it moved, 0 if it could not, and the position follows
    // that answer: -20000 ms in 44100 Hz stereo takes off 1764000 values.
    const int moved = plugin->set_position(ms, 0);
    set_played(played_ +
               static_cast<int64_t>(moved / 1000.0 * plugin->frequency * plugin->channels));
}

SongStatus MusicPlayer::Status() const
{
    SongStatus s;
    // The strings are copied under the lock, so a song start, which rewrites the record under the
    // same lock, cannot change them halfway.
    AudioLock lock;
    s.playing = playing;
    s.paused = paused;
    s.fast_clock = fast_clock;
    s.position = position;
    s.subtune = subtune;
    s.volume = volume;
    s.blend = blend;
    const Plugin* plugin = current_plugin_;
    if (!plugin)
        return s;
    s.has_plugin = true;
    s.plugin_name = plugin->name ? plugin->name : "";
    s.frequency = plugin->frequency;
    s.channels = plugin->channels;
    s.length = plugin->length;
    s.subtunes = plugin->subtunes;
    s.plugin_subtune = plugin->subtune;
    // Held to the size of the status arrays, whatever count the plug-in reports.
    const int count = std::max(0, std::min(plugin->info_count, kMaxInfo));
    for (int i = 0; i < count; ++i) {
        if (plugin->info_keys)
            s.info_keys[i] = plugin->info_keys[i];
        if (plugin->info_values)
            s.info_values[i] = plugin->info_values[i];
    }
    s.info_count = count;
    return s;
}
