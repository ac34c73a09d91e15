// A small machine for the core's tests: 64 KiB of RAM behind the Bus interface (or mapped straight),
// a vector table pointing every vector at its own RTE-free stub, and helpers to place code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "emu/m68k/m68k.h"

namespace m68k_test {

constexpr uint32_t kMemory = 0x10000;
constexpr uint32_t kCode = 0x1000;
constexpr uint32_t kStack = 0x8000;       // supervisor stack top after reset
constexpr uint32_t kUserStack = 0x7000;
constexpr uint32_t kHandlers = 0x4000;     // vector n lands at kHandlers + 4 * n

class RamBus : public m68k::Bus {
  public:
    std::vector<uint8_t> ram = std::vector<uint8_t>(kMemory, 0);
    int resets = 0;
    int vector_for_level[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    uint8_t read8(uint32_t a) override { return a < kMemory ? ram[a] : 0xff; }
    uint16_t read16(uint32_t a) override { return uint16_t(read8(a) << 8 | read8(a + 1)); }
    void write8(uint32_t a, uint8_t v) override {
        if (a < kMemory) ram[a] = v;
    }
    void write16(uint32_t a, uint16_t v) override {
        write8(a, uint8_t(v >> 8));
        write8(a + 1, uint8_t(v));
    }
    int acknowledge_interrupt(int level) override { return vector_for_level[level]; }
    void reset_devices() override { ++resets; }
    uint16_t word(uint32_t a) { return read16(a); }
    uint32_t long_at(uint32_t a) { return uint32_t(read16(a)) << 16 | read16(a + 2); }
    void put_long(uint32_t a, uint32_t v) {
        write16(a, uint16_t(v >> 16));
        write16(a + 2, uint16_t(v));
    }
};

// Each vector's handler is a NOP followed by a branch to itself, so a taken exception is seen from the PC.
struct Machine {
    RamBus bus;
    m68k::Cpu cpu;
    explicit Machine(m68k::Model model = m68k::Model::M68000, bool mapped = false) : cpu(bus, model) {
        bus.put_long(0, kStack);
        bus.put_long(4, kCode);
        for (uint32_t v = 2; v < 256; ++v) {
            bus.put_long(v * 4, kHandlers + v * 4);
            bus.write16(kHandlers + v * 4, 0x4e71);      // NOP
            bus.write16(kHandlers + v * 4 + 2, 0x60fe);  // BRA.S *
        }
        if (mapped) cpu.add_ram({0, kMemory, bus.ram.data()});
        cpu.reset();
    }
    void code(std::initializer_list<uint16_t> words, uint32_t at = kCode) {
        for (uint16_t w : words) {
            bus.write16(at, w);
            at += 2;
        }
    }
    // Runs one instruction (at least one cycle) and returns its cycles.
    int step() { return cpu.step(); }
    uint32_t handler(int vector) const { return kHandlers + uint32_t(vector) * 4; }
    void user_mode() {
        cpu.set_usp(kUserStack);
        cpu.set_sr(0x0000);
    }
};

}  // namespace m68k_test
