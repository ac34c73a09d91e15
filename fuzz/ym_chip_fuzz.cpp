// Register writes made inside the chip's runs against the same writes made
// between runs: both chips must give the same samples and registers, to the
// bit. The input sets the registers, then gives writes of three bytes each: a
// gap in cycles, a register (mostly a fixed volume) and a value.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "emu/ym2149/ym2149.h"

namespace {

constexpr uint32_t kFrame = 40000;  // cycles a run_writes call takes
constexpr size_t kSetup = 14;

std::vector<ym2149::TimedWrite> timed_writes(const uint8_t* data, size_t size)
{
    std::vector<ym2149::TimedWrite> writes;
    uint32_t at = 0;
    for (; size >= 3; data += 3, size -= 3) {
        at += uint32_t(data[0]) * data[0] / 8;  // the same cycle up to about 8000 cycles on
        const uint8_t reg = data[1] < 200 ? uint8_t(8 + data[1] % 3) : uint8_t(data[1] % 14);
        writes.push_back({at, reg, data[2]});
    }
    return writes;
}

void check(bool same)
{
    if (!same)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kSetup)
        return 0;
    ym2149::Chip within, between;
    for (ym2149::Chip* chip : {&within, &between})
        for (size_t reg = 0; reg < kSetup; ++reg)
            chip->write_register(int(reg), data[reg]);
    const std::vector<ym2149::TimedWrite> writes = timed_writes(data + kSetup, size - kSetup);
    // Frame by frame, the writes' times from each frame's start.
    size_t next = 0;
    for (uint32_t start = 0; next < writes.size() || start == 0; start += kFrame) {
        std::vector<ym2149::TimedWrite> frame;
        for (; next < writes.size() && writes[next].at < start + kFrame; ++next)
            frame.push_back({writes[next].at - start, writes[next].reg, writes[next].value});
        within.run_writes(frame.data(), int(frame.size()), kFrame);
        uint32_t done = 0;
        for (const ym2149::TimedWrite& w : frame) {
            between.run(w.at - done);
            done = w.at;
            between.write_register(w.reg, w.value);
        }
        between.run(kFrame - done);
        check(within.samples_ready() == between.samples_ready());
        std::vector<int16_t> a(size_t(within.samples_ready())), b(a.size());
        within.read_samples(a.data(), int(a.size()));
        between.read_samples(b.data(), int(b.size()));
        check(a == b);
        for (int reg = 0; reg < ym2149::kRegisters; ++reg)
            check(within.read_register(reg) == between.read_register(reg));
    }
    return 0;
}
