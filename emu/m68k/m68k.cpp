#include "emu/m68k/m68k.h"

#include <utility>

namespace m68k {

uint32_t Bus::read32(uint32_t address) { return uint32_t(read16(address)) << 16 | read16(address + 2); }
void Bus::write32(uint32_t address, uint32_t value) {
    write16(address, uint16_t(value >> 16));
    write16(address + 2, uint16_t(value));
}
uint16_t Bus::fetch16(uint32_t address) { return read16(address); }

Cpu::Cpu(Bus& bus, Model model)
    : bus_(bus), model_(model), address_mask_(model == Model::M68000 ? 0xffffff : 0xffffffff) {}

void Cpu::add_ram(const RamRegion& region) { ram_.push_back(region); }

void Cpu::reset() {
    system_byte_ = 0x2700;
    regs_[15] = bus_.read32(0);
    pc_ = bus_.read32(4);
    stopped_ = false;
    fault_ = Fault::None;
}

int Cpu::run(int cycles) {
    total_cycles_ += uint64_t(cycles);
    return cycles;
}

void Cpu::stop_run() { stop_requested_ = true; }
void Cpu::set_interrupt_level(int level) { interrupt_level_ = level & 7; }

uint16_t Cpu::sr() const {
    return uint16_t(system_byte_ | (flag_x_ ? 0x10 : 0) | (flag_n_ ? 8 : 0) | (flag_z_ ? 4 : 0) |
                    (flag_v_ ? 2 : 0) | (flag_c_ ? 1 : 0));
}
void Cpu::set_sr(uint16_t v) {
    bool was_super = system_byte_ & 0x2000;
    system_byte_ = v & 0xa700;
    flag_x_ = v & 0x10; flag_n_ = v & 8; flag_z_ = v & 4; flag_v_ = v & 2; flag_c_ = v & 1;
    if (was_super != bool(v & 0x2000)) std::swap(regs_[15], other_sp_);
}
uint32_t Cpu::usp() const { return (system_byte_ & 0x2000) ? other_sp_ : regs_[15]; }
void Cpu::set_usp(uint32_t v) { ((system_byte_ & 0x2000) ? other_sp_ : regs_[15]) = v; }
uint32_t Cpu::ssp() const { return (system_byte_ & 0x2000) ? regs_[15] : other_sp_; }
void Cpu::set_ssp(uint32_t v) { ((system_byte_ & 0x2000) ? regs_[15] : other_sp_) = v; }

}  // namespace m68k
