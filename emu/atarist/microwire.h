// The STE's Microwire interface and the LMC1992 volume and tone chip behind
// it. Writing the data register (0xFF8922) shifts its 16 bits out at 1 MHz,
// the bits under the mask register (0xFF8924) going to the LMC1992; while they
// shift, both registers read back rotated by the bits gone so far, and are
// whole again once all 16 are out. The LMC1992 commands that change the sound
// are kept: master volume, left and right volume, and the YM's mix.
#pragma once

#include <cstdint>

namespace atarist {

class Microwire {
  public:
    static constexpr uint32_t kData = 0x22, kMask = 0x24;  // offsets from 0xFF8900
    static constexpr uint32_t kCyclesPerBit = 8;           // CPU cycles at 8 MHz

    Microwire() { reset(); }
    // TOS's settings: full volume, the YM mixed in.
    void reset();

    // Register bytes at offsets kData..kMask + 1; now is the CPU cycle.
    uint8_t read(uint32_t offset, uint64_t now) const;
    void write(uint32_t offset, uint8_t value, uint64_t now);
    bool busy(uint64_t now) const { return now < shift_start_ + 16 * kCyclesPerBit; }
    // Applies the last command whose bits have all gone out (call as time passes).
    void update(uint64_t now);

    // Gains in 1/4096: of the YM before the mix, and of each side after it.
    int ym_gain() const { return ym_gain_; }
    int left_gain() const { return left_gain_; }
    int right_gain() const { return right_gain_; }

  private:
    uint16_t rotated(uint16_t value, uint64_t now) const;
    void command(uint16_t data, uint16_t mask);
    void update_gains();

    uint16_t data_ = 0, mask_ = 0;
    uint64_t shift_start_ = 0;
    bool command_due_ = false;
    int master_ = 40, left_ = 20, right_ = 20, mix_ = 1;  // LMC1992 settings
    int ym_gain_ = 4096, left_gain_ = 4096, right_gain_ = 4096;
};

}  // namespace atarist
