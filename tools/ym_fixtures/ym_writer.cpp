#include "tools/ym_fixtures/ym_writer.h"

#include <cstdio>

namespace ymwriter {

namespace {

void put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void put_text(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void put_frames(std::vector<uint8_t>& out, const std::vector<Frame>& frames, int registers, bool interleaved)
{
    if (interleaved) {
        for (int r = 0; r < registers; ++r)
            for (const Frame& f : frames)
                out.push_back(f[size_t(r)]);
    } else {
        for (const Frame& f : frames)
            out.insert(out.end(), f.begin(), f.begin() + registers);
    }
}

void put_texts(std::vector<uint8_t>& out, const Tune& tune)
{
    put_text(out, tune.name);
    put_text(out, tune.author);
    put_text(out, tune.comment);
}

const std::string kCheck = "LeOnArD!";

std::vector<uint8_t> write_mix(const Tune& tune)
{
    std::vector<uint8_t> out(tune.id.begin(), tune.id.end());
    out.insert(out.end(), kCheck.begin(), kCheck.end());
    put(out, tune.drum_attributes, 4);
    put(out, uint32_t(tune.sample.size()), 4);
    put(out, uint32_t(tune.blocks.size()), 4);
    for (const MixBlock& b : tune.blocks) {
        put(out, b.start, 4);
        put(out, b.length, 4);
        put(out, b.repeats, 2);
        put(out, b.rate, 2);
    }
    put_texts(out, tune);
    out.insert(out.end(), tune.sample.begin(), tune.sample.end());
    return out;
}

std::vector<uint8_t> write_tracker(const Tune& tune)
{
    std::vector<uint8_t> out(tune.id.begin(), tune.id.end());
    out.insert(out.end(), kCheck.begin(), kCheck.end());
    const uint32_t lines = tune.voices ? uint32_t(tune.cells.size() / tune.voices) : 0;
    put(out, tune.voices, 2);
    put(out, tune.rate, 2);
    put(out, lines, 4);
    put(out, tune.loop_frame, 4);
    put(out, uint32_t(tune.samples.size()), 2);
    put(out, tune.interleaved ? 1u : 0u, 4);
    put_texts(out, tune);
    for (const TrackerSample& s : tune.samples) {
        put(out, uint32_t(s.data.size()), 2);
        if (tune.id == "YMT2") {
            put(out, s.loop_length, 4);
            put(out, s.flags, 2);
        }
        out.insert(out.end(), s.data.begin(), s.data.end());
    }
    std::vector<uint8_t> table;
    for (const TrackerCell& c : tune.cells)
        table.insert(table.end(), {c.note, c.volume, uint8_t(c.rate >> 8), uint8_t(c.rate)});
    const size_t columns = size_t(tune.voices) * 4;
    if (!tune.interleaved) {
        out.insert(out.end(), table.begin(), table.end());
        return out;
    }
    for (size_t column = 0; column < columns; ++column)
        for (uint32_t line = 0; line < lines; ++line)
            out.push_back(table[line * columns + column]);
    return out;
}

}  // namespace

std::vector<uint8_t> write(const Tune& tune)
{
    if (tune.id == "MIX1")
        return write_mix(tune);
    if (tune.id == "YMT1" || tune.id == "YMT2")
        return write_tracker(tune);
    std::vector<uint8_t> out(tune.id.begin(), tune.id.end());
    if (tune.id == "YM2!" || tune.id == "YM3!" || tune.id == "YM3b") {
        put_frames(out, tune.frames, 14, true);
        if (tune.id == "YM3b")
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(tune.loop_frame >> (8 * i)));  // little-endian
        return out;
    }
    out.insert(out.end(), kCheck.begin(), kCheck.end());
    put(out, uint32_t(tune.frames.size()), 4);
    put(out, (tune.interleaved ? 1u : 0u) | tune.drum_attributes, 4);
    if (tune.id == "YM4!") {
        put(out, uint32_t(tune.drums.size()), 4);
        put(out, tune.loop_frame, 4);
    } else {
        put(out, uint32_t(tune.drums.size()), 2);
        put(out, tune.clock, 4);
        put(out, tune.rate, 2);
        put(out, tune.loop_frame, 4);
        put(out, uint32_t(tune.extra.size()), 2);
        out.insert(out.end(), tune.extra.begin(), tune.extra.end());
    }
    for (const std::vector<uint8_t>& drum : tune.drums) {
        put(out, uint32_t(drum.size()), 4);
        out.insert(out.end(), drum.begin(), drum.end());
    }
    put_texts(out, tune);
    put_frames(out, tune.frames, 16, tune.interleaved);
    const std::string end = "End!";
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

Frame silent_frame()
{
    Frame f{};
    f[7] = 0x3F;
    f[13] = 0xFF;
    return f;
}

Frame tone_frame(int channel, int period, int volume)
{
    Frame f = silent_frame();
    f[size_t(2 * channel)] = uint8_t(period & 0xFF);
    f[size_t(2 * channel + 1)] = uint8_t((period >> 8) & 0x0F);
    f[7] = uint8_t(0x3F & ~(1 << channel));
    f[size_t(8 + channel)] = uint8_t(volume);
    return f;
}

bool save(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace ymwriter
