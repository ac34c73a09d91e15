// The mp4ff calls the AAC plug-in uses, over FFmpeg's MP4 demuxer: the file
// is read through the caller's callbacks, samples by their index in the
// track's sample table. Texts and buffers handed out are allocated with
// malloc and freed by the caller. Tracks are numbered from 0.
#pragma once

#include <cstdint>

struct mp4ff_callback_t {
    uint32_t (*read)(void* user_data, void* buffer, uint32_t length);
    uint32_t (*write)(void* user_data, void* buffer, uint32_t length);  // unused
    uint32_t (*seek)(void* user_data, uint64_t position);               // from the start; 0 = done
    uint32_t (*truncate)(void* user_data);                              // unused
    void* user_data;
};

struct mp4ff_t;

// Reads the file's boxes; null when it is not an MP4 file we can read.
mp4ff_t* mp4ff_open_read(mp4ff_callback_t* callbacks);
void mp4ff_close(mp4ff_t* file);

int32_t mp4ff_total_tracks(const mp4ff_t* file);
// The AudioSpecificConfig of an AAC track: 0 with a new buffer, -1 (and no
// buffer) for other tracks.
int32_t mp4ff_get_decoder_config(const mp4ff_t* file, int track, unsigned char** buffer,
                                 unsigned* size);
// Duration in units of the track's time scale; -1 unknown.
int64_t mp4ff_get_track_duration(const mp4ff_t* file, int track);
int32_t mp4ff_time_scale(const mp4ff_t* file, int track);
int32_t mp4ff_num_samples(const mp4ff_t* file, int track);
// Reads sample `sample` (from 0): non-zero with a new buffer, 0 on failure
// (no such sample, a size beyond the limit, a short read).
int32_t mp4ff_read_sample(mp4ff_t* file, int track, int sample, unsigned char** buffer,
                          unsigned* size);

// 1 with a new text when the file's metadata has it, 0 without.
int32_t mp4ff_meta_get_title(const mp4ff_t* file, char** value);
int32_t mp4ff_meta_get_artist(const mp4ff_t* file, char** value);
int32_t mp4ff_meta_get_album(const mp4ff_t* file, char** value);
int32_t mp4ff_meta_get_date(const mp4ff_t* file, char** value);
int32_t mp4ff_meta_get_track(const mp4ff_t* file, char** value);
