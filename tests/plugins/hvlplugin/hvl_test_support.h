// Shared by the replayer and plug-in tests: tables, loading a described tune
// and rendering it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/hvlplugin/hvl_loader.h"
#include "plugins/hvlplugin/hvl_replay.h"
#include "plugins/hvlplugin/hvl_tables.h"
#include "plugins/hvlplugin/hvl_writer.h"

namespace hvltest {

struct TuneDeleter {
    void operator()(hvl_tune* t) const { hvl_FreeTune(t); }
};
using TunePtr = std::unique_ptr<hvl_tune, TuneDeleter>;

inline void init_tables()
{
    static bool done = false;
    if (!done)
        hvl_InitReplayer();
    done = true;
}

inline TunePtr parse(const std::vector<uint8_t>& bytes, uint32_t frequency = 44100, int stereo = 2)
{
    init_tables();
    return TunePtr(hvl_ParseTune(bytes.data(), uint32_t(bytes.size()), frequency, stereo));
}

inline TunePtr load(const Tune& description, uint32_t frequency = 44100, int stereo = 2)
{
    return parse(write_tune(description), frequency, stereo);
}

// Renders whole frames; returns interleaved left/right samples.
inline std::vector<int16_t> render(hvl_tune* tune, int frames)
{
    int pairs = int(tune->frequency / 50);
    std::vector<int16_t> out(size_t(frames) * pairs * 2);
    for (int f = 0; f < frames; ++f) {
        int8_t* frame = reinterpret_cast<int8_t*>(out.data() + size_t(f) * pairs * 2);
        hvl_DecodeFrame(tune, frame, frame + 2, 4);
    }
    return out;
}

// A one-channel tune: the rows of track 1 on voice 0, instrument 1 as given.
inline Tune one_voice(const std::vector<Step>& rows, const Instrument& instrument, int track_length = 4)
{
    Tune t;
    t.stereo = 4;
    t.track_length = track_length;
    t.tracks = {{}, rows};
    t.positions = {{{1, 0, 0, 0}, {}}};
    t.instruments = {instrument};
    return t;
}

// Instrument 1 of one_voice: a 50% square of 128 bytes at full volume.
inline Instrument square_lead()
{
    Instrument in;
    in.name = "square";
    in.plist = {{1, 3, false, {3, 0}, {32, 0}}};
    return in;
}

}  // namespace hvltest
