#include "emu/amiga/custom.h"

#include <algorithm>

namespace amiga {

namespace {

constexpr uint16_t kDmaEnable = 0x0200;
constexpr uint16_t kMasterEnable = 0x4000;
constexpr uint16_t kVertb = 0x0020;

// The level each INTREQ bit interrupts the CPU at.
constexpr int kLevel[14] = {1, 1, 1, 2, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6};

}  // namespace

void Custom::reset()
{
    dmacon_ = intena_ = intreq_ = adkcon_ = 0;
    beam_ = 0;
    frames_ = 0;
}

void Custom::set_ntsc(bool ntsc)
{
    cycles_per_line_ = ntsc ? kNtscCyclesPerLine : kCyclesPerLine;
    lines_per_frame_ = ntsc ? kNtscLinesPerFrame : kLinesPerFrame;
    beam_ = std::min(beam_, cycles_per_frame() - 1);
}

uint16_t Custom::set_clear(uint16_t old, uint16_t value)
{
    return (value & 0x8000) ? uint16_t(old | (value & 0x7FFF)) : uint16_t(old & ~value);
}

int Custom::interrupt_level() const
{
    if (!(intena_ & kMasterEnable))
        return 0;
    const uint16_t active = intena_ & intreq_ & 0x3FFF;
    for (int bit = 13; bit >= 0; bit--)
        if (active & (1u << bit))
            return kLevel[bit];
    return 0;
}

uint16_t Custom::read(uint32_t offset) const
{
    const uint32_t line = beam_ / cycles_per_line_;
    const uint32_t colour_clock = (beam_ % cycles_per_line_) / 2;
    switch (offset) {
    case 0x002: return dmacon_;
    // Long frames; the OCS Agnus tells NTSC by bit 12.
    case 0x004: return uint16_t(0x8000 | (lines_per_frame_ == kNtscLinesPerFrame ? 0x1000 : 0) | (line >> 8));
    case 0x006: return uint16_t((line & 0xFF) << 8 | (colour_clock & 0xFF));
    case 0x010: return adkcon_;
    case 0x01C: return intena_;
    case 0x01E: return intreq_;
    default: return 0;
    }
}

void Custom::write(uint32_t offset, uint16_t value, uint64_t now)
{
    if (offset >= 0x0A0 && offset < 0x0E0) {
        paula_.write_register(int((offset - 0x0A0) >> 4), int(offset & 0xF), value, now);
        return;
    }
    switch (offset) {
    case 0x096:
        dmacon_ = set_clear(dmacon_, value) & 0x07FF;
        paula_.set_dma((dmacon_ & kDmaEnable) ? dmacon_ & 0xF : 0, now);
        break;
    case 0x09A:
        intena_ = set_clear(intena_, value);
        break;
    case 0x09C:
        intreq_ = set_clear(intreq_, value);
        break;
    case 0x09E:
        adkcon_ = set_clear(adkcon_, value);
        paula_.set_attach(adkcon_);
        break;
    default:
        break;
    }
}

void Custom::advance(uint32_t cycles)
{
    beam_ += cycles;
    while (beam_ >= cycles_per_frame()) {
        beam_ -= cycles_per_frame();
        frames_++;
        intreq_ |= kVertb;
    }
}

}  // namespace amiga
