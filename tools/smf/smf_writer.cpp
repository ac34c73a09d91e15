#include "tools/smf/smf_writer.h"

#include <algorithm>
#include <map>

namespace smf {

namespace {

constexpr uint32_t kDefaultTempo = 500000;
constexpr int kDrumChannel = 9;

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void put_quantity(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do {
        groups[count++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (count > 1)
        out.push_back(uint8_t(groups[--count] | 0x80));
    out.push_back(groups[0]);
}

uint32_t track_end(const Track& track)
{
    uint32_t end = track.end_tick;
    for (const Event& event : track.events)
        end = std::max(end, event.tick);
    return end;
}

std::vector<uint8_t> track_bytes(const Track& track)
{
    std::vector<Event> events = track.events;
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    events.push_back({track_end(track), {0xFF, 0x2F, 0x00}});
    std::vector<uint8_t> out;
    uint32_t now = 0;
    for (const Event& event : events) {
        put_quantity(out, event.tick - now);
        now = event.tick;
        out.insert(out.end(), event.bytes.begin(), event.bytes.end());
    }
    return out;
}

// Tempo changes of all tracks by tick.
std::map<uint32_t, uint32_t> tempo_map(const Song& song)
{
    std::map<uint32_t, uint32_t> tempos;
    for (const Track& track : song.tracks)
        for (const Event& event : track.events)
            if (event.bytes.size() == 6 && event.bytes[0] == 0xFF && event.bytes[1] == 0x51)
                tempos[event.tick] =
                    uint32_t(event.bytes[3]) << 16 | uint32_t(event.bytes[4]) << 8 | event.bytes[5];
    return tempos;
}

}  // namespace

void Track::note(uint32_t tick, uint32_t ticks, int channel, int key, int velocity)
{
    events.push_back({tick, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)}});
    events.push_back({tick + ticks, {uint8_t(0x80 | channel), uint8_t(key), 0x40}});
}

void Track::program(uint32_t tick, int channel, int program)
{
    events.push_back({tick, {uint8_t(0xC0 | channel), uint8_t(program)}});
}

void Track::controller(uint32_t tick, int channel, int number, int value)
{
    events.push_back({tick, {uint8_t(0xB0 | channel), uint8_t(number), uint8_t(value)}});
}

void Track::tempo(uint32_t tick, uint32_t microseconds)
{
    events.push_back({tick,
                      {0xFF, 0x51, 0x03, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8),
                       uint8_t(microseconds)}});
}

void Track::meta_text(uint32_t tick, int type, const std::string& text)
{
    Event event{tick, {0xFF, uint8_t(type)}};
    put_quantity(event.bytes, uint32_t(text.size()));
    event.bytes.insert(event.bytes.end(), text.begin(), text.end());
    events.push_back(event);
}

std::vector<uint8_t> write(const Song& song)
{
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    put32(out, 6);
    put16(out, uint32_t(song.format));
    put16(out, uint32_t(song.tracks.size()));
    put16(out, uint32_t(song.division));
    for (const Track& track : song.tracks) {
        const std::vector<uint8_t> bytes = track_bytes(track);
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        put32(out, uint32_t(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

double tick_to_ms(const Song& song, uint32_t tick)
{
    double ms = 0;
    uint32_t from = 0;
    uint32_t tempo = kDefaultTempo;
    for (const auto& [at, microseconds] : tempo_map(song)) {
        if (at >= tick)
            break;
        ms += double(at - from) * tempo / song.division / 1000.0;
        from = at;
        tempo = microseconds;
    }
    return ms + double(tick - from) * tempo / song.division / 1000.0;
}

uint32_t last_tick(const Song& song)
{
    uint32_t end = 0;
    for (const Track& track : song.tracks)
        end = std::max(end, track_end(track));
    return end;
}

Song demo_song()
{
    Song song;
    song.tracks.resize(4);
    Track& conductor = song.tracks[0];
    conductor.text(0, "Velmora Demo Tune");
    conductor.copyright(0, "Velmora Demo");
    conductor.tempo(0, 500000);
    conductor.tempo(96 * 32, 428571);  // 140 beats a minute for the second half

    const int melody[] = {60, 64, 67, 72, 71, 67, 64, 62, 60, 62, 64, 65, 67, 69, 71, 72};
    const int bass[] = {36, 43, 41, 43};
    Track& lead = song.tracks[1];
    Track& low = song.tracks[2];
    Track& drums = song.tracks[3];
    lead.program(0, 0, 0);   // piano
    low.program(0, 1, 33);   // electric bass
    for (int bar = 0; bar < 16; ++bar) {
        const uint32_t start = uint32_t(bar) * 96 * 4;
        for (int step = 0; step < 8; ++step)
            lead.note(start + uint32_t(step) * 48, 44, 0, melody[(bar * 3 + step) % 16]);
        low.note(start, 180, 1, bass[bar % 4]);
        low.note(start + 192, 180, 1, bass[bar % 4] + 7);
        for (int beat = 0; beat < 4; ++beat) {
            drums.note(start + uint32_t(beat) * 96, 40, kDrumChannel, beat % 2 ? 38 : 36);
            drums.note(start + uint32_t(beat) * 96 + 48, 20, kDrumChannel, 42, 70);
        }
    }
    return song;
}

Song busy_song(int seconds)
{
    Song song;
    song.tracks.resize(16);
    song.tracks[0].tempo(0, 500000);  // 96 ticks = 0.5 s
    const uint32_t end = uint32_t(seconds) * 192;
    for (int channel = 0; channel < 16; ++channel) {
        Track& track = song.tracks[size_t(channel)];
        if (channel != kDrumChannel)
            track.program(0, channel, channel * 8);
        track.controller(0, channel, 10, channel * 8);  // spread across the stereo field
        const uint32_t step = channel == kDrumChannel ? 24 : 48;
        for (uint32_t tick = 0; tick + step <= end; tick += step) {
            const int key = channel == kDrumChannel ? 35 + int(tick / step) % 12
                                                    : 48 + (channel * 5 + int(tick / step) * 7) % 24;
            track.note(tick, step, channel, key, 90);
            if (channel != kDrumChannel)
                track.note(tick, step, channel, key + 4, 80);
        }
    }
    return song;
}

}  // namespace smf
