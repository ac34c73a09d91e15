// Random bytes as 68000/68020 code and register state: the core must never fault on the host,
// whatever it runs into (odd addresses, illegal opcodes, double faults, memory indirection).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "emu/m68k/m68k.h"

namespace {

constexpr uint32_t kRam = 0x10000;

class MirrorBus : public m68k::Bus {
  public:
    explicit MirrorBus(std::vector<uint8_t>& ram) : ram_(ram) {}
    uint8_t read8(uint32_t a) override { return ram_[a % kRam]; }
    uint16_t read16(uint32_t a) override { return uint16_t(read8(a) << 8 | read8(a + 1)); }
    void write8(uint32_t a, uint8_t v) override { ram_[a % kRam] = v; }
    void write16(uint32_t a, uint16_t v) override {
        write8(a, uint8_t(v >> 8));
        write8(a + 1, uint8_t(v));
    }

  private:
    std::vector<uint8_t>& ram_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (m68k::Model model : {m68k::Model::M68000, m68k::Model::M68020}) {
        std::vector<uint8_t> ram(kRam, 0);
        for (size_t i = 0; i < size && i < kRam; ++i) ram[i] = data[i];
        MirrorBus bus(ram);
        m68k::Cpu cpu(bus, model);
        // The low half goes through the mapped fast path, the rest through the bus.
        cpu.add_ram({0, kRam / 2, ram.data()});
        cpu.reset();
        cpu.line_a_hook = [](m68k::Cpu& c, uint16_t op) { return (op & 1) && c.d(0) != 0; };
        if (size > 0 && (data[0] & 0x80)) cpu.set_sr(0xa700);  // traced from the start
        for (int slice = 0; slice < 20 && cpu.fault() == m68k::Fault::None; ++slice) {
            cpu.set_interrupt_level(slice % 8);
            if (slice % 2) {
                cpu.run(1000);
            } else {
                for (int i = 0; i < 50; ++i) cpu.step();
            }
        }
    }
    return 0;
}
