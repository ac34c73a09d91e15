// An Amiga player of ours on the machine, laid out as the plug-in's bridge
// lays a song out, watched tick by tick: each Paula channel's output, the
// score's messages, and memory and the CIA between the player's interrupts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "emu/amiga/machine.h"
#include "emu/amiga/song_layout.h"

namespace amiga_players {

constexpr double kRate = 44100;
// A 50 Hz CIA timer of 14187 E-clock ticks: 14188 between interrupts.
constexpr uint32_t kTickCycles = 141880;
constexpr double kTickFrames = kRate * kTickCycles / amiga::Paula::kCpuClock;
constexpr double kPaulaClock = amiga::Paula::kCpuClock / 2.0;
constexpr uint32_t kMessageSongEnd = 2, kMessageSubsongs = 5, kMessageCheckFailed = 6;

inline std::vector<uint8_t> read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A song of tools/amiga_fixtures, as committed beside the tests.
inline std::vector<uint8_t> fixture(const char* name)
{
    return read_file(std::string(VELMORA_TEST_DIR) + "/fixtures/" + name);
}

struct Message {
    uint32_t number;
    size_t frame;
    uint32_t arguments[3];
};

struct PlayerRig {
    std::vector<std::vector<int32_t>> channel{4};
    std::vector<Message> messages;
    amiga::Machine machine;
    uint32_t module_address = 0;
    size_t first_frame = 0;  // where tick 0, the first interrupt, begins

    PlayerRig()
        : machine(amiga::MachineHost{[this] {
                                         messages.push_back({long_at(0x200), channel[0].size(),
                                                             {long_at(0x204), long_at(0x208), long_at(0x20C)}});
                                     },
                                     [](const char*, int) {},
                                     [this](const int32_t c[4]) {
                                         for (int n = 0; n < 4; n++)
                                             channel[n].push_back(c[n]);
                                     },
                                     [] { return false; }})
    {
    }

    uint32_t long_at(uint32_t address)
    {
        const uint8_t* p = machine.real_address(address);
        return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    }
    // Score, player and module in memory, the machine reset, the subsong
    // asked for; false when a file is missing.
    bool load(const std::string& player_name, const std::vector<uint8_t>& module, uint32_t subsong = 0)
    {
        const std::vector<uint8_t> score = read_file(VELMORA_BUILD_DIR "/run/score");
        const std::vector<uint8_t> player = read_file(VELMORA_BUILD_DIR "/run/players/" + player_name);
        if (score.empty() || player.empty())
            return false;
        module_address = amiga::lay_out_song(machine, score, player, module);
        amiga::put_long(machine, 0x120, subsong);
        return true;
    }

    // Runs to the first sound (tick 0), then `ticks` more, calling `between`
    // with each tick's number halfway through it.
    void play(int ticks, const std::function<void(int)>& between = [](int) {})
    {
        while (!sounding() && channel[0].size() < size_t(5 * kRate))
            machine.run_for(500);
        for (int n = 0; n < 4; n++)
            for (size_t i = 0; i < channel[n].size(); i++)
                if (channel[n][i] != 0) {
                    first_frame = std::min(first_frame ? first_frame : i, i);
                    break;
                }
        machine.run_for(kTickCycles / 2);
        for (int tick = 0; tick < ticks; tick++) {
            between(tick);
            machine.run_for(kTickCycles);
        }
    }

    bool sounding() const
    {
        for (const auto& c : channel)
            if (!c.empty() && c.back() != 0)
                return true;
        return false;
    }

    // The frames of a tick, inside it: its first sound comes when the
    // player's interrupt has done its work, which takes longer when notes start.
    std::pair<size_t, size_t> tick_frames(int tick) const
    {
        const double begin = double(first_frame) + tick * kTickFrames;
        return {size_t(begin + 200), size_t(begin + kTickFrames - 60)};
    }

