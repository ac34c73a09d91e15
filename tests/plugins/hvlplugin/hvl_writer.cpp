#include "plugins/hvlplugin/hvl_writer.h"

#include <cstdio>

namespace hvltest {

namespace {

void put16(std::vector<uint8_t>& out, int value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

int ahx_plist_command(int fx)
{
    if (fx == 0xC)
        return 6;
    if (fx == 0xF)
        return 7;
    return fx & 7;
}

bool empty(const Step& s)
{
    return s.note == 0 && s.instrument == 0 && s.fx == 0 && s.param == 0 && s.fxb == 0 && s.paramb == 0;
}

void write_step(std::vector<uint8_t>& out, const Tune& t, const Step& s)
{
    if (t.hvl) {
        if (empty(s)) {
            out.push_back(0x3F);
            return;
        }
        out.push_back(uint8_t(s.note));
        out.push_back(uint8_t(s.instrument));
        out.push_back(uint8_t(s.fx << 4 | (s.fxb & 0x0F)));
        out.push_back(uint8_t(s.param));
        out.push_back(uint8_t(s.paramb));
    } else {
        out.push_back(uint8_t(s.note << 2 | ((s.instrument >> 4) & 3)));
        out.push_back(uint8_t((s.instrument & 0x0F) << 4 | (s.fx & 0x0F)));
        out.push_back(uint8_t(s.param));
    }
}

void write_instrument(std::vector<uint8_t>& out, const Tune& t, const Instrument& in)
{
    out.push_back(uint8_t(in.volume));
    out.push_back(uint8_t((in.filter_speed & 0x1F) << 3 | (in.wave_length & 7)));
    out.push_back(uint8_t(in.attack_frames));
    out.push_back(uint8_t(in.attack_volume));
    out.push_back(uint8_t(in.decay_frames));
    out.push_back(uint8_t(in.decay_volume));
    out.push_back(uint8_t(in.sustain_frames));
    out.push_back(uint8_t(in.release_frames));
    out.push_back(uint8_t(in.release_volume));
    out.insert(out.end(), 3, 0);
    out.push_back(uint8_t((in.filter_speed & 0x20) << 2 | (in.filter_lower & 0x7F)));
    out.push_back(uint8_t(in.vibrato_delay));
    out.push_back(uint8_t((in.hard_cut_release ? 0x80 : 0) | (in.hard_cut_frames & 7) << 4 | (in.vibrato_depth & 0x0F)));
    out.push_back(uint8_t(in.vibrato_speed));
    out.push_back(uint8_t(in.square_lower));
    out.push_back(uint8_t(in.square_upper));
    out.push_back(uint8_t(in.square_speed));
    out.push_back(uint8_t(in.filter_upper & 0x3F));
    out.push_back(uint8_t(in.plist_speed));
    out.push_back(uint8_t(in.plist.size()));
    for (const PlistEntry& e : in.plist) {
        if (t.hvl) {
            out.push_back(uint8_t(e.fx[0] & 0x0F));
            out.push_back(uint8_t((e.fx[1] & 0x0F) << 3 | (e.waveform & 7)));
            out.push_back(uint8_t((e.fixed ? 0x40 : 0) | (e.note & 0x3F)));
        } else {
            out.push_back(uint8_t(ahx_plist_command(e.fx[1]) << 5 | ahx_plist_command(e.fx[0]) << 2 |
                                  ((e.waveform >> 1) & 3)));
            out.push_back(uint8_t((e.waveform & 1) << 7 | (e.fixed ? 0x40 : 0) | (e.note & 0x3F)));
        }
        out.push_back(uint8_t(e.param[0]));
        out.push_back(uint8_t(e.param[1]));
    }
}

}  // namespace

std::vector<uint8_t> write_tune(const Tune& t)
{
    const char* signature = t.hvl ? "HVL" : "THX";
    std::vector<uint8_t> out(signature, signature + 3);
    int channels = t.hvl ? t.channels : 4;
    int positions = int(t.positions.size());
    int highest_track = t.tracks.empty() ? 0 : int(t.tracks.size()) - 1;
    out.push_back(uint8_t(t.version));
    put16(out, 0);  // names offset, patched below
    out.push_back(uint8_t((t.omit_track0 ? 0x80 : 0) | ((t.speed_multiplier - 1) & 3) << 5 | ((positions >> 8) & 0x0F)));
    out.push_back(uint8_t(positions));
    if (t.hvl) {
        out.push_back(uint8_t((channels - 4) << 2 | ((t.restart >> 8) & 3)));
        out.push_back(uint8_t(t.restart));
    } else {
        put16(out, t.restart);
    }
    out.push_back(uint8_t(t.track_length));
    out.push_back(uint8_t(highest_track));
    out.push_back(uint8_t(t.instruments.size()));
    out.push_back(uint8_t(t.subsongs.size()));
    if (t.hvl) {
        out.push_back(uint8_t(t.gain_percent));
        out.push_back(uint8_t(t.stereo));
    }
    for (int start : t.subsongs)
        put16(out, start);
    for (const Position& p : t.positions)
        for (int c = 0; c < channels; ++c) {
            out.push_back(uint8_t(c < int(p.track.size()) ? p.track[c] : 0));
            out.push_back(uint8_t(c < int(p.transpose.size()) ? p.transpose[c] : 0));
        }
    for (int track = t.omit_track0 ? 1 : 0; track <= highest_track; ++track)
        for (int row = 0; row < t.track_length; ++row) {
            const std::vector<Step>& steps = t.tracks.empty() ? std::vector<Step>() : t.tracks[track];
            write_step(out, t, row < int(steps.size()) ? steps[row] : Step());
        }
    for (const Instrument& in : t.instruments)
        write_instrument(out, t, in);
    size_t names = out.size();
    out[4] = uint8_t(names >> 8);
    out[5] = uint8_t(names);
    out.insert(out.end(), t.name.begin(), t.name.end());
    out.push_back(0);
    for (const Instrument& in : t.instruments) {
        out.insert(out.end(), in.name.begin(), in.name.end());
        out.push_back(0);
    }
    return out;
}

std::string save_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(name.c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return name;
}

Tune busy_tune()
{
    Tune t;
    t.name = "busy";
    t.track_length = 16;
    t.stereo = 2;
    t.restart = 1;

    Instrument pulse;  // square with pulse-width modulation and vibrato
    pulse.name = "pulse";
    pulse.attack_frames = 3;
    pulse.decay_frames = 10;
    pulse.decay_volume = 40;
    pulse.sustain_frames = 20;
    pulse.release_frames = 30;
    pulse.square_lower = 8;
    pulse.square_upper = 48;
    pulse.square_speed = 2;
    pulse.vibrato_delay = 4;
    pulse.vibrato_speed = 6;
    pulse.vibrato_depth = 3;
    pulse.plist = {{1, 3, false, {4, 3}, {0x01, 0x20}}};

    Instrument sweep;  // sawtooth through the filter
    sweep.name = "sweep";
    sweep.wave_length = 4;
    sweep.filter_lower = 10;
    sweep.filter_upper = 50;
    sweep.filter_speed = 1;
    sweep.hard_cut_release = true;
    sweep.hard_cut_frames = 3;
    sweep.plist = {{1, 2, false, {4, 0}, {0x10, 0}}, {13, 0, false, {1, 0}, {4, 0}}, {1, 0, false, {2, 5}, {4, 0}}};
    sweep.plist_speed = 3;

    Instrument noise;  // drum: noise then a falling triangle
    noise.name = "noise";
    noise.wave_length = 3;
    noise.attack_frames = 1;
    noise.decay_frames = 6;
    noise.decay_volume = 10;
    noise.sustain_frames = 2;
    noise.release_frames = 8;
    noise.plist = {{30, 4, true, {0, 0}, {0, 0}}, {20, 1, true, {2, 0}, {20, 0}}, {0, 0, false, {0xC, 0}, {0x60, 0}}};

    Instrument ring;  // triangle ring-modulated by a sawtooth
    ring.name = "ring";
    ring.wave_length = 2;
    ring.plist = {{1, 1, false, {8, 9}, {0x8C, 0x20}}};

    t.instruments = {pulse, sweep, noise, ring};
    t.tracks.resize(5);
    std::vector<Step>& lead = t.tracks[1];
    lead = {{25, 1}, {}, {}, {}, {32, 0, 3, 8}, {}, {}, {}, {29, 1, 0xE, 0x45}, {}, {}, {0, 0, 0xA, 0x02},
            {25, 1, 0xE, 0xD2}, {}, {0, 0, 0xE, 0xC3}, {}};
    std::vector<Step>& bass = t.tracks[2];
    bass = {{13, 2}, {}, {}, {13, 2, 1, 2}, {}, {}, {20, 2}, {}, {13, 2, 7, 0x40}, {}, {18, 2, 4, 0x50},
            {}, {13, 2, 2, 3}, {}, {20, 2}, {}};
    std::vector<Step>& drums = t.tracks[3];
    for (int row = 0; row < 16; ++row)
        drums.push_back(row % 4 == 0 ? Step{37, 3} : Step{});
    std::vector<Step>& bells = t.tracks[4];
    bells = {{37, 4, 0xC, 40}, {}, {}, {}, {}, {}, {44, 4, 0xE, 0x12}, {}, {}, {}, {41, 4, 0xC, 0x55}, {},
             {}, {}, {0, 0, 0xC, 0x90}, {}};
    t.positions = {{{1, 2, 3, 4}, {0, 0, 0, 0}}, {{1, 2, 3, 4}, {5, 0, 0, 7}}, {{1, 0, 3, 4}, {-2, 0, 0, 0}}};
    t.subsongs = {1, 2};
    return t;
}

}  // namespace hvltest
