// Songs of the MIDI tests, written by our SMF writer, and the reference
// renderer's view of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/codec_test_support.h"
#include "tools/smf/smf_writer.h"

namespace timidity_test {

struct SongCase {
    const char* name;
    int format;
    bool tempo_changes;
    bool text;
    bool copyright;
    int bars;
};

// Piano and strings with drums, four beats a bar at 120 beats a minute (or
// 120, 90 and 180 with tempo changes), ending two seconds after the last
// note so that every voice has died away.
inline smf::Song make_song(const SongCase& c)
{
    smf::Song song;
    song.format = c.format;
    song.tracks.resize(c.format == 0 ? 1 : 3);
    smf::Track& conductor = song.tracks[0];
    smf::Track& melody = song.tracks[c.format == 0 ? 0 : 1];
    smf::Track& drums = song.tracks[c.format == 0 ? 0 : 2];
    const uint32_t bar = 4 * 96;
    if (c.text)
        conductor.text(0, std::string("Song ") + c.name);
    if (c.copyright)
        conductor.copyright(0, "(c) Velmora Tests");
    if (c.text)
        conductor.text(bar, "a later text");
    if (c.copyright)
        conductor.copyright(bar, "a later copyright");
    conductor.tempo(0, 500000);
    if (c.tempo_changes) {
        conductor.tempo(2 * bar, 666667);
        conductor.tempo(4 * bar, 333333);
    }
    melody.program(0, 0, 0);
    melody.program(0, 1, 48);
    for (int b = 0; b < c.bars; ++b) {
        const uint32_t start = uint32_t(b) * bar;
        for (int step = 0; step < 4; ++step)
            melody.note(start + uint32_t(step) * 96, 80, 0, 60 + (b * 4 + step * 3) % 12);
        melody.note(start, 360, 1, 48 + b % 5);
        for (int step = 0; step < 8; ++step)
            drums.note(start + uint32_t(step) * 48, 24, 9, step % 4 == 0 ? 36 : 42);
    }
    const uint32_t last_note = uint32_t(c.bars) * bar;
    const uint32_t two_seconds = c.tempo_changes ? 2 * 96 * 3 : 2 * 96 * 2;
    conductor.end_at(last_note + two_seconds);
    return song;
}

inline int song_ms(const smf::Song& song)
{
    return int(smf::tick_to_ms(song, smf::last_tick(song)));
}

inline void save_song(const std::string& path, const smf::Song& song)
{
    codec_test::write_bytes(path, smf::write(song));
}

inline bool have_timidity()
{
    return codec_test::run_command("command -v timidity > /dev/null 2>&1");
}

// Milliseconds that `timidity -Ow` renders of the file with the
// configuration; -1 when it fails.
inline int timidity_ms(const std::string& midi, const std::string& config)
{
    const std::string wav = midi + ".ref.wav";
    const std::string command =
        "timidity -s 44100 -c '" + config + "' -Ow -o '" + wav + "' '" + midi + "' > /dev/null 2>&1";
    if (!codec_test::run_command(command))
        return -1;
    const std::vector<uint8_t> bytes = codec_test::read_bytes(wav);
    std::remove(wav.c_str());
    auto le32 = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + le32(at + 4))
        if (memcmp(&bytes[at], "data", 4) == 0)
            return int(uint64_t(le32(at + 4)) / 4 * 1000 / 44100);
    return -1;
}

}  // namespace timidity_test