    // The channel's frequency in a tick: rising zero crossings, interpolated.
    double frequency(int n, int tick) const
    {
        const auto [from, to] = tick_frames(tick);
        const std::vector<int32_t>& s = channel[size_t(n)];
        double first = -1, last = -1;
        int rises = 0;
        for (size_t i = from + 1; i < to && i < s.size(); i++)
            if (s[i - 1] < 0 && s[i] >= 0) {
                const double at = double(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
                if (rises++ == 0)
                    first = at;
                last = at;
            }
        return rises < 2 ? 0 : (rises - 1) * kRate / (last - first);
    }

    // The period a wave repeating every `bytes` plays at to sound as in a tick.
    double period(int n, int tick, int bytes = 16) const
    {
        const double f = frequency(n, tick);
        return f > 0 ? kPaulaClock / (bytes * f) : 0;
    }

    // The channel's level in a tick: the median size of its output, in
    // Paula volume steps of a wave of +-`amplitude`.
    double volume(int n, int tick, int amplitude = 100) const
    {
        const auto [from, to] = tick_frames(tick);
        std::vector<int32_t> sizes;
        for (size_t i = from; i < to && i < channel[size_t(n)].size(); i++)
            sizes.push_back(std::abs(channel[size_t(n)][i]));
        if (sizes.empty())
            return 0;
        std::nth_element(sizes.begin(), sizes.begin() + long(sizes.size() / 2), sizes.end());
        return sizes[sizes.size() / 2] / (2.0 * amplitude);
    }

    double loudest(int n, int tick) const
    {
        const auto [from, to] = tick_frames(tick);
        int32_t most = 0;
        for (size_t i = from; i < to && i < channel[size_t(n)].size(); i++)
            most = std::max(most, std::abs(channel[size_t(n)][i]));
        return most;
    }

    // The tick in which the first message of a number came, or -1.
    int message_tick(uint32_t number) const
    {
        for (const Message& m : messages)
            if (m.number == number)
                return int(std::floor((double(m.frame) - double(first_frame)) / kTickFrames));
        return -1;
    }

    int8_t module_byte(uint32_t offset) { return int8_t(*machine.real_address(module_address + offset)); }
};

// A channel's period (of a wave repeating every `bytes`) and volume over ticks.
struct Expected {
    int channel, from, to;
    double period, volume;  // 0: not checked
    int bytes = 16;
};

inline void expect_ticks(const PlayerRig& rig, const std::vector<Expected>& table)
{
    for (const Expected& e : table)
        for (int tick = e.from; tick <= e.to; tick++) {
            if (e.period > 0) {
                EXPECT_NEAR(rig.period(e.channel, tick, e.bytes), e.period, e.period * 0.0015)
                    << "channel " << e.channel << " tick " << tick;
            }
            if (e.volume > 0) {
                EXPECT_NEAR(rig.volume(e.channel, tick), e.volume, 1.0) << "channel " << e.channel << " tick " << tick;
            }
        }
}

// The score's first message: the player's subsongs, 0 to `last`, and the one playing.
inline void expect_subsongs(const PlayerRig& rig, uint32_t last, uint32_t current)
{
    ASSERT_FALSE(rig.messages.empty());
    const Message& subsongs = rig.messages.front();
    EXPECT_EQ(subsongs.number, kMessageSubsongs);
    EXPECT_EQ(subsongs.arguments[0], 0u);
    EXPECT_EQ(subsongs.arguments[1], last);
    EXPECT_EQ(subsongs.arguments[2], current);
}

// Whether the player's check refuses a module: the score's last message in
// the first tenth of a second.
inline bool refused(const std::string& player, const std::vector<uint8_t>& module)
{
    PlayerRig rig;
    if (!rig.load(player, module))
        return false;
    rig.machine.run_for(amiga::Paula::kCpuClock / 10);
    return !rig.messages.empty() && rig.messages.back().number == kMessageCheckFailed;
}

}  // namespace amiga_players
