// The STE's DMA sound: 8-bit signed samples played from a frame of RAM at
// 6258, 12517, 25033 or 50066 Hz, mono or stereo (left byte first), once or
// looping, with a frame-end signal (it clocks MFP timer A in event mode).
// Registers are the bytes at 0xFF8900 + offset; the microwire registers and the
// others read back what was written.
#pragma once

#include <cstdint>

namespace atarist {

class SteDma {
  public:
    static constexpr uint32_t kBase = 0xFF8900, kEnd = 0xFF8940;
    static constexpr int kLevelScale = 64;

    SteDma(const uint8_t* ram, uint32_t ram_size, uint32_t cpu_clock, uint32_t output_rate);
    void reset();

    uint8_t read(uint32_t offset) const;
    void write(uint32_t offset, uint8_t value);

    // Plays for `cycles` CPU cycles; returns how many frames ended.
    int advance(uint32_t cycles);
    // The next output sample's left and right levels (signed 8-bit times
    // kLevelScale: the full swing of +-8192 is that of two YM channels at
    // their loudest, the balance of the STE's mix),
    // averaged over the DMA samples that played during it; silence when none
    // was made.
    void next_output(int& left, int& right);
    // Forgets the output samples not yet taken.
    void drop_output() { queued_ = 0; }

  private:
    uint32_t address(uint32_t offset) const;
    uint32_t rate() const;
    bool fetch();  // one DMA sample; true at the end of the frame
    // Periods of `rate` ended in `cycles` CPU cycles, the fraction kept in phase.
    uint32_t periods(uint32_t& phase, uint32_t cycles, uint32_t rate) const;
    int play(uint32_t samples, uint32_t outputs);
    void hold(uint32_t samples, uint32_t outputs);
    void add(uint32_t count);
    void queue_average();
    void queue(int left, int right);

    const uint8_t* ram_;
    uint32_t ram_size_, cpu_clock_, output_rate_;
    uint8_t regs_[kEnd - kBase];
    uint32_t counter_ = 0, frame_end_ = 0;
    int left_ = 0, right_ = 0;  // the sample playing
    uint32_t sample_phase_ = 0, output_phase_ = 0;  // of a period, in 1/cpu_clock_
    int sum_left_ = 0, sum_right_ = 0, summed_ = 0;
    // Output frames not yet taken, oldest at first_.
    static constexpr uint32_t kMaxQueued = 4096;
    struct Frame {
        int16_t left, right;
    };
    Frame output_[kMaxQueued];
    uint32_t first_ = 0, queued_ = 0;
};

}  // namespace atarist
