// A fake decoder plug-in whose samples encode their position, so a lost,
// repeated or misplaced chunk shows. Each N is an independent record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "player/plugin.h"
#include "player/plugin_helpers.h"

// Value number `index` (counted over all channels) of subtune `subtune`.
inline int16_t fake_value(int subtune, int64_t index)
{
    // The result stays in 0..32748, so it fits an int16_t, and the sequence repeats after 32749
    // values. Subtune 1 begins at 10007. The 64-bit index keeps late positions from overflowing
    // the sum.
    return static_cast<int16_t>((subtune * 10007 + index) % 32749);
}

// Options a test sets before make_fake copies them into the state. The entry points read that copy
// when called, so a test can still change fake<N>().config while the engine runs.
struct FakeConfig {
    const char* name = "fake";
    const char* extension = ".fake";
    int frequency = 44100;
    int channels = 2;
    int length = 0;
    int subtunes = 1;
    int clockfreq = 0;
    int64_t total_values = 1 << 22; // per subtune, then fill_buffer returns 0
    int start_rc = 0;
    bool use_init_data = false; // init_data instead of init_file
    bool seekable = true;       // has set_position
    bool registers = true;      // get_plugin returns the record
    // When set, fill_buffer returns this (writing at most what was asked).
    bool override_fill = false;
    int fill_result = 0;
};

// Everything one fake remembers. The record points into keys and values, so these arrays must live
// as long as the record handed to the engine.
struct FakeState {
    FakeConfig config;
    Plugin record{};
    std::string keys[kMaxInfo], values[kMaxInfo];
    bool open = false;
    int subtune = 0;
    int64_t cursor = 0; // next value index in the subtune
    int starts = 0, closes = 0, fills = 0;
    std::vector<std::pair<int, int>> set_position_calls;
    std::string last_name;
    std::vector<uint8_t> last_data;
};

template <int N> FakeState& fake()
{
    // The entry points are plain functions without a context argument, so N is how they find their
    // state. Being static, the record keeps a valid address until the program ends.
    static FakeState state;
    return state;
}

template <int N> struct FakeEntryPoints {
    static int can_handle(const char* name)
    {
        return has_extension(name, fake<N>().config.extension);
    }

    static void start_common(const char* name)
    {
        FakeState& s = fake<N>();
        ++s.starts;
        s.last_name = name;
        s.subtune = 0;
        s.cursor = 0;
        // A negative start_rc still counts as a start and fills the record, but leaves the fake
        // closed, so fill_buffer returns 0.
        s.open = s.config.start_rc >= 0;
        Plugin& r = s.record;
        r.frequency = s.config.frequency;
        r.channels = s.config.channels;
        r.length = s.config.length;
        r.subtunes = s.config.subtunes;
        r.subtune = 0;
        r.clockfreq = s.config.clockfreq;
        s.keys[0] = "Title";
        s.values[0] = name;
        r.info_keys = s.keys;
        r.info_values = s.values;
        r.info_count = 1;
    }

    static int init_file(const char* path)
    {
        FakeState& s = fake<N>();
        start_common(path);
        s.last_data.clear();
        // A path that can't be opened is no error here: last_data stays empty and start_rc
        // decides, so tests can play names without creating files.
        if (FILE* f = fopen(path, "rb")) {
            int c;
            while ((c = fgetc(f)) != EOF)
                s.last_data.push_back(static_cast<uint8_t>(c));
            fclose(f);
        }
        return s.config.start_rc;
    }

    static int init_data(const char* name, const uint8_t* data, int size)
    {
        FakeState& s = fake<N>();
        start_common(name);
        s.last_data.assign(data, data + size);
        return s.config.start_rc;
    }

    static int set_position(int ms, int subtune)
    {
        FakeState& s = fake<N>();
        s.set_position_calls.push_back({ms, subtune});
        if (!s.open)
            return 0;
        // An ms of 0 selects a subtune from its beginning. Other values move relative to cursor
        // and ignore subtune.
        if (ms == 0) {
            s.subtune = subtune;
            s.record.subtune = subtune;
            s.cursor = 0;
            return 0;
        }
        const int64_t per_second = int64_t{s.config.frequency} * s.config.channels;
        int64_t target = s.cursor + ms * per_second / 1000;
        int moved = ms;
        if (target < 0) {
            // Reports the distance really covered: at 44100 Hz stereo with cursor at 88200, a
            // request for -5000 ms returns -1000 and stops at value 0.
            moved = static_cast<int>(-s.cursor * 1000 / per_second);
            target = 0;
        }
        s.cursor = target;
        return moved;
    }

    static int fill_buffer(uint8_t* buf, int bytes)
    {
        FakeState& s = fake<N>();
        ++s.fills;
        if (!s.open)
            return 0;
        // A seek may have left cursor beyond total_values; the max turns that into an end of
        // stream.
        const int64_t left = std::max<int64_t>(0, s.config.total_values - s.cursor);
        const int values = static_cast<int>(std::min<int64_t>(bytes / 2, left));
        int written = values;
        // Written and reported amounts differ here: a fill_result of 1 << 30 still writes only the
        // values asked for, and a negative one writes none. The cursor follows what was written.
        if (s.config.override_fill)
            written = std::min(values, std::max(s.config.fill_result, 0) / 2);
        for (int i = 0; i < written; ++i) {
            const int16_t v = fake_value(s.subtune, s.cursor + i);
            memcpy(buf + 2 * i, &v, 2);
        }
        s.cursor += written;
        return s.config.override_fill ? s.config.fill_result : values * 2;
    }

    static void close_song()
    {
        FakeState& s = fake<N>();
        ++s.closes;
        s.open = false;
        s.record.info_count = 0;
    }

    static Plugin* get_plugin()
    {
        FakeState& s = fake<N>();
        if (!s.config.registers)
            return nullptr;
        s.record = Plugin{};
        s.record.name = s.config.name;
        s.record.can_handle = can_handle;
        s.record.fill_buffer = fill_buffer;
        s.record.close_song = close_song;
        if (s.config.use_init_data)
            s.record.init_data = init_data;
        else
            s.record.init_file = init_file;
        if (s.config.seekable)
            s.record.set_position = set_position;
        return &s.record;
    }
};

// Resets fake N to `config` and returns its registration function.
template <int N> PluginRegistration make_fake(const FakeConfig& config = FakeConfig())
{
    // Assigning in place clears counters and logs from earlier use but keeps the address of the
    // state.
    fake<N>() = FakeState();
    fake<N>().config = config;
    return FakeEntryPoints<N>::get_plugin;
}
