// A Motorola 68000 interpreter (with 68020 additions behind a model switch).
// It knows no machine: memory and devices are reached through a Bus.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace m68k {

enum class Model { M68000, M68020 };

// The world as the CPU sees it. Addresses are 24-bit on the 68000 (the core masks), 32-bit on the 68020.
// Word/long accesses are big-endian; the core never calls read16/read32 on odd addresses in 68000 mode
// (it raises an address error instead).
class Bus {
  public:
    virtual ~Bus() = default;
    virtual uint8_t read8(uint32_t address) = 0;
    virtual uint16_t read16(uint32_t address) = 0;
    // Defaults: two read16/write16; when the address lies in 24 bits the second wraps within them, as on
    // the 68000's bus (a 68020 bus with memory across the 16 MiB line overrides them).
    virtual uint32_t read32(uint32_t address);
    virtual void write8(uint32_t address, uint8_t value) = 0;
    virtual void write16(uint32_t address, uint16_t value) = 0;
    virtual void write32(uint32_t address, uint32_t value);
    virtual uint16_t fetch16(uint32_t address);               // default: read16
    // Interrupt acknowledge for level 1-7: a vector number, or -1 for the autovector.
    virtual int acknowledge_interrupt(int /*level*/) { return -1; }
    // RESET instruction.
    virtual void reset_devices() {}
};

// Plain RAM mapped straight, for speed (checked inside the core's access path, never a way around the bus for
// other addresses). Optional.
struct RamRegion {
    uint32_t base;
    uint32_t size;
    uint8_t* bytes;
};

enum class Fault { None, AddressError, BusError, IllegalInstruction, DoubleFault, Halted };

struct Core;

class Cpu {
  public:
    Cpu(Bus& bus, Model model = Model::M68000);
    void add_ram(const RamRegion& region);
    void reset();  // reads SSP from 0 and PC from 4 (through the bus)
    void reset(uint32_t ssp, uint32_t pc);  // the same state with SSP and PC given, no bus access
    // Runs at least `cycles` (ends after the instruction that crosses it, or early when STOP executes, the
    // CPU halts or stop_run() is called); returns the cycles used. A CPU already stopped with no interrupt
    // to take, or halted, lets the whole slice pass and returns `cycles`.
    int run(int cycles);
    // Runs one instruction, or takes one pending exception (trace, interrupt), and returns its cycles; the
    // trace exception of a traced instruction is taken by the next call. A stopped CPU with nothing to
    // take lets one cycle pass (one slot with set_cycle_slot).
    int step();
    // A bus that serves the CPU only every `cycles` cycles (a power of two, else the next one up): each
    // instruction or exception taken then lasts whole slots, and a stopped CPU idles in whole slots.
    // 1 (the default) counts every cycle.
    void set_cycle_slot(int cycles);
    void stop_run();                      // callable from a bus callback: ends run() after this instruction
    // Callable from a read, write or fetch callback: that access ends in a bus error (vector 2, the
    // group-0 frame); the value the callback returns is dropped.
    void signal_bus_error();
    void set_interrupt_level(int level);  // 0 = none, 1..7 (level 7 non-maskable, edge)
    // Line-A (0xAxxx) / line-F (0xFxxx) opcodes: when a hook is set and returns true, the host handled the
    // opcode (the core has already advanced PC past the opcode word); otherwise the normal exception is taken.
    std::function<bool(Cpu&, uint16_t opcode)> line_a_hook, line_f_hook;
    // Called for every exception the core takes (vector number, interrupts too), before it is taken; return
    // false to halt instead of taking it (fault() then says which kind: AddressError, IllegalInstruction for
    // vectors 4, 10 and 11, Halted for the others; fault_address() the access or the instruction).
    std::function<bool(Cpu&, int vector)> exception_hook;

    uint32_t d(int n) const { return regs_[n & 7]; }
    void set_d(int n, uint32_t v) { regs_[n & 7] = v; }
    uint32_t a(int n) const { return regs_[8 + (n & 7)]; }  // a(7) = active stack pointer
    void set_a(int n, uint32_t v) { regs_[8 + (n & 7)] = v; }
    uint32_t pc() const { return pc_; }
    void set_pc(uint32_t v) { pc_ = v; }
    uint16_t sr() const;
    void set_sr(uint16_t v);  // switches stacks when S changes
    uint32_t usp() const;
    void set_usp(uint32_t v);
    uint32_t ssp() const;
    void set_ssp(uint32_t v);
    uint32_t vbr() const { return vbr_; }  // 68020
    void set_vbr(uint32_t v) { vbr_ = v; }
    bool stopped() const { return stopped_; }  // after STOP, until an interrupt
    Fault fault() const { return fault_; }     // Halted after a double fault / hook refusal
    uint32_t fault_address() const { return fault_address_; }
    uint64_t total_cycles() const { return total_cycles_; }
    uint64_t total_instructions() const { return total_instructions_; }
    Model model() const { return model_; }

  private:
    friend struct Core;
    Bus& bus_;
    Model model_;
    uint32_t address_mask_;
    uint32_t odd_address_fault_;  // 1 where a word or long at an odd address faults (68000)
    uint32_t regs_[16] = {};  // D0-D7, A0-A7 (A7 = active stack)
    uint32_t pc_ = 0;
    uint32_t other_sp_ = 0;  // USP while supervisor, SSP while user
    uint32_t vbr_ = 0, sfc_ = 0, dfc_ = 0, cacr_ = 0, caar_ = 0;
    // Condition codes kept apart for speed; the system byte holds T, S and the mask.
    uint32_t flag_x_ = 0, flag_n_ = 0, flag_z_ = 0, flag_v_ = 0, flag_c_ = 0;
    uint16_t system_byte_ = 0x2700;
    int interrupt_level_ = 0, nmi_latched_ = 0;
    bool stopped_ = false, stop_requested_ = false, bus_error_pending_ = false;
    bool trace_pending_ = false;  // the last instruction ran with T set: vector 9 comes before the next one
    Fault fault_ = Fault::None;
    uint32_t fault_address_ = 0;
    uint64_t total_cycles_ = 0;
    uint64_t total_instructions_ = 0;
    int cycles_ = 0;         // cycles of the current run so far
    int slot_mask_ = 0;      // cycle slot - 1 (a power of two)
    uint16_t opcode_ = 0;
    uint32_t instruction_pc_ = 0;
    bool in_group0_ = false;
    // How the 68000 reports an address error on the access in progress: the stacked PC is pc_ + pc_skew
    // (where its prefetch stands), an (An)+/-(An) it has not yet updated is put back, program space for
    // PC-relative operands.
    struct FaultContext {
        int32_t pc_skew = 0;
        int8_t restore_reg = -1;
        int8_t address_skew = 0;
        uint8_t flags_size = 0;          // a faulting MOVE's N and Z: from this many bytes of flags_value
        bool program = false;
        bool next_opcode_in_ir = false;  // the last prefetch came first and loaded the next opcode
        bool flags_keep_vc = false;
        uint32_t restore_value = 0, flags_value = 0;
        void clear() {
            pc_skew = address_skew = 0;
            restore_reg = -1;
            flags_size = 0;
            program = next_opcode_in_ir = flags_keep_vc = false;
        }
        void restore(int reg, uint32_t value) {
            restore_reg = int8_t(reg);
            restore_value = value;
        }
    } fault_context_;
    RamRegion fast_ram_ = {0, 0, nullptr};  // the first region added
    std::vector<RamRegion> ram_;            // the others
};

}  // namespace m68k
