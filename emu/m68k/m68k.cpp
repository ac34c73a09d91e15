// The interpreter: a 65,536-entry handler table built once from the pattern list at the end of this file.
// Handlers decode their own register fields; operands go through one effective-address path (MOVE has a
// handler made for each pair of addressing kinds); flags are set by one function per kind (logic, add,
// subtract). Cycle counts follow the 68000 timing tables, with the chip's operand-dependent times; an
// address error is stacked as the chip's microcode leaves it (see FaultContext).
#include "emu/m68k/m68k.h"

#include <cstdint>
#include <utility>

namespace m68k {

namespace {
constexpr uint32_t kAddress24 = 0xffffff;
// The second word of a long: a 24-bit address wraps within 24 bits.
uint32_t second_word(uint32_t address) { return address <= kAddress24 ? (address + 2) & kAddress24 : address + 2; }
}  // namespace

uint32_t Bus::read32(uint32_t address) { return uint32_t(read16(address)) << 16 | read16(second_word(address)); }
void Bus::write32(uint32_t address, uint32_t value) {
    write16(address, uint16_t(value >> 16));
    write16(second_word(address), uint16_t(value));
}
uint16_t Bus::fetch16(uint32_t address) { return read16(address); }

namespace {

// Thrown out of an instruction by an odd word/long access (68000), an odd instruction fetch, or a bus
// error a Bus callback signalled.
struct AccessFault {
    uint32_t address;
    bool write;
    bool instruction;
    bool bus_error = false;
};

// Effective-address kinds: modes 0-6, then mode 7 by register.
enum Kind { DREG, AREG, IND, POSTINC, PREDEC, DISP, INDEX, ABSW, ABSL, PCDISP, PCINDEX, IMM, NONE };
constexpr int kDecode = -1;

// Addressing-mode classes as bit sets over the kinds.
constexpr uint32_t bit(int k) { return 1u << k; }
constexpr uint32_t kAll = 0xfff;
constexpr uint32_t kData = kAll & ~bit(AREG);
constexpr uint32_t kControl = bit(IND) | bit(DISP) | bit(INDEX) | bit(ABSW) | bit(ABSL) | bit(PCDISP) | bit(PCINDEX);
constexpr uint32_t kAlterable = bit(DREG) | bit(AREG) | bit(IND) | bit(POSTINC) | bit(PREDEC) | bit(DISP) |
                                bit(INDEX) | bit(ABSW) | bit(ABSL);
constexpr uint32_t kDataAlterable = kAlterable & ~bit(AREG);
constexpr uint32_t kMemoryAlterable = kDataAlterable & ~bit(DREG);
constexpr uint32_t kControlAlterable = kControl & kAlterable;

constexpr int kind_of(int mode, int reg) { return mode < 7 ? mode : (reg < 5 ? 7 + reg : NONE); }

enum Vector {
    kBusError = 2, kAddressError = 3, kIllegal = 4, kZeroDivide = 5, kChk = 6, kTrapV = 7, kPrivilege = 8,
    kTrace = 9, kLineA = 10, kLineF = 11, kFormatError = 14,
    kAutovector = 24, kTrap0 = 32
};

// Address calculation times (byte/word, long) by kind.
constexpr uint8_t kEaCycles[2][12] = {{0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4},
                                      {0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8}};

// Set bits of a 16-bit value (no library call on hosts without a population-count instruction).
constexpr int ones16(uint32_t v) {
    v = v - ((v >> 1) & 0x5555);
    v = (v & 0x3333) + ((v >> 2) & 0x3333);
    v = (v + (v >> 4)) & 0x0f0f;
    return int((v + (v >> 8)) & 0x1f);
}

template <int S> constexpr uint32_t size_mask() { return S == 1 ? 0xffu : S == 2 ? 0xffffu : 0xffffffffu; }
template <int S> constexpr uint32_t size_msb() { return S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u; }
template <int S> constexpr int32_t sign_extend(uint32_t v) {
    return S == 1 ? int32_t(int8_t(v)) : S == 2 ? int32_t(int16_t(v)) : int32_t(v);
}

}  // namespace

struct Core {
    using Handler = void (*)(Cpu&, uint16_t);
    struct Tables {
        Handler m68000[65536];
        Handler m68020[65536];
        Tables();
    };
    static const Tables& tables() {
        static const Tables t;
        return t;
    }

    // ---- registers and flags --------------------------------------------------------------------------
    static uint32_t& D(Cpu& c, int n) { return c.regs_[n]; }
    static uint32_t& A(Cpu& c, int n) { return c.regs_[8 + n]; }
    static bool supervisor(const Cpu& c) { return c.system_byte_ & 0x2000; }
    static bool is020(const Cpu& c) { return c.model_ == Model::M68020; }

    static void set_ccr(Cpu& c, uint32_t v) {
        c.flag_x_ = (v >> 4) & 1;
        c.flag_n_ = (v >> 3) & 1;
        c.flag_z_ = (v >> 2) & 1;
        c.flag_v_ = (v >> 1) & 1;
        c.flag_c_ = v & 1;
    }
    template <int S> static void logic_flags(Cpu& c, uint32_t r) {
        c.flag_n_ = (r & size_msb<S>()) != 0;
        c.flag_z_ = (r & size_mask<S>()) == 0;
        c.flag_v_ = c.flag_c_ = 0;
    }
    // d + s + x; `extend` keeps Z when the result is zero (ADDX).
    template <int S> static uint32_t add(Cpu& c, uint32_t s, uint32_t d, uint32_t x, bool extend) {
        uint64_t wide = uint64_t(s & size_mask<S>()) + (d & size_mask<S>()) + x;
        uint32_t r = uint32_t(wide) & size_mask<S>();
        c.flag_x_ = c.flag_c_ = uint32_t(wide >> (S * 8)) & 1;
        c.flag_v_ = ((s ^ r) & (d ^ r) & size_msb<S>()) != 0;
        c.flag_n_ = (r & size_msb<S>()) != 0;
        c.flag_z_ = extend ? (c.flag_z_ && r == 0) : r == 0;
        return r;
    }
    // d - s - x; `keep_x` for CMP, `extend` keeps Z when the result is zero (SUBX, NEGX).
    template <int S> static uint32_t sub(Cpu& c, uint32_t s, uint32_t d, uint32_t x, bool extend, bool keep_x) {
        uint64_t wide = uint64_t(d & size_mask<S>()) - (s & size_mask<S>()) - x;
        uint32_t r = uint32_t(wide) & size_mask<S>();
        c.flag_c_ = uint32_t(wide >> (S * 8)) & 1;
        if (!keep_x) c.flag_x_ = c.flag_c_;
        c.flag_v_ = ((s ^ d) & (r ^ d) & size_msb<S>()) != 0;
        c.flag_n_ = (r & size_msb<S>()) != 0;
        c.flag_z_ = extend ? (c.flag_z_ && r == 0) : r == 0;
        return r;
    }
    static bool condition(const Cpu& c, int cc) {
        switch (cc) {
            case 0: return true;
            case 1: return false;
            case 2: return !c.flag_c_ && !c.flag_z_;
            case 3: return c.flag_c_ || c.flag_z_;
            case 4: return !c.flag_c_;
            case 5: return c.flag_c_;
            case 6: return !c.flag_z_;
            case 7: return c.flag_z_;
            case 8: return !c.flag_v_;
            case 9: return c.flag_v_;
            case 10: return !c.flag_n_;
            case 11: return c.flag_n_;
            case 12: return c.flag_n_ == c.flag_v_;
            case 13: return c.flag_n_ != c.flag_v_;
            case 14: return !c.flag_z_ && c.flag_n_ == c.flag_v_;
            default: return c.flag_z_ || c.flag_n_ != c.flag_v_;
        }
    }

    // ---- memory ---------------------------------------------------------------------------------------
    // The first RAM region is looked up inline; other regions and the bus are the slow path.
    [[gnu::always_inline]] static uint8_t* fast_ram(Cpu& c, uint32_t address, uint32_t length) {
        uint32_t offset = address - c.fast_ram_.base;
        return uint64_t(offset) + length <= c.fast_ram_.size ? c.fast_ram_.bytes + offset : nullptr;
    }
    static uint16_t load16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
    static uint32_t load32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
    static void store16(uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    }
    static void store32(uint8_t* p, uint32_t v) {
        store16(p, v >> 16);
        store16(p + 2, v);
    }
    static uint8_t* other_ram(Cpu& c, uint32_t address, uint32_t length) {
        for (const RamRegion& r : c.ram_)
            if (address - r.base <= r.size - length) return r.bytes + (address - r.base);
        return nullptr;
    }
    static void check_bus(Cpu& c, uint32_t address, bool write, bool instruction) {
        if (!c.bus_error_pending_) return;
        c.bus_error_pending_ = false;
        throw AccessFault{address, write, instruction, true};
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void odd_access(uint32_t address, bool write, bool instruction) {
        throw AccessFault{address, write, instruction};
    }
    [[gnu::always_inline]] static void check_alignment(Cpu& c, uint32_t address, bool write) {
        if (__builtin_expect(address & c.odd_address_fault_, 0)) odd_access(address, write, false);
    }
    [[gnu::always_inline]] static uint8_t read8(Cpu& c, uint32_t address) {
        address &= c.address_mask_;
        if (uint8_t* p = fast_ram(c, address, 1)) return *p;
        return read8_slow(c, address);
    }
    [[gnu::noinline]] static uint8_t read8_slow(Cpu& c, uint32_t address) {
        if (uint8_t* p = other_ram(c, address, 1)) return *p;
        uint8_t v = c.bus_.read8(address);
        check_bus(c, address, false, false);
        return v;
    }
    [[gnu::always_inline]] static uint16_t read16(Cpu& c, uint32_t address) {
        check_alignment(c, address, false);
        address &= c.address_mask_;
        if (uint8_t* p = fast_ram(c, address, 2)) return load16(p);
        return read16_slow(c, address);
    }
    [[gnu::noinline]] static uint16_t read16_slow(Cpu& c, uint32_t address) {
        if (uint8_t* p = other_ram(c, address, 2)) return load16(p);
        if (address & 1) return uint16_t(read8(c, address) << 8 | read8(c, address + 1));
        uint16_t v = c.bus_.read16(address);
        check_bus(c, address, false, false);
        return v;
    }
    [[gnu::always_inline]] static uint32_t read32(Cpu& c, uint32_t address) {
        check_alignment(c, address, false);
        address &= c.address_mask_;
        if (uint8_t* p = fast_ram(c, address, 4)) return load32(p);
        return read32_slow(c, address);
    }
    [[gnu::noinline]] static uint32_t read32_slow(Cpu& c, uint32_t address) {
        if (uint8_t* p = other_ram(c, address, 4)) return load32(p);
        if (address & 1) return uint32_t(read8(c, address)) << 24 | read16(c, address + 1) << 8 | read8(c, address + 3);
        uint32_t v = c.bus_.read32(address);
        check_bus(c, address, false, false);
        return v;
    }
    [[gnu::always_inline]] static void write8(Cpu& c, uint32_t address, uint32_t v) {
        address &= c.address_mask_;
        if (uint8_t* p = fast_ram(c, address, 1)) *p = uint8_t(v);
        else write8_slow(c, address, v);
    }
    [[gnu::noinline]] static void write8_slow(Cpu& c, uint32_t address, uint32_t v) {
        if (uint8_t* p = other_ram(c, address, 1)) {
            *p = uint8_t(v);
            return;
        }
        c.bus_.write8(address, uint8_t(v));
        check_bus(c, address, true, false);
    }
    [[gnu::always_inline]] static void write16(Cpu& c, uint32_t address, uint32_t v) {
        check_alignment(c, address, true);
        address &= c.address_mask_;
        if (uint8_t* p = fast_ram(c, address, 2)) store16(p, v);
        else write16_slow(c, address, v);
    }
    [[gnu::noinline]] static void write16_slow(Cpu& c, uint32_t address, uint32_t v) {
        if (uint8_t* p = other_ram(c, address, 2)) {
            store16(p, v);
        } else if (address & 1) {
            write8(c, address, v >> 8);
            write8(c, address + 1, v);
        } else {
            c.bus_.write16(address, uint16_t(v));
            check_bus(c, address, true, false);
        }
    }
    [[gnu::always_inline]] static void write32(Cpu& c, uint32_t address, uint32_t v) {
        check_alignment(c, address, true);
        address &= c.address_mask_;
        if (uint8_t* p = fast_ram(c, address, 4)) store32(p, v);
        else write32_slow(c, address, v);
    }
    [[gnu::noinline]] static void write32_slow(Cpu& c, uint32_t address, uint32_t v) {
        if (uint8_t* p = other_ram(c, address, 4)) {
            store32(p, v);
        } else if (address & 1) {
            write8(c, address, v >> 24);
            write16(c, address + 1, v >> 8);
            write8(c, address + 3, v);
        } else {
            c.bus_.write32(address, v);
            check_bus(c, address, true, false);
        }
    }
    template <int S> [[gnu::always_inline]] static uint32_t read(Cpu& c, uint32_t address) {
        return S == 1 ? read8(c, address) : S == 2 ? read16(c, address) : read32(c, address);
    }
    template <int S> [[gnu::always_inline]] static void write(Cpu& c, uint32_t address, uint32_t v) {
        if (S == 1) write8(c, address, v);
        else if (S == 2) write16(c, address, v);
        else write32(c, address, v);
    }
    [[gnu::always_inline]] static uint16_t fetch16(Cpu& c) {
        uint32_t address = c.pc_;
        if (__builtin_expect(address & 1, 0)) odd_access(address, false, true);
        c.pc_ += 2;
        address &= c.address_mask_;
        if (uint8_t* p = fast_ram(c, address, 2)) return load16(p);
        return fetch16_slow(c, address);
    }
    [[gnu::noinline]] static uint16_t fetch16_slow(Cpu& c, uint32_t address) {
        if (uint8_t* p = other_ram(c, address, 2)) return load16(p);
        uint16_t v = c.bus_.fetch16(address);
        check_bus(c, address, false, true);
        return v;
    }
    static uint32_t fetch32(Cpu& c) {
        uint32_t high = fetch16(c);
        return high << 16 | fetch16(c);
    }
    static void push16(Cpu& c, uint32_t v) { write16(c, A(c, 7) -= 2, v); }
    static void push32(Cpu& c, uint32_t v) { write32(c, A(c, 7) -= 4, v); }
    static uint32_t pop16(Cpu& c) {
        uint32_t v = read16(c, A(c, 7));
        A(c, 7) += 2;
        return v;
    }
    static uint32_t pop32(Cpu& c) {
        uint32_t v = read32(c, A(c, 7));
        A(c, 7) += 4;
        return v;
    }

    // ---- effective addresses --------------------------------------------------------------------------
    struct Operand {
        int kind;
        int reg;
        uint32_t address;  // memory address, or the immediate value
    };

    static uint32_t index_value(Cpu& c, uint16_t ext) {
        uint32_t x = c.regs_[ext >> 12];
        if (!(ext & 0x800)) x = uint32_t(int32_t(int16_t(x)));
        if (is020(c)) x <<= (ext >> 9) & 3;
        return x;
    }
    // d8(base,Xn) and, on the 68020, the full format with base/outer displacements and memory indirection.
    static uint32_t indexed(Cpu& c, uint32_t base) {
        uint16_t ext = fetch16(c);
        if (!is020(c) || !(ext & 0x100)) return base + uint32_t(int32_t(int8_t(ext))) + index_value(c, ext);
        c.cycles_ += 4;
        if (ext & 0x80) base = 0;
        uint32_t index = (ext & 0x40) ? 0 : index_value(c, ext);
        uint32_t bd = 0;
        switch ((ext >> 4) & 3) {
            case 2: bd = uint32_t(int32_t(int16_t(fetch16(c)))); break;
            case 3: bd = fetch32(c); break;
            default: break;
        }
        int select = ext & 7;
        if (select == 0) return base + bd + index;
        bool post = (ext & 4) && !(ext & 0x40);
        uint32_t intermediate = read32(c, base + bd + (post ? 0 : index));
        uint32_t od = 0;
        switch (select & 3) {
            case 2: od = uint32_t(int32_t(int16_t(fetch16(c)))); break;
            case 3: od = fetch32(c); break;
            default: break;
        }
        return intermediate + od + (post ? index : 0);
    }
    // Where the 68000's prefetch stands when an operand read at this kind of address faults.
    template <int S> [[gnu::always_inline]] static void read_fault_context(Cpu& c, int kind, int reg) {
        Cpu::FaultContext& f = c.fault_context_;
        f.clear();
        switch (kind) {
            case POSTINC:
                if (S == 4) f.restore(8 + reg, A(c, reg));  // a long (An)+ is updated after both words
                break;
            case PREDEC: f.pc_skew = S == 4 ? 0 : 2; break;
            case DISP: case INDEX: f.pc_skew = -2; break;
            case PCDISP: case PCINDEX:
                f.pc_skew = -2;
                f.program = true;
                break;
            default: break;
        }
    }
    template <int S> [[gnu::always_inline]] static uint32_t address_of(Cpu& c, int kind, int reg) {
        read_fault_context<S>(c, kind, reg);
        switch (kind) {
            case IND: return A(c, reg);
            case POSTINC: {
                uint32_t a = A(c, reg);
                A(c, reg) += (S == 1 && reg == 7) ? 2 : S;
                return a;
            }
            case PREDEC: return A(c, reg) -= (S == 1 && reg == 7) ? 2 : S;
            case DISP: return A(c, reg) + uint32_t(int32_t(int16_t(fetch16(c))));
            case INDEX: return indexed(c, A(c, reg));
            case ABSW: return uint32_t(int32_t(int16_t(fetch16(c))));
            case ABSL: return fetch32(c);
            case PCDISP: {
                uint32_t base = c.pc_;
                return base + uint32_t(int32_t(int16_t(fetch16(c))));
            }
            default: return indexed(c, c.pc_);  // PCINDEX
        }
    }
    // K is the operand's kind when the handler is made for one, else kDecode: read from the opcode.
    template <int S, int K = kDecode> [[gnu::always_inline]] static Operand operand(Cpu& c, uint16_t op) {
        int reg = op & 7;
        Operand o{K == kDecode ? kind_of((op >> 3) & 7, reg) : K, reg, 0};
        // A long operand's second word is counted once it has been read (a fault stops at the first).
        c.cycles_ += kEaCycles[S == 4 && o.kind == IMM][o.kind];
        if (o.kind == IMM) o.address = S == 4 ? fetch32(c) : fetch16(c) & size_mask<S>();
        else if (o.kind >= IND) o.address = address_of<S>(c, o.kind, reg);
        return o;
    }
    template <int S> [[gnu::always_inline]] static uint32_t get(Cpu& c, const Operand& o) {
        switch (o.kind) {
            case DREG: return D(c, o.reg) & size_mask<S>();
            case AREG: return A(c, o.reg) & size_mask<S>();
            case IMM: return o.address;
            default: {
                uint32_t v = read<S>(c, o.address);
                if (S == 4) c.cycles_ += 4;
                return v;
            }
        }
    }
    template <int S> [[gnu::always_inline]] static void put(Cpu& c, const Operand& o, uint32_t v) {
        if (o.kind == DREG) D(c, o.reg) = (D(c, o.reg) & ~size_mask<S>()) | (v & size_mask<S>());
        else if (o.kind == AREG) A(c, o.reg) = uint32_t(sign_extend<S>(v));
        else write<S>(c, o.address, v);
    }
    template <int S, int K = kDecode> [[gnu::always_inline]] static uint32_t source(Cpu& c, uint16_t op) {
        return get<S>(c, operand<S, K>(c, op));
    }
    // Address of a control operand (LEA, PEA, JMP, JSR, MOVEM) without the operand-fetch time.
    static uint32_t control_address(Cpu& c, uint16_t op) { return address_of<4>(c, kind_of((op >> 3) & 7, op & 7), op & 7); }

    // ---- exceptions -----------------------------------------------------------------------------------
    static void halt(Cpu& c, Fault f, uint32_t address) {
        c.fault_ = f;
        c.fault_address_ = address;
        c.stop_requested_ = true;
    }
    static Fault fault_of(int vector) {
        switch (vector) {
            case kBusError: return Fault::BusError;
            case kAddressError: return Fault::AddressError;
            case kIllegal: case kLineA: case kLineF: return Fault::IllegalInstruction;
            default: return Fault::Halted;
        }
    }
    // Enters supervisor state and returns the SR from before.
    static uint16_t enter_supervisor(Cpu& c) {
        uint16_t old = c.sr();
        c.set_sr(uint16_t((old | 0x2000) & 0x7fff));
        return old;
    }
    static void jump_to_vector(Cpu& c, int vector) {
        uint32_t target = read32(c, c.vbr_ + uint32_t(vector) * 4);
        c.fault_context_.clear();
        c.pc_ = target;
        c.stopped_ = false;
    }
    static bool hook_allows(Cpu& c, int vector) {
        if (!c.exception_hook || c.exception_hook(c, vector)) return true;
        halt(c, fault_of(vector), c.instruction_pc_);
        return false;
    }
    // Group 1/2 exceptions; `pc` is the address stacked. On the 68020 `format2` stacks the
    // instruction address too (CHK, TRAPV, TRAPcc, divide by zero, trace).
    static void exception(Cpu& c, int vector, uint32_t pc, bool format2 = false, int cycles = 0) {
        if (!hook_allows(c, vector)) return;
        uint16_t old = enter_supervisor(c);
        if (is020(c)) {
            if (format2) {
                push32(c, c.instruction_pc_);
                push16(c, 0x2000 | vector * 4);
            } else {
                push16(c, vector * 4);
            }
        }
        push32(c, pc);
        push16(c, old);
        jump_to_vector(c, vector);
        c.cycles_ += cycles ? cycles : vector == kZeroDivide ? 38 : 34;
    }

    // Bus and address errors: the 68000's group-0 frame (status word, access address, instruction
    // register, SR, PC); a second one while stacking it halts the CPU.
    static void access_error(Cpu& c, const AccessFault& f) {
        c.trace_pending_ = false;
        int vector = f.bus_error ? kBusError : kAddressError;
        if (c.in_group0_) {
            halt(c, Fault::DoubleFault, f.address);
            return;
        }
        Cpu::FaultContext context = c.fault_context_;
        if (is020(c)) context.clear();  // the bookkeeping is the 68000's
        if (context.restore_reg >= 0) c.regs_[context.restore_reg] = context.restore_value;
        if (context.flags_size) {
            uint32_t msb = 1u << (context.flags_size * 8 - 1);
            c.flag_n_ = (context.flags_value & msb) != 0;
            c.flag_z_ = (context.flags_value & (msb | (msb - 1))) == 0;
            if (!context.flags_keep_vc) c.flag_v_ = c.flag_c_ = 0;
        }
        uint32_t address = f.address + uint32_t(context.address_skew);
        uint32_t pc = c.pc_ + uint32_t(context.pc_skew);
        if (!hook_allows(c, vector)) {
            c.fault_address_ = address;
            return;
        }
        c.in_group0_ = true;
        try {
            uint16_t ir = context.next_opcode_in_ir ? read16(c, c.pc_) : c.opcode_;
            uint16_t old = enter_supervisor(c);
            if (is020(c)) {
                push32(c, address);
                push16(c, 0x2000 | vector * 4);
                push32(c, pc);
                push16(c, old);
            } else {
                // Status word: R/W and the function code; the upper bits hold the instruction register's.
                bool program = f.instruction || context.program;
                uint16_t status =
                    uint16_t((ir & 0xffe0) | (f.write ? 0 : 0x10) | ((old & 0x2000) ? 4 : 0) | (program ? 2 : 1));
                push32(c, pc);
                push16(c, old);
                push16(c, ir);
                push32(c, address);
                push16(c, status);
            }
            jump_to_vector(c, vector);
            c.cycles_ += f.bus_error ? 50 : 54;
        } catch (const AccessFault& again) {
            halt(c, Fault::DoubleFault, again.address);
        }
        c.in_group0_ = false;
    }
    static void interrupt(Cpu& c, int level) {
        c.nmi_latched_ = 0;
        int vector = c.bus_.acknowledge_interrupt(level);
        if (vector < 0) vector = kAutovector + level;
        if (!hook_allows(c, vector)) return;
        uint16_t old = enter_supervisor(c);
        c.system_byte_ = uint16_t((c.system_byte_ & ~0x0700) | level << 8);
        if (is020(c)) push16(c, vector * 4);
        push32(c, c.pc_);
        push16(c, old);
        jump_to_vector(c, vector);
        c.cycles_ += 44;
    }
    // Illegal, unimplemented and privileged opcodes are not traced.
    static void illegal(Cpu& c, uint16_t) { untraced_exception(c, kIllegal); }
    static void privilege(Cpu& c) { untraced_exception(c, kPrivilege); }
    static void untraced_exception(Cpu& c, int vector) {
        c.trace_pending_ = false;
        exception(c, vector, c.instruction_pc_);
    }
    static bool require_supervisor(Cpu& c) {
        if (supervisor(c)) return true;
        privilege(c);
        return false;
    }
    // An opcode the host takes costs what a NOP does.
    static void line_a(Cpu& c, uint16_t op) {
        c.cycles_ += 4;
        if (c.line_a_hook && c.line_a_hook(c, op)) return;
        c.cycles_ -= 4;
        untraced_exception(c, kLineA);
    }
    static void line_f(Cpu& c, uint16_t op) {
        c.cycles_ += 4;
        if (c.line_f_hook && c.line_f_hook(c, op)) return;
        c.cycles_ -= 4;
        untraced_exception(c, kLineF);
    }

    // ---- the run loop ---------------------------------------------------------------------------------
    static void step(Cpu& c, const Handler* table) {
        if (c.trace_pending_) {
            c.trace_pending_ = false;
            exception(c, kTrace, c.pc_, true);
            return;
        }
        int mask = (c.system_byte_ >> 8) & 7;
        if (c.nmi_latched_ || c.interrupt_level_ > mask) {
            interrupt(c, c.nmi_latched_ ? 7 : c.interrupt_level_);
            return;
        }
        c.trace_pending_ = c.system_byte_ & 0x8000;
        c.fault_context_.clear();
        c.instruction_pc_ = c.pc_;
        c.opcode_ = fetch16(c);
        ++c.total_instructions_;
        table[c.opcode_](c, c.opcode_);
    }
    // The cycles since `start` made whole slots.
    static void fill_slot(Cpu& c, int start) {
        c.cycles_ = start + ((c.cycles_ - start + c.slot_mask_) & ~c.slot_mask_);
    }
    // Made apart with slots, so that a CPU without them pays nothing per instruction.
    template <bool Slots> static int run(Cpu& c, int cycles) {
        c.cycles_ = 0;
        c.stop_requested_ = false;
        const Handler* table = c.model_ == Model::M68020 ? tables().m68020 : tables().m68000;
        while (c.cycles_ < cycles && c.fault_ == Fault::None) {
            if (c.stopped_ && !c.trace_pending_) {
                int mask = (c.system_byte_ >> 8) & 7;
                if (!c.nmi_latched_ && c.interrupt_level_ <= mask) {
                    c.cycles_ = cycles;  // idle until the next interrupt
                    if (Slots) fill_slot(c, 0);
                    break;
                }
            }
            int start = c.cycles_;
            try {
                while (c.cycles_ < cycles) {
                    start = c.cycles_;
                    step(c, table);
                    if (Slots) fill_slot(c, start);
                    if (c.stop_requested_) break;
                }
            } catch (const AccessFault& f) {
                access_error(c, f);
                if (Slots) fill_slot(c, start);
            }
            if (c.stop_requested_) break;
        }
        if (c.fault_ != Fault::None && c.cycles_ == 0) c.cycles_ = cycles;
        c.total_cycles_ += uint64_t(c.cycles_);
        return c.cycles_;
    }

    // ---- data movement --------------------------------------------------------------------------------
    // MOVE handlers are made for each source and destination kind.
    template <int S, int Source, int Destination> static void move(Cpu& c, uint16_t op) {
        uint32_t v = source<S, Source>(c, op);
        int kind = Destination, reg = (op >> 9) & 7;
        // Destination times: as the source table, with -(An) costing no more than (An); the prefetch of
        // an -(An) destination comes before the write.
        int before = kind == PREDEC ? 8 : kEaCycles[0][kind];
        c.cycles_ += before;
        Operand dst{kind, reg, kind >= IND ? address_of<S>(c, kind, reg) : 0};
        move_fault_context<S>(c, kind, reg, v, Source <= AREG);
        put<S>(c, dst, v);
        logic_flags<S>(c, v);
        c.cycles_ += 4 + kEaCycles[S == 4][kind == PREDEC ? IND : kind] - before;
    }
    // A MOVE's write: (An), (An)+ and -(An) prefetch before it (a word -(An) so far that the next opcode
    // is in IR); a faulting (An)+ and long -(An) leave An as it was; a long -(An) writes its low word
    // first. The flags stacked are the new ones, but a long's are set in halves: none yet into (An)+,
    // nor from a register into (An); the low word's from memory into (An); the high word's, V and C
    // untouched, from a register into d16(An).
    template <int S>
    [[gnu::always_inline]] static void move_fault_context(Cpu& c, int kind, int reg, uint32_t v, bool register_source) {
        Cpu::FaultContext& f = c.fault_context_;
        f.clear();
        f.flags_size = S;
        f.flags_value = v;
        if (S == 4 && (kind == POSTINC || (kind == IND && register_source))) {
            f.flags_size = 0;
        } else if (S == 4 && kind == IND) {
            f.flags_size = 2;
        } else if (S == 4 && kind == DISP && register_source) {
            f.flags_size = 2;
            f.flags_value = v >> 16;
            f.flags_keep_vc = true;
        }
        if (kind != IND && kind != POSTINC && kind != PREDEC) return;
        f.pc_skew = 2;
        f.next_opcode_in_ir = kind == PREDEC && S != 4;
        if (kind == IND || (kind == PREDEC && S != 4)) return;
        uint32_t step = (S == 1 && reg == 7) ? 2 : S;
        f.restore(8 + reg, kind == PREDEC ? A(c, reg) + step : A(c, reg) - step);
        if (kind == PREDEC) f.address_skew = 2;
    }
    template <int S> static void movea(Cpu& c, uint16_t op) {
        A(c, (op >> 9) & 7) = uint32_t(sign_extend<S>(source<S>(c, op)));
        c.cycles_ += 4;
    }
    static void moveq(Cpu& c, uint16_t op) {
        uint32_t v = uint32_t(int32_t(int8_t(op)));
        D(c, (op >> 9) & 7) = v;
        logic_flags<4>(c, v);
        c.cycles_ += 4;
    }
    // LEA times by kind; PEA takes 8 more, JSR 8 more than JMP.
    static int lea_cycles(uint16_t op) {
        static constexpr uint8_t table[12] = {0, 0, 4, 0, 0, 8, 12, 8, 12, 8, 12, 0};
        return table[kind_of((op >> 3) & 7, op & 7)];
    }
    static void lea(Cpu& c, uint16_t op) {
        A(c, (op >> 9) & 7) = control_address(c, op);
        c.cycles_ += lea_cycles(op);
    }
    static void pea(Cpu& c, uint16_t op) {
        push32(c, control_address(c, op));
        c.cycles_ += 8 + lea_cycles(op);
    }
    static void exg(Cpu& c, uint16_t op) {
        int x = (op >> 9) & 7, y = op & 7;
        switch ((op >> 3) & 0x1f) {
            case 0x08: std::swap(D(c, x), D(c, y)); break;
            case 0x09: std::swap(A(c, x), A(c, y)); break;
            default: std::swap(D(c, x), A(c, y)); break;
        }
        c.cycles_ += 6;
    }
    static void swap_words(Cpu& c, uint16_t op) {
        uint32_t& d = D(c, op & 7);
        d = d >> 16 | d << 16;
        logic_flags<4>(c, d);
        c.cycles_ += 4;
    }
    static void ext_word(Cpu& c, uint16_t op) {
        uint32_t& d = D(c, op & 7);
        d = (d & 0xffff0000) | uint16_t(int16_t(int8_t(d)));
        logic_flags<2>(c, d);
        c.cycles_ += 4;
    }
    static void ext_long(Cpu& c, uint16_t op) {
        uint32_t& d = D(c, op & 7);
        d = uint32_t(int32_t(int16_t(d)));
        logic_flags<4>(c, d);
        c.cycles_ += 4;
    }
    static void extb_long(Cpu& c, uint16_t op) {
        uint32_t& d = D(c, op & 7);
        d = uint32_t(int32_t(int8_t(d)));
        logic_flags<4>(c, d);
        c.cycles_ += 4;
    }
    // MOVEM: the mask word comes before any extension word of the address; the 68000 prefetches once
    // more before the first transfer, and writes An back only at the end.
    static void movem_fault_context(Cpu& c, int kind) {
        c.fault_context_.clear();
        c.fault_context_.pc_skew = 2;
        c.fault_context_.program = kind == PCDISP || kind == PCINDEX;
        c.cycles_ += kind == PREDEC || kind == POSTINC ? 4 : kEaCycles[0][kind];
    }
    template <int S> static void movem_to_memory(Cpu& c, uint16_t op) {
        uint16_t mask = fetch16(c);
        int mode = (op >> 3) & 7, reg = op & 7;
        int kind = kind_of(mode, reg);
        c.cycles_ += 4;
        int n = 0;
        if (mode == 4) {
            movem_fault_context(c, kind);
            if (S == 4) c.fault_context_.address_skew = 2;  // the low word goes first
            uint32_t address = A(c, reg);
            for (uint32_t m = mask; m; m &= m - 1, ++n) {  // bit 0 is A7, bit 15 D0
                address -= S;
                write<S>(c, address, c.regs_[15 - __builtin_ctz(m)]);
            }
            A(c, reg) = address;
            c.cycles_ += n * (S == 4 ? 8 : 4);
            return;
        }
        uint32_t address = address_of<4>(c, kind, reg);
        movem_fault_context(c, kind);
        for (uint32_t m = mask; m; m &= m - 1, ++n) {
            write<S>(c, address, c.regs_[__builtin_ctz(m)]);
            address += S;
        }
        c.cycles_ += n * (S == 4 ? 8 : 4);
    }
    template <int S> static void movem_to_registers(Cpu& c, uint16_t op) {
        uint16_t mask = fetch16(c);
        int mode = (op >> 3) & 7, reg = op & 7;
        int kind = kind_of(mode, reg);
        uint32_t address = mode == 3 ? A(c, reg) : address_of<4>(c, kind, reg);
        c.cycles_ += 4;
        movem_fault_context(c, kind);
        int n = 0;
        for (uint32_t m = mask; m; m &= m - 1, ++n) {
            c.regs_[__builtin_ctz(m)] = uint32_t(sign_extend<S>(read<S>(c, address)));
            address += S;
        }
        if (mode == 3) A(c, reg) = address;
        c.cycles_ += 4 + n * (S == 4 ? 8 : 4);
    }
    static void movep(Cpu& c, uint16_t op) {
        uint32_t address = A(c, op & 7) + uint32_t(int32_t(int16_t(fetch16(c))));
        uint32_t& d = D(c, (op >> 9) & 7);
        bool is_long = op & 0x40;
        int bytes = is_long ? 4 : 2;
        if (op & 0x80) {
            for (int i = 0; i < bytes; ++i) write8(c, address + 2 * i, d >> (8 * (bytes - 1 - i)));
        } else {
            uint32_t v = 0;
            for (int i = 0; i < bytes; ++i) v = v << 8 | read8(c, address + 2 * i);
            d = is_long ? v : (d & 0xffff0000) | v;
        }
        c.cycles_ += is_long ? 24 : 16;
    }
    // The 68000 reads the destination before writing it.
    static void move_from_sr(Cpu& c, uint16_t op) {
        if (is020(c) && !require_supervisor(c)) return;
        Operand o = operand<2>(c, op);
        if (!is020(c)) get<2>(c, o);
        put<2>(c, o, c.sr());
        c.cycles_ += o.kind == DREG ? 6 : 8;
    }
    static void move_from_ccr(Cpu& c, uint16_t op) {
        Operand o = operand<2>(c, op);
        put<2>(c, o, c.sr() & 0xff);
        c.cycles_ += o.kind == DREG ? 6 : 8;
    }
    static void move_to_ccr(Cpu& c, uint16_t op) {
        set_ccr(c, source<2>(c, op));
        c.cycles_ += 12;
    }
    static void move_to_sr(Cpu& c, uint16_t op) {
        if (!require_supervisor(c)) return;
        c.set_sr(uint16_t(source<2>(c, op)));
        c.cycles_ += 12;
    }
    static void move_usp(Cpu& c, uint16_t op) {
        if (!require_supervisor(c)) return;
        if (op & 8) A(c, op & 7) = c.other_sp_;
        else c.other_sp_ = A(c, op & 7);
        c.cycles_ += 4;
    }

    // ---- arithmetic and logic -------------------------------------------------------------------------
    enum class Alu { Or, And, Sub, Add, Eor, Cmp };
    template <int S> static uint32_t alu(Cpu& c, Alu kind, uint32_t s, uint32_t d) {
        switch (kind) {
            case Alu::Or: logic_flags<S>(c, s | d); return s | d;
            case Alu::And: logic_flags<S>(c, s & d); return s & d;
            case Alu::Eor: logic_flags<S>(c, s ^ d); return s ^ d;
            case Alu::Add: return add<S>(c, s, d, 0, false);
            case Alu::Sub: return sub<S>(c, s, d, 0, false, false);
            default: return sub<S>(c, s, d, 0, false, true);
        }
    }
    // <ea>,Dn for OR, AND, SUB, ADD, CMP.
    template <int S, Alu K> static void alu_to_register(Cpu& c, uint16_t op) {
        Operand o = operand<S>(c, op);
        uint32_t s = get<S>(c, o);
        uint32_t& d = D(c, (op >> 9) & 7);
        uint32_t r = alu<S>(c, K, s, d);
        if (K != Alu::Cmp) d = (d & ~size_mask<S>()) | (r & size_mask<S>());
        c.cycles_ += S != 4 ? 4 : (K == Alu::Cmp || (o.kind != DREG && o.kind != AREG && o.kind != IMM)) ? 6 : 8;
    }
    // Dn,<ea> for OR, AND, SUB, ADD, EOR.
    template <int S, Alu K> static void alu_to_memory(Cpu& c, uint16_t op) {
        Operand o = operand<S>(c, op);
        uint32_t d = get<S>(c, o);
        put<S>(c, o, alu<S>(c, K, D(c, (op >> 9) & 7), d));
        c.cycles_ += o.kind == DREG ? (S == 4 ? 8 : 4) : (S == 4 ? 12 : 8);
    }
    template <int S, Alu K> static void alu_immediate(Cpu& c, uint16_t op) {
        uint32_t s = S == 4 ? fetch32(c) : fetch16(c) & size_mask<S>();
        const int fetch = S == 4 ? 8 : 4;
        c.cycles_ += fetch;
        Operand o = operand<S>(c, op);
        uint32_t r = alu<S>(c, K, s, get<S>(c, o));
        if (K != Alu::Cmp) put<S>(c, o, r);
        if (o.kind == DREG) c.cycles_ += (S == 4 ? (K == Alu::Cmp ? 14 : 16) : 8) - fetch;
        else c.cycles_ += (K == Alu::Cmp ? (S == 4 ? 12 : 8) : (S == 4 ? 20 : 12)) - fetch;
    }
    template <Alu K> static void alu_to_ccr(Cpu& c, uint16_t) {
        uint32_t s = fetch16(c) & 0xff, ccr = c.sr() & 0xff;
        set_ccr(c, K == Alu::Or ? s | ccr : K == Alu::And ? s & ccr : s ^ ccr);
        c.cycles_ += 20;
    }
    template <Alu K> static void alu_to_sr(Cpu& c, uint16_t) {
        if (!require_supervisor(c)) return;
        uint32_t s = fetch16(c), sr = c.sr();
        c.set_sr(uint16_t(K == Alu::Or ? s | sr : K == Alu::And ? s & sr : s ^ sr));
        c.cycles_ += 20;
    }
    template <int S, bool Subtract> static void addq_subq(Cpu& c, uint16_t op) {
        uint32_t q = (op >> 9) & 7;
        if (q == 0) q = 8;
        Operand o = operand<S>(c, op);
        if (o.kind == AREG) {
            A(c, o.reg) += Subtract ? -q : q;
            c.cycles_ += 8;
            return;
        }
        uint32_t d = get<S>(c, o);
        put<S>(c, o, Subtract ? sub<S>(c, q, d, 0, false, false) : add<S>(c, q, d, 0, false));
        c.cycles_ += o.kind == DREG ? (S == 4 ? 8 : 4) : (S == 4 ? 12 : 8);
    }
    template <int S, bool Subtract> static void adda_suba(Cpu& c, uint16_t op) {
        Operand o = operand<S>(c, op);
        uint32_t s = uint32_t(sign_extend<S>(get<S>(c, o)));
        uint32_t& a = A(c, (op >> 9) & 7);
        a = Subtract ? a - s : a + s;
        c.cycles_ += S == 2 ? 8 : (o.kind == DREG || o.kind == AREG || o.kind == IMM) ? 8 : 6;
    }
    template <int S> static void cmpa(Cpu& c, uint16_t op) {
        uint32_t s = uint32_t(sign_extend<S>(source<S>(c, op)));
        sub<4>(c, s, A(c, (op >> 9) & 7), 0, false, true);
        c.cycles_ += 6;
    }
    // CMPM (Ay)+,(Ax)+: a faulting source has moved by two, a faulting destination not at all.
    template <int S> static void cmpm(Cpu& c, uint16_t op) {
        int y = op & 7, x = (op >> 9) & 7;
        c.cycles_ += 4;
        uint32_t source_address = address_of<S>(c, POSTINC, y);
        c.fault_context_.clear();
        c.fault_context_.pc_skew = 2;
        if (S == 4) c.fault_context_.restore(8 + y, source_address + 2);
        uint32_t s = read<S>(c, source_address);
        c.cycles_ += S == 4 ? 8 : 4;
        uint32_t destination_address = address_of<S>(c, POSTINC, x);
        c.fault_context_.pc_skew = 2;
        c.fault_context_.restore(8 + x, destination_address);
        uint32_t d = read<S>(c, destination_address);
        sub<S>(c, s, d, 0, false, true);
        c.cycles_ += S == 4 ? 8 : 4;
    }
    // ADDX, SUBX, ABCD, SBCD: Dy,Dx or -(Ay),-(Ax). The memory form prefetches before its reads; a long
    // one reads the low word first and leaves a faulting An as it was.
    template <int S> static uint32_t predecrement_read(Cpu& c, int reg) {
        uint32_t before = A(c, reg);
        uint32_t address = address_of<S>(c, PREDEC, reg);
        c.fault_context_.pc_skew = 2;
        if (S == 4) {
            c.fault_context_.restore(8 + reg, before);
            c.fault_context_.address_skew = 2;
        }
        return address;
    }
    template <int S> static void extended(Cpu& c, uint16_t op, uint32_t (*f)(Cpu&, uint32_t, uint32_t), int reg_cycles,
                                          int mem_cycles) {
        int x = (op >> 9) & 7, y = op & 7;
        if (op & 8) {
            c.cycles_ += 6;
            uint32_t s = read<S>(c, predecrement_read<S>(c, y));
            c.cycles_ += S == 4 ? 8 : 4;
            uint32_t address = predecrement_read<S>(c, x);
            write<S>(c, address, f(c, s, read<S>(c, address)));
            c.cycles_ += mem_cycles - 6 - (S == 4 ? 8 : 4);
        } else {
            uint32_t& d = D(c, x);
            d = (d & ~size_mask<S>()) | f(c, D(c, y) & size_mask<S>(), d & size_mask<S>());
            c.cycles_ += reg_cycles;
        }
    }
    template <int S> static uint32_t addx_op(Cpu& c, uint32_t s, uint32_t d) { return add<S>(c, s, d, c.flag_x_, true); }
    template <int S> static uint32_t subx_op(Cpu& c, uint32_t s, uint32_t d) {
        return sub<S>(c, s, d, c.flag_x_, true, false);
    }
    template <int S> static void addx(Cpu& c, uint16_t op) {
        extended<S>(c, op, addx_op<S>, S == 4 ? 8 : 4, S == 4 ? 30 : 18);
    }
    template <int S> static void subx(Cpu& c, uint16_t op) {
        extended<S>(c, op, subx_op<S>, S == 4 ? 8 : 4, S == 4 ? 30 : 18);
    }
    // BCD as the chip does it: a binary sum, then a decimal correction of 6 per digit; V is the
    // correction's overflow. Digits above 9 come out as the same arithmetic makes them.
    static uint32_t bcd_add(Cpu& c, uint32_t s, uint32_t d) {
        int binary = int(d + s + c.flag_x_);
        int correction = int(d & 15) + int(s & 15) + int(c.flag_x_) > 9 ? 6 : 0;
        c.flag_c_ = binary > 0x99;
        if (c.flag_c_) correction += 0x60;
        uint32_t r = uint32_t(binary + correction) & 0xff;
        c.flag_v_ = (~uint32_t(binary) & r & 0x80) != 0;
        return bcd_flags(c, r);
    }
    static uint32_t bcd_sub(Cpu& c, uint32_t s, uint32_t d) {
        int binary = int(d) - int(s) - int(c.flag_x_);
        int correction = int(d & 15) - int(s & 15) - int(c.flag_x_) < 0 ? 6 : 0;
        if (binary < 0) correction += 0x60;
        int corrected = binary - correction;
        c.flag_c_ = corrected < 0;  // the low digit's correction can borrow too
        uint32_t r = uint32_t(corrected) & 0xff;
        c.flag_v_ = (uint32_t(binary) & ~r & 0x80) != 0;
        return bcd_flags(c, r);
    }
    static uint32_t bcd_flags(Cpu& c, uint32_t r) {
        c.flag_x_ = c.flag_c_;
        if (r) c.flag_z_ = 0;
        c.flag_n_ = r >> 7;
        return r;
    }
    static void abcd(Cpu& c, uint16_t op) { extended<1>(c, op, bcd_add, 6, 18); }
    static void sbcd(Cpu& c, uint16_t op) { extended<1>(c, op, bcd_sub, 6, 18); }
    static void nbcd(Cpu& c, uint16_t op) {
        Operand o = operand<1>(c, op);
        put<1>(c, o, bcd_sub(c, get<1>(c, o), 0));
        c.cycles_ += o.kind == DREG ? 6 : 8;
    }

    // NEGX, CLR, NEG, NOT.
    enum class Unary { Negx, Clr, Neg, Not };
    template <int S, Unary K> static void unary(Cpu& c, uint16_t op) {
        Operand o = operand<S>(c, op);
        uint32_t d = get<S>(c, o), r;
        switch (K) {
            case Unary::Negx: r = sub<S>(c, d, 0, c.flag_x_, true, false); break;
            case Unary::Clr: r = 0; logic_flags<S>(c, 0); break;
            case Unary::Neg: r = sub<S>(c, d, 0, 0, false, false); break;
            default: r = ~d; logic_flags<S>(c, r); break;
        }
        put<S>(c, o, r);
        c.cycles_ += o.kind == DREG ? (S == 4 ? 6 : 4) : (S == 4 ? 12 : 8);
    }
    template <int S> static void tst(Cpu& c, uint16_t op) {
        logic_flags<S>(c, source<S>(c, op));
        c.cycles_ += 4;
    }
    static void tas(Cpu& c, uint16_t op) {
        Operand o = operand<1>(c, op);
        uint32_t v = get<1>(c, o);
        logic_flags<1>(c, v);
        put<1>(c, o, v | 0x80);
        c.cycles_ += o.kind == DREG ? 4 : 14;
    }
    static void mulu(Cpu& c, uint16_t op) {
        uint32_t s = source<2>(c, op);
        uint32_t& d = D(c, (op >> 9) & 7);
        d = (d & 0xffff) * s;
        logic_flags<4>(c, d);
        c.cycles_ += 38 + 2 * ones16(s);
    }
    static void muls(Cpu& c, uint16_t op) {
        uint32_t s = source<2>(c, op);
        uint32_t& d = D(c, (op >> 9) & 7);
        d = uint32_t(int32_t(int16_t(d)) * int32_t(int16_t(s)));
        logic_flags<4>(c, d);
        c.cycles_ += 38 + 2 * ones16((s ^ (s << 1)) & 0xffff);
    }
    // Division times follow the 68000's shift-and-subtract loop over quotient bits 15-1: a 0 bit costs 4
    // cycles, a 1 bit 2, or nothing when the remainder had its top bit set (only possible with a divisor
    // above $8000). An overflow found before the loop leaves at once.
    static int divu_cycles(uint32_t dividend, uint32_t divisor) {
        if ((dividend >> 16) >= divisor) return 10;
        if (divisor <= 0x8000) return 106 + 2 * (15 - ones16((dividend / divisor) & 0xfffe));
        uint32_t high_divisor = divisor << 16;
        int cycles = 76;
        for (int i = 0; i < 15; ++i) {
            bool top = dividend & 0x80000000u;
            dividend <<= 1;
            if (top) {
                dividend -= high_divisor;
            } else {
                cycles += 4;
                if (dividend >= high_divisor) {
                    dividend -= high_divisor;
                    cycles -= 2;
                }
            }
        }
        return cycles;
    }
    static int divs_cycles(int32_t dividend, int32_t divisor) {
        uint32_t magnitude = dividend < 0 ? 0u - uint32_t(dividend) : uint32_t(dividend);
        uint32_t divisor_magnitude = uint32_t(divisor < 0 ? -divisor : divisor);
        int cycles = dividend < 0 ? 14 : 12;
        if ((magnitude >> 16) >= divisor_magnitude) return cycles + 4;
        cycles += 110;
        if (divisor >= 0) cycles += dividend < 0 ? 2 : -2;
        uint32_t quotient = magnitude / divisor_magnitude;
        return cycles + 2 * (15 - ones16(quotient & 0xfffe));  // 2 per 0 among bits 15-1
    }
    // An overflow leaves the register alone and sets N and V.
    static void division_overflow(Cpu& c) {
        c.flag_n_ = c.flag_v_ = 1;
        c.flag_z_ = c.flag_c_ = 0;
    }
    static void divu(Cpu& c, uint16_t op) {
        uint32_t s = source<2>(c, op);
        uint32_t& d = D(c, (op >> 9) & 7);
        if (s == 0) {
            c.flag_c_ = 0;
            exception(c, kZeroDivide, c.pc_, true);
            return;
        }
        c.cycles_ += divu_cycles(d, s);
        uint32_t q = d / s, r = d % s;
        if (q > 0xffff) {
            division_overflow(c);
        } else {
            d = r << 16 | q;
            logic_flags<2>(c, q);
        }
    }
    static void divs(Cpu& c, uint16_t op) {
        int32_t s = int16_t(source<2>(c, op));
        uint32_t& d = D(c, (op >> 9) & 7);
        if (s == 0) {
            c.flag_c_ = 0;
            exception(c, kZeroDivide, c.pc_, true);
            return;
        }
        c.cycles_ += divs_cycles(int32_t(d), s);
        int64_t q = int64_t(int32_t(d)) / s, r = int64_t(int32_t(d)) % s;
        if (q > 32767 || q < -32768) {
            division_overflow(c);
        } else {
            d = uint32_t(r) << 16 | (uint32_t(q) & 0xffff);
            logic_flags<2>(c, uint32_t(q));
        }
    }
    // CHK: N tells the register's sign, Z a zero register, V and C are cleared. A negative register
    // traps 2 cycles later when its difference from the bound, as a 16-bit subtraction, is negative.
    template <int S> static void chk(Cpu& c, uint16_t op) {
        int32_t bound = sign_extend<S>(source<S>(c, op));
        int32_t v = sign_extend<S>(D(c, (op >> 9) & 7));
        c.flag_n_ = v < 0;
        c.flag_z_ = v == 0;
        c.flag_v_ = c.flag_c_ = 0;
        if (v > bound || v < 0) {
            bool difference_negative = sign_extend<S>(uint32_t(v) - uint32_t(bound)) < 0;
            exception(c, kChk, c.pc_, true, v < 0 && difference_negative ? 40 : 38);
        } else {
            c.cycles_ += 10;
        }
    }

    // ---- shifts and rotates ---------------------------------------------------------------------------
    // One shift of `count` (0-63) of kind 0 AS, 1 LS, 2 ROX, 3 RO; `left` selects the direction.
    template <int S> static uint32_t shift(Cpu& c, int kind, bool left, uint32_t v, unsigned count) {
        constexpr unsigned bits = S * 8;
        v &= size_mask<S>();
        uint32_t r = v;
        c.flag_v_ = 0;
        if (count == 0) {
            c.flag_c_ = kind == 2 ? c.flag_x_ : 0;
        } else if (kind == 2) {
            uint32_t x = c.flag_x_;
            for (unsigned n = count % (bits + 1); n; --n) {
                uint32_t out = left ? (r >> (bits - 1)) & 1 : r & 1;
                r = left ? ((r << 1) | x) : ((r >> 1) | (x << (bits - 1)));
                r &= size_mask<S>();
                x = out;
            }
            c.flag_x_ = c.flag_c_ = x;
        } else if (kind == 3) {
            unsigned n = count % bits;
            if (n) r = (left ? (v << n | v >> (bits - n)) : (v >> n | v << (bits - n))) & size_mask<S>();
            c.flag_c_ = left ? r & 1 : (r >> (bits - 1)) & 1;
        } else {
            bool arithmetic = kind == 0;
            if (left) {
                if (count < bits) {
                    r = (v << count) & size_mask<S>();
                    c.flag_c_ = (v >> (bits - count)) & 1;
                    uint32_t top = (size_mask<S>() << (bits - count - 1)) & size_mask<S>();
                    if (arithmetic) c.flag_v_ = (v & top) != 0 && (v & top) != top;
                } else {
                    r = 0;
                    c.flag_c_ = count == bits ? v & 1 : 0;
                    if (arithmetic) c.flag_v_ = v != 0;
                }
            } else {
                bool negative = arithmetic && (v & size_msb<S>());
                if (count < bits) {
                    r = v >> count;
                    if (negative) r |= (size_mask<S>() << (bits - count)) & size_mask<S>();
                    c.flag_c_ = (v >> (count - 1)) & 1;
                } else {
                    r = negative ? size_mask<S>() : 0;
                    c.flag_c_ = arithmetic ? negative : count == bits ? v >> (bits - 1) : 0;
                }
            }
            c.flag_x_ = c.flag_c_;
        }
        c.flag_n_ = (r & size_msb<S>()) != 0;
        c.flag_z_ = r == 0;
        return r;
    }
    template <int S> static void shift_register(Cpu& c, uint16_t op) {
        unsigned count = (op >> 9) & 7;
        if (op & 0x20) count = D(c, count) & 63;
        else if (count == 0) count = 8;
        uint32_t& d = D(c, op & 7);
        d = (d & ~size_mask<S>()) | shift<S>(c, (op >> 3) & 3, op & 0x100, d, count);
        c.cycles_ += (S == 4 ? 8 : 6) + 2 * int(count);
    }
    static void shift_memory(Cpu& c, uint16_t op) {
        Operand o = operand<2>(c, op);
        put<2>(c, o, shift<2>(c, (op >> 9) & 3, op & 0x100, get<2>(c, o), 1));
        c.cycles_ += 8;
    }

    // ---- bit operations -------------------------------------------------------------------------------
    // kind: 0 BTST, 1 BCHG, 2 BCLR, 3 BSET.
    static void bit_op(Cpu& c, uint16_t op, uint32_t bit, bool immediate) {
        int kind = (op >> 6) & 3;
        Operand o = operand<1>(c, op);
        if (o.kind == DREG) {
            uint32_t& d = D(c, o.reg);
            uint32_t m = 1u << (bit & 31);
            c.flag_z_ = !(d & m);
            if (kind == 1) d ^= m;
            else if (kind == 2) d &= ~m;
            else if (kind == 3) d |= m;
            int low_bit = kind != 0 && (bit & 31) < 16 ? 2 : 0;  // the low word is done sooner
            c.cycles_ += (kind == 0 ? 6 : kind == 2 ? 10 : 8) - low_bit + (immediate ? 4 : 0);
            return;
        }
        uint32_t v = get<1>(c, o), m = 1u << (bit & 7);
        c.flag_z_ = !(v & m);
        if (kind != 0) put<1>(c, o, kind == 1 ? v ^ m : kind == 2 ? v & ~m : v | m);
        c.cycles_ += (kind == 0 ? (o.kind == IMM ? 6 : 4) : 8) + (immediate ? 4 : 0);
    }
    static void bit_dynamic(Cpu& c, uint16_t op) { bit_op(c, op, D(c, (op >> 9) & 7), false); }
    static void bit_static(Cpu& c, uint16_t op) { bit_op(c, op, fetch16(c) & 0xff, true); }

    // ---- program control ------------------------------------------------------------------------------
    // A jump taking `cycles`. On the 68000 an odd target faults at once, on the fetch there, stacking
    // `stacked_pc`; the second prefetch never happens.
    static void jump(Cpu& c, uint32_t target, uint32_t stacked_pc, int cycles) {
        c.cycles_ += cycles;
        if ((target & 1) && !is020(c)) {
            c.cycles_ -= 4;
            c.fault_context_.clear();
            c.fault_context_.pc_skew = int32_t(stacked_pc - c.pc_);
            throw AccessFault{target, false, true};
        }
        c.pc_ = target;
    }
    static void bcc(Cpu& c, uint16_t op) {
        uint32_t base = c.pc_;
        int32_t disp = int8_t(op);
        bool wide = disp == 0 || (disp == -1 && is020(c));
        if (disp == 0) disp = int16_t(fetch16(c));
        else if (disp == -1 && is020(c)) disp = int32_t(fetch32(c));
        int cc = (op >> 8) & 15;
        uint32_t target = base + uint32_t(disp);
        if (cc == 1) {  // BSR
            push32(c, c.pc_);
            jump(c, target, target, 18);
        } else if (condition(c, cc)) {
            jump(c, target, base, 10);
        } else {
            c.cycles_ += wide ? 12 : 8;
        }
    }
    static void dbcc(Cpu& c, uint16_t op) {
        uint32_t base = c.pc_;
        int32_t disp = int16_t(fetch16(c));
        if (condition(c, (op >> 8) & 15)) {
            c.cycles_ += 12;
            return;
        }
        uint32_t& d = D(c, op & 7);
        uint16_t counter = uint16_t(d - 1);
        if (counter != 0xffff) {
            jump(c, base + uint32_t(disp), c.pc_, 10);  // the counter is written once the branch is taken
            d = (d & 0xffff0000) | counter;
        } else {
            d = (d & 0xffff0000) | counter;
            c.cycles_ += 14;
        }
    }
    static void scc(Cpu& c, uint16_t op) {
        Operand o = operand<1>(c, op);
        bool t = condition(c, (op >> 8) & 15);
        put<1>(c, o, t ? 0xff : 0);
        c.cycles_ += o.kind == DREG ? (t ? 6 : 4) : 8;
    }
    static void trapcc(Cpu& c, uint16_t op) {
        if ((op & 7) == 2) fetch16(c);
        else if ((op & 7) == 3) fetch32(c);
        if (condition(c, (op >> 8) & 15)) exception(c, kTrapV, c.pc_, true);
        else c.cycles_ += 4;
    }
    static int jump_cycles(int kind, bool jsr) {
        static constexpr uint8_t jmp[12] = {0, 0, 8, 0, 0, 10, 14, 10, 12, 10, 14, 0};
        return jmp[kind] + (jsr ? 8 : 0);
    }
    static void jmp(Cpu& c, uint16_t op) {
        uint32_t target = control_address(c, op);
        jump(c, target, c.instruction_pc_ + 2, jump_cycles(kind_of((op >> 3) & 7, op & 7), false));
    }
    static void jsr(Cpu& c, uint16_t op) {
        uint32_t target = control_address(c, op);
        int cycles = jump_cycles(kind_of((op >> 3) & 7, op & 7), true);
        if ((target & 1) && !is020(c)) jump(c, target, c.pc_, cycles - 8);  // faults before the push
        push32(c, c.pc_);
        jump(c, target, c.pc_, cycles);
    }
    static void rts(Cpu& c, uint16_t) { jump(c, pop32(c), c.pc_, 16); }
    static void rtr(Cpu& c, uint16_t) {
        set_ccr(c, pop16(c));
        jump(c, pop32(c), c.pc_, 20);
    }
    static void rtd(Cpu& c, uint16_t) {
        int32_t disp = int16_t(fetch16(c));
        c.pc_ = pop32(c);
        A(c, 7) += uint32_t(disp);
        c.cycles_ += 16;
    }
    static void rte(Cpu& c, uint16_t) {
        if (!require_supervisor(c)) return;
        uint32_t sp = A(c, 7);
        uint16_t sr = uint16_t(read16(c, sp));
        uint32_t pc = read32(c, sp + 2);
        uint32_t frame = 6;
        if (is020(c)) {
            int format = read16(c, sp + 6) >> 12;
            if (format != 0 && format != 2) {
                exception(c, kFormatError, c.instruction_pc_);
                return;
            }
            frame = format == 0 ? 8 : 12;
        }
        A(c, 7) = sp + frame;
        c.set_sr(sr);
        jump(c, pc, c.pc_, 20);
    }
    static void link(Cpu& c, uint16_t op) {
        int32_t disp = int16_t(fetch16(c));
        push32(c, A(c, op & 7));
        A(c, op & 7) = A(c, 7);
        A(c, 7) += uint32_t(disp);
        c.cycles_ += 16;
    }
    static void link_long(Cpu& c, uint16_t op) {
        uint32_t disp = fetch32(c);
        push32(c, A(c, op & 7));
        A(c, op & 7) = A(c, 7);
        A(c, 7) += disp;
        c.cycles_ += 16;
    }
    // The frame pointer is read before A7 changes, so an odd one faults with the stack as it was.
    static void unlk(Cpu& c, uint16_t op) {
        uint32_t& an = A(c, op & 7);
        c.fault_context_.pc_skew = 2;
        c.cycles_ += 4;
        uint32_t saved = read32(c, an);
        A(c, 7) = an + 4;
        an = saved;
        c.cycles_ += 8;
    }
    static void trap(Cpu& c, uint16_t op) { exception(c, kTrap0 + (op & 15), c.pc_); }
    static void trapv(Cpu& c, uint16_t) {
        if (c.flag_v_) exception(c, kTrapV, c.pc_, true);
        else c.cycles_ += 4;
    }
    static void nop(Cpu& c, uint16_t) { c.cycles_ += 4; }
    static void reset_instruction(Cpu& c, uint16_t) {
        if (!require_supervisor(c)) return;
        c.bus_.reset_devices();
        c.cycles_ += 132;
    }
    static void stop(Cpu& c, uint16_t) {
        if (!require_supervisor(c)) return;
        c.set_sr(fetch16(c));
        c.stopped_ = true;
        c.stop_requested_ = true;
        c.cycles_ += 4;
    }

    // ---- 68020 additions ------------------------------------------------------------------------------
    static void mul_long(Cpu& c, uint16_t op) {
        uint16_t ext = fetch16(c);
        uint32_t s = source<4>(c, op);
        uint32_t& low = D(c, (ext >> 12) & 7);
        bool is_signed = ext & 0x800, quad = ext & 0x400;
        uint64_t r = is_signed ? uint64_t(int64_t(int32_t(low)) * int32_t(s)) : uint64_t(low) * s;
        c.flag_c_ = 0;
        if (quad) {
            D(c, ext & 7) = uint32_t(r >> 32);
            low = uint32_t(r);
            c.flag_n_ = r >> 63;
            c.flag_z_ = r == 0;
            c.flag_v_ = 0;
        } else {
            low = uint32_t(r);
            c.flag_n_ = low >> 31;
            c.flag_z_ = low == 0;
            c.flag_v_ = is_signed ? int64_t(r) != int64_t(int32_t(low)) : (r >> 32) != 0;
        }
        c.cycles_ += 44;
    }
    static void div_long(Cpu& c, uint16_t op) {
        uint16_t ext = fetch16(c);
        uint32_t s = source<4>(c, op);
        int qn = (ext >> 12) & 7, rn = ext & 7;
        bool is_signed = ext & 0x800, quad = ext & 0x400;
        if (s == 0) {
            c.flag_c_ = 0;
            exception(c, kZeroDivide, c.pc_, true);
            return;
        }
        c.flag_c_ = 0;
        c.cycles_ += 90;
        uint32_t q, r;
        if (is_signed) {
            int64_t dividend = quad ? int64_t(uint64_t(D(c, rn)) << 32 | D(c, qn)) : int64_t(int32_t(D(c, qn)));
            int64_t divisor = int32_t(s);
            if (dividend == INT64_MIN && divisor == -1) {
                c.flag_v_ = 1;
                return;
            }
            int64_t wq = dividend / divisor, wr = dividend % divisor;
            if (wq > INT32_MAX || wq < INT32_MIN) {
                c.flag_v_ = 1;
                return;
            }
            q = uint32_t(wq);
            r = uint32_t(wr);
        } else {
            uint64_t dividend = quad ? uint64_t(D(c, rn)) << 32 | D(c, qn) : D(c, qn);
            uint64_t wq = dividend / s;
            if (wq > 0xffffffffu) {
                c.flag_v_ = 1;
                return;
            }
            q = uint32_t(wq);
            r = uint32_t(dividend % s);
        }
        if (rn != qn) D(c, rn) = r;
        D(c, qn) = q;
        logic_flags<4>(c, q);
    }
    template <int S> static void cas(Cpu& c, uint16_t op) {
        uint16_t ext = fetch16(c);
        Operand o = operand<S>(c, op);
        uint32_t v = get<S>(c, o);
        uint32_t& compare = D(c, ext & 7);
        sub<S>(c, compare, v, 0, false, true);
        if (c.flag_z_) put<S>(c, o, D(c, (ext >> 6) & 7));
        else compare = (compare & ~size_mask<S>()) | v;
        c.cycles_ += 16;
    }
    // CHK2 / CMP2: bounds at <ea>; the pair may be read as signed or unsigned.
    template <int S> static void chk2_cmp2(Cpu& c, uint16_t op) {
        uint16_t ext = fetch16(c);
        uint32_t address = control_address(c, op);
        uint32_t lower = read<S>(c, address), upper = read<S>(c, address + S);
        uint32_t value = c.regs_[ext >> 12];
        if (ext & 0x8000) {
            lower = uint32_t(sign_extend<S>(lower));
            upper = uint32_t(sign_extend<S>(upper));
        } else {
            value &= size_mask<S>();
        }
        c.flag_z_ = value == lower || value == upper;
        c.flag_c_ = lower <= upper ? (value < lower || value > upper) : (value > upper && value < lower);
        c.cycles_ += 18;
        if (c.flag_c_ && (ext & 0x800)) exception(c, kChk, c.pc_, true);
    }
    static void pack(Cpu& c, uint16_t op) {
        uint32_t adjust = fetch16(c);
        int x = op & 7, y = (op >> 9) & 7;
        if (op & 8) {
            uint32_t low = read8(c, address_of<1>(c, PREDEC, x));
            uint32_t v = ((read8(c, address_of<1>(c, PREDEC, x)) << 8 | low) + adjust) & 0xffff;
            write8(c, address_of<1>(c, PREDEC, y), ((v >> 4) & 0xf0) | (v & 15));
        } else {
            uint32_t v = (D(c, x) + adjust) & 0xffff;
            D(c, y) = (D(c, y) & ~0xffu) | ((v >> 4) & 0xf0) | (v & 15);
        }
        c.cycles_ += 6;
    }
    static void unpk(Cpu& c, uint16_t op) {
        uint32_t adjust = fetch16(c);
        int x = op & 7, y = (op >> 9) & 7;
        if (op & 8) {
            uint32_t b = read8(c, address_of<1>(c, PREDEC, x));
            uint32_t v = (((b & 0xf0) << 4) | (b & 15)) + adjust;
            write8(c, address_of<1>(c, PREDEC, y), v);
            write8(c, address_of<1>(c, PREDEC, y), v >> 8);
        } else {
            uint32_t b = D(c, x) & 0xff;
            uint32_t v = (((b & 0xf0) << 4) | (b & 15)) + adjust;
            D(c, y) = (D(c, y) & ~0xffffu) | (v & 0xffff);
        }
        c.cycles_ += 8;
    }
    static uint32_t* control_register(Cpu& c, uint16_t code) {
        switch (code) {
            case 0x000: return &c.sfc_;
            case 0x001: return &c.dfc_;
            case 0x002: return &c.cacr_;
            case 0x801: return &c.vbr_;
            case 0x802: return &c.caar_;
            default: return nullptr;
        }
    }
    static void movec(Cpu& c, uint16_t op) {
        if (!require_supervisor(c)) return;
        uint16_t ext = fetch16(c);
        uint16_t code = ext & 0xfff;
        uint32_t& reg = c.regs_[ext >> 12];
        bool to_control = op & 1;
        if (code == 0x800) {  // USP
            if (to_control) c.other_sp_ = reg;
            else reg = c.other_sp_;
        } else if (code == 0x803 || code == 0x804) {  // MSP and ISP share the one supervisor stack
            if (to_control) A(c, 7) = reg;
            else reg = A(c, 7);
        } else if (uint32_t* r = control_register(c, code)) {
            if (to_control) *r = code <= 1 ? reg & 7 : reg;
            else reg = *r;
        } else {
            illegal(c, op);
            return;
        }
        c.cycles_ += 12;
    }

    // Bit fields: offset and width from the extension word, immediate or in data registers.
    struct Field {
        int32_t offset;
        uint32_t width;
    };
    static Field field_of(Cpu& c, uint16_t ext) {
        int32_t offset = (ext & 0x800) ? int32_t(D(c, (ext >> 6) & 7)) : (ext >> 6) & 31;
        uint32_t width = (ext & 0x20) ? D(c, ext & 7) : ext;
        width &= 31;
        return {offset, width ? width : 32};
    }
    // kind: 0 TST, 1 EXTU, 2 CHG, 3 EXTS, 4 CLR, 5 FFO, 6 SET, 7 INS.
    static void bitfield(Cpu& c, uint16_t op) {
        uint16_t ext = fetch16(c);
        int kind = (op >> 8) & 7;
        Field f = field_of(c, ext);
        uint32_t ones = f.width == 32 ? 0xffffffffu : (1u << f.width) - 1;
        uint32_t value;
        bool reg = ((op >> 3) & 7) == 0;
        uint32_t address = 0;
        uint64_t data = 0;
        unsigned shift_bits = 0, bytes = 0;
        if (reg) {
            uint32_t d = D(c, op & 7);
            unsigned rot = unsigned(f.offset) & 31;
            uint32_t rotated = rot ? (d << rot | d >> (32 - rot)) : d;
            value = f.width == 32 ? rotated : rotated >> (32 - f.width);
        } else {
            address = control_address(c, op) + uint32_t(f.offset >> 3);
            unsigned bit = unsigned(f.offset) & 7;
            bytes = (bit + f.width + 7) / 8;
            for (unsigned i = 0; i < bytes; ++i) data = data << 8 | read8(c, address + i);
            shift_bits = bytes * 8 - bit - f.width;
            value = uint32_t(data >> shift_bits) & ones;
        }
        uint32_t result = value;
        if (kind == 7) result = D(c, (ext >> 12) & 7) & ones;
        c.flag_n_ = (result >> (f.width - 1)) & 1;
        c.flag_z_ = result == 0;
        c.flag_v_ = c.flag_c_ = 0;
        uint32_t& dn = D(c, (ext >> 12) & 7);
        switch (kind) {
            case 1: dn = value; break;
            case 3: dn = c.flag_n_ ? value | ~ones : value; break;
            case 5: {
                uint32_t n = 0;
                while (n < f.width && !((value >> (f.width - 1 - n)) & 1)) ++n;
                dn = (reg ? uint32_t(f.offset) & 31 : uint32_t(f.offset)) + n;
                break;
            }
            default: break;
        }
        if (kind == 0 || kind == 1 || kind == 3 || kind == 5) {
            c.cycles_ += 10;
            return;
        }
        uint32_t updated = kind == 2 ? ~value & ones : kind == 4 ? 0 : kind == 6 ? ones : result;
        if (reg) {
            uint32_t& d = D(c, op & 7);
            unsigned rot = unsigned(f.offset) & 31;
            uint32_t m = f.width == 32 ? 0xffffffffu : ones << (32 - f.width);
            uint32_t v = f.width == 32 ? updated : updated << (32 - f.width);
            m = rot ? (m >> rot | m << (32 - rot)) : m;
            v = rot ? (v >> rot | v << (32 - rot)) : v;
            d = (d & ~m) | (v & m);
        } else {
            uint64_t m = uint64_t(ones) << shift_bits;
            data = (data & ~m) | (uint64_t(updated) << shift_bits);
            for (unsigned i = 0; i < bytes; ++i) write8(c, address + i, uint32_t(data >> (8 * (bytes - 1 - i))));
        }
        c.cycles_ += 16;
    }

    // ---- MOVE handlers by source kind (0-11) and destination kind (0-8) -------------------------------
    // MOVE is the most frequent instruction by far; handlers made for each pair of kinds pay for their
    // code, where doing the same for other instructions cost the machines more in cache than it gained.
    template <int S, int Source, int Destination> static constexpr Handler move_for_kinds() {
        if constexpr (((kDataAlterable >> Destination) & 1) != 0) return &move<S, Source, Destination>;
        else return &move<S, DREG, DREG>;  // an address register is MOVEA's: never placed
    }
    template <int S, int Source, int... Destination>
    static void fill_move_row(Handler* row, std::integer_sequence<int, Destination...>) {
        ((row[Destination] = move_for_kinds<S, Source, Destination>()), ...);
    }
    template <int S, int... Source> static void fill_moves(Handler (*grid)[9], std::integer_sequence<int, Source...>) {
        (fill_move_row<S, Source>(grid[Source], std::make_integer_sequence<int, 9>()), ...);
    }
};

// ---- the decode table -----------------------------------------------------------------------------------

namespace {

constexpr uint32_t kAny = 0xffffffffu;  // the low six bits are not an address

enum Models { k000 = 1, k020 = 2, kBoth = 3 };

struct Pattern {
    uint16_t mask, match;
    uint32_t modes;  // accepted kinds of the low six bits
    Models models;
    Core::Handler handler;
};

bool accepts(uint32_t modes, uint16_t op) {
    if (modes == kAny) return true;
    int kind = kind_of((op >> 3) & 7, op & 7);
    return kind != NONE && (modes & bit(kind));
}

// MOVE's destination is in bits 11-6 with register and mode swapped.
bool move_destination_ok(uint16_t op) {
    int kind = kind_of((op >> 6) & 7, (op >> 9) & 7);
    return kind != NONE && (kDataAlterable & bit(kind));
}

using C = Core;
using A = C::Alu;
using U = C::Unary;

// Sized entries expand to byte, word and long with the size field in bits 7-6.
#define SIZED(mask, match, modes, models, fn)                                                \
    {uint16_t((mask) | 0xc0), uint16_t(match), (modes), (models), fn<1>},                  \
        {uint16_t((mask) | 0xc0), uint16_t((match) | 0x40), (modes), (models), fn<2>},     \
        {uint16_t((mask) | 0xc0), uint16_t((match) | 0x80), (modes), (models), fn<4>}
#define SIZED_K(mask, match, modes, models, fn, k)                                           \
    {uint16_t((mask) | 0xc0), uint16_t(match), (modes), (models), fn<1, k>},               \
        {uint16_t((mask) | 0xc0), uint16_t((match) | 0x40), (modes), (models), fn<2, k>},  \
        {uint16_t((mask) | 0xc0), uint16_t((match) | 0x80), (modes), (models), fn<4, k>}
#define SIZED_WL(mask, match, modes, models, fn, k)                                          \
    {uint16_t((mask) | 0x1c0), uint16_t((match) | 0xc0), (modes), (models), fn<2, k>},     \
        {uint16_t((mask) | 0x1c0), uint16_t((match) | 0x1c0), (modes), (models), fn<4, k>}

// Later entries override earlier ones, so special cases follow the general forms.
const Pattern kPatterns[] = {
    // Immediate group and bit operations.
    SIZED_K(0xff00, 0x0000, kDataAlterable, kBoth, C::alu_immediate, A::Or),
    SIZED_K(0xff00, 0x0200, kDataAlterable, kBoth, C::alu_immediate, A::And),
    SIZED_K(0xff00, 0x0400, kDataAlterable, kBoth, C::alu_immediate, A::Sub),
    SIZED_K(0xff00, 0x0600, kDataAlterable, kBoth, C::alu_immediate, A::Add),
    SIZED_K(0xff00, 0x0a00, kDataAlterable, kBoth, C::alu_immediate, A::Eor),
    SIZED_K(0xff00, 0x0c00, kDataAlterable, kBoth, C::alu_immediate, A::Cmp),
    SIZED_K(0xff00, 0x0c00, kData & ~bit(IMM), k020, C::alu_immediate, A::Cmp),
    {0xffff, 0x003c, kAny, kBoth, C::alu_to_ccr<A::Or>},
    {0xffff, 0x023c, kAny, kBoth, C::alu_to_ccr<A::And>},
    {0xffff, 0x0a3c, kAny, kBoth, C::alu_to_ccr<A::Eor>},
    {0xffff, 0x007c, kAny, kBoth, C::alu_to_sr<A::Or>},
    {0xffff, 0x027c, kAny, kBoth, C::alu_to_sr<A::And>},
    {0xffff, 0x0a7c, kAny, kBoth, C::alu_to_sr<A::Eor>},
    {0xf1c0, 0x0100, kData, kBoth, C::bit_dynamic},
    {0xf1c0, 0x0140, kDataAlterable, kBoth, C::bit_dynamic},
    {0xf1c0, 0x0180, kDataAlterable, kBoth, C::bit_dynamic},
    {0xf1c0, 0x01c0, kDataAlterable, kBoth, C::bit_dynamic},
    {0xffc0, 0x0800, kData & ~bit(IMM), kBoth, C::bit_static},
    {0xffc0, 0x0840, kDataAlterable, kBoth, C::bit_static},
    {0xffc0, 0x0880, kDataAlterable, kBoth, C::bit_static},
    {0xffc0, 0x08c0, kDataAlterable, kBoth, C::bit_static},
    {0xf138, 0x0108, kAny, kBoth, C::movep},
    {0xffc0, 0x0ac0, kMemoryAlterable, k020, C::cas<1>},
    {0xffc0, 0x0cc0, kMemoryAlterable, k020, C::cas<2>},
    {0xffc0, 0x0ec0, kMemoryAlterable, k020, C::cas<4>},
    {0xffc0, 0x00c0, kControl, k020, C::chk2_cmp2<1>},
    {0xffc0, 0x02c0, kControl, k020, C::chk2_cmp2<2>},
    {0xffc0, 0x04c0, kControl, k020, C::chk2_cmp2<4>},

    // MOVE and MOVEA (the destination is checked apart).
    {0xf000, 0x1000, kAll & ~bit(AREG), kBoth, C::move<1, DREG, DREG>},  // refined by kinds below
    {0xf000, 0x3000, kAll, kBoth, C::move<2, DREG, DREG>},
    {0xf000, 0x2000, kAll, kBoth, C::move<4, DREG, DREG>},
    {0xf1c0, 0x3040, kAll, kBoth, C::movea<2>},
    {0xf1c0, 0x2040, kAll, kBoth, C::movea<4>},

    // Line 4.
    SIZED_K(0xff00, 0x4000, kDataAlterable, kBoth, C::unary, U::Negx),
    SIZED_K(0xff00, 0x4200, kDataAlterable, kBoth, C::unary, U::Clr),
    SIZED_K(0xff00, 0x4400, kDataAlterable, kBoth, C::unary, U::Neg),
    SIZED_K(0xff00, 0x4600, kDataAlterable, kBoth, C::unary, U::Not),
    {0xffc0, 0x40c0, kDataAlterable, kBoth, C::move_from_sr},
    {0xffc0, 0x42c0, kDataAlterable, k020, C::move_from_ccr},
    {0xffc0, 0x44c0, kData, kBoth, C::move_to_ccr},
    {0xffc0, 0x46c0, kData, kBoth, C::move_to_sr},
    {0xffc0, 0x4800, kDataAlterable, kBoth, C::nbcd},
    {0xfff8, 0x4808, kAny, k020, C::link_long},
    {0xfff8, 0x4840, kAny, kBoth, C::swap_words},
    {0xffc0, 0x4840, kControl, kBoth, C::pea},
    {0xfff8, 0x4880, kAny, kBoth, C::ext_word},
    {0xfff8, 0x48c0, kAny, kBoth, C::ext_long},
    {0xfff8, 0x49c0, kAny, k020, C::extb_long},
    {0xffc0, 0x4880, kControlAlterable | bit(PREDEC), kBoth, C::movem_to_memory<2>},
    {0xffc0, 0x48c0, kControlAlterable | bit(PREDEC), kBoth, C::movem_to_memory<4>},
    SIZED(0xff00, 0x4a00, kDataAlterable, kBoth, C::tst),
    SIZED(0xff00, 0x4a00, kAll, k020, C::tst),
    {0xfff8, 0x4a08, kAny, k020, C::illegal},
    {0xffc0, 0x4ac0, kDataAlterable, kBoth, C::tas},
    {0xffff, 0x4afc, kAny, kBoth, C::illegal},
    {0xffc0, 0x4c00, kData, k020, C::mul_long},
    {0xffc0, 0x4c40, kData, k020, C::div_long},
    {0xffc0, 0x4c80, kControl | bit(POSTINC), kBoth, C::movem_to_registers<2>},
    {0xffc0, 0x4cc0, kControl | bit(POSTINC), kBoth, C::movem_to_registers<4>},
    {0xfff0, 0x4e40, kAny, kBoth, C::trap},
    {0xfff8, 0x4e50, kAny, kBoth, C::link},
    {0xfff8, 0x4e58, kAny, kBoth, C::unlk},
    {0xfff0, 0x4e60, kAny, kBoth, C::move_usp},
    {0xffff, 0x4e70, kAny, kBoth, C::reset_instruction},
    {0xffff, 0x4e71, kAny, kBoth, C::nop},
    {0xffff, 0x4e72, kAny, kBoth, C::stop},
    {0xffff, 0x4e73, kAny, kBoth, C::rte},
    {0xffff, 0x4e74, kAny, k020, C::rtd},
    {0xffff, 0x4e75, kAny, kBoth, C::rts},
    {0xffff, 0x4e76, kAny, kBoth, C::trapv},
    {0xffff, 0x4e77, kAny, kBoth, C::rtr},
    {0xfffe, 0x4e7a, kAny, k020, C::movec},
    {0xffc0, 0x4e80, kControl, kBoth, C::jsr},
    {0xffc0, 0x4ec0, kControl, kBoth, C::jmp},
    {0xf1c0, 0x4180, kData, kBoth, C::chk<2>},
    {0xf1c0, 0x4100, kData, k020, C::chk<4>},
    {0xf1c0, 0x41c0, kControl, kBoth, C::lea},

    // Line 5: quick arithmetic, Scc, DBcc, TRAPcc.
    SIZED_K(0xf100, 0x5000, kAlterable, kBoth, C::addq_subq, false),
    SIZED_K(0xf100, 0x5100, kAlterable, kBoth, C::addq_subq, true),
    {0xf0f8, 0x5008, kAny, kBoth, C::illegal},  // no byte-sized quick arithmetic on An
    {0xf0c0, 0x50c0, kDataAlterable, kBoth, C::scc},
    {0xf0f8, 0x50c8, kAny, kBoth, C::dbcc},
    {0xf0ff, 0x50fa, kAny, k020, C::trapcc},
    {0xf0ff, 0x50fb, kAny, k020, C::trapcc},
    {0xf0ff, 0x50fc, kAny, k020, C::trapcc},

    // Branches and MOVEQ.
    {0xf000, 0x6000, kAny, kBoth, C::bcc},
    {0xf100, 0x7000, kAny, kBoth, C::moveq},

    // Lines 8, 9, B, C, D.
    SIZED_K(0xf1c0, 0x8000, kData, kBoth, C::alu_to_register, A::Or),
    SIZED_K(0xf1c0, 0x8100, kMemoryAlterable, kBoth, C::alu_to_memory, A::Or),
    {0xf1c0, 0x80c0, kData, kBoth, C::divu},
    {0xf1c0, 0x81c0, kData, kBoth, C::divs},
    {0xf1f0, 0x8100, kAny, kBoth, C::sbcd},
    {0xf1f0, 0x8140, kAny, k020, C::pack},
    {0xf1f0, 0x8180, kAny, k020, C::unpk},
    SIZED_K(0xf1c0, 0x9000, kAll, kBoth, C::alu_to_register, A::Sub),
    SIZED_K(0xf1c0, 0x9100, kMemoryAlterable, kBoth, C::alu_to_memory, A::Sub),
    SIZED_WL(0xf000, 0x9000, kAll, kBoth, C::adda_suba, true),
    {0xf1f8, 0x9008, kAny, kBoth, C::illegal},
    SIZED(0xf1f0, 0x9100, kAny, kBoth, C::subx),
    SIZED_K(0xf1c0, 0xb000, kAll, kBoth, C::alu_to_register, A::Cmp),
    {0xf1f8, 0xb008, kAny, kBoth, C::illegal},
    {0xf1c0, 0xb0c0, kAll, kBoth, C::cmpa<2>},
    {0xf1c0, 0xb1c0, kAll, kBoth, C::cmpa<4>},
    SIZED_K(0xf1c0, 0xb100, kDataAlterable, kBoth, C::alu_to_memory, A::Eor),
    SIZED(0xf1f8, 0xb108, kAny, kBoth, C::cmpm),
    SIZED_K(0xf1c0, 0xc000, kData, kBoth, C::alu_to_register, A::And),
    SIZED_K(0xf1c0, 0xc100, kMemoryAlterable, kBoth, C::alu_to_memory, A::And),
    {0xf1c0, 0xc0c0, kData, kBoth, C::mulu},
    {0xf1c0, 0xc1c0, kData, kBoth, C::muls},
    {0xf1f0, 0xc100, kAny, kBoth, C::abcd},
    {0xf1f8, 0xc140, kAny, kBoth, C::exg},
    {0xf1f8, 0xc148, kAny, kBoth, C::exg},
    {0xf1f8, 0xc188, kAny, kBoth, C::exg},
    SIZED_K(0xf1c0, 0xd000, kAll, kBoth, C::alu_to_register, A::Add),
    SIZED_K(0xf1c0, 0xd100, kMemoryAlterable, kBoth, C::alu_to_memory, A::Add),
    SIZED_WL(0xf000, 0xd000, kAll, kBoth, C::adda_suba, false),
    {0xf1f8, 0xd008, kAny, kBoth, C::illegal},
    SIZED(0xf1f0, 0xd100, kAny, kBoth, C::addx),

    // Line E: shifts, rotates and (68020) bit fields.
    SIZED(0xf000, 0xe000, kAny, kBoth, C::shift_register),
    {0xf8c0, 0xe0c0, kMemoryAlterable, kBoth, C::shift_memory},
    {0xffc0, 0xe8c0, kControl | bit(DREG), k020, C::bitfield},
    {0xffc0, 0xe9c0, kControl | bit(DREG), k020, C::bitfield},
    {0xffc0, 0xebc0, kControl | bit(DREG), k020, C::bitfield},
    {0xffc0, 0xedc0, kControl | bit(DREG), k020, C::bitfield},
    {0xffc0, 0xeac0, kControlAlterable | bit(DREG), k020, C::bitfield},
    {0xffc0, 0xecc0, kControlAlterable | bit(DREG), k020, C::bitfield},
    {0xffc0, 0xeec0, kControlAlterable | bit(DREG), k020, C::bitfield},
    {0xffc0, 0xefc0, kControlAlterable | bit(DREG), k020, C::bitfield},
};

}  // namespace

Core::Tables::Tables() {
    for (int i = 0; i < 65536; ++i) {
        m68000[i] = illegal;
        m68020[i] = illegal;
    }
    for (int i = 0xa000; i < 0xb000; ++i) m68000[i] = m68020[i] = line_a;
    for (int i = 0xf000; i < 0x10000; ++i) m68000[i] = m68020[i] = line_f;
    for (const Pattern& p : kPatterns) {
        if (!p.handler) continue;
        for (int i = 0; i < 65536; ++i) {
            uint16_t op = uint16_t(i);
            if ((op & p.mask) != p.match || !accepts(p.modes, op)) continue;
            bool is_move = (op & 0xc000) == 0 && (op & 0x3000) != 0 && (op & 0x1c0) != 0x40;
            if (is_move && !move_destination_ok(op)) continue;
            if (p.models & k000) m68000[i] = p.handler;
            if (p.models & k020) m68020[i] = p.handler;
        }
    }
    Handler moves[3][12][9];
    fill_moves<1>(moves[0], std::make_integer_sequence<int, 12>());
    fill_moves<2>(moves[1], std::make_integer_sequence<int, 12>());
    fill_moves<4>(moves[2], std::make_integer_sequence<int, 12>());
    for (Handler* table : {m68000, m68020})
        for (int i = 0; i < 65536; ++i) {
            Handler h = table[i];
            int size = h == move<1, DREG, DREG> ? 0 : h == move<2, DREG, DREG> ? 1 : h == move<4, DREG, DREG> ? 2 : -1;
            if (size >= 0) table[i] = moves[size][kind_of((i >> 3) & 7, i & 7)][kind_of((i >> 6) & 7, (i >> 9) & 7)];
        }
}

// ---- the public face ------------------------------------------------------------------------------------

Cpu::Cpu(Bus& bus, Model model)
    : bus_(bus),
      model_(model),
      address_mask_(model == Model::M68000 ? kAddress24 : 0xffffffff),
      odd_address_fault_(model == Model::M68000 ? 1 : 0) {
    Core::tables();
}

void Cpu::add_ram(const RamRegion& region) {
    if (region.size < 4 || !region.bytes) return;
    if (fast_ram_.bytes) ram_.push_back(region);
    else fast_ram_ = region;
}

void Cpu::reset(uint32_t ssp, uint32_t pc) {
    system_byte_ = 0x2700;
    flag_x_ = flag_n_ = flag_z_ = flag_v_ = flag_c_ = 0;
    vbr_ = 0;
    stopped_ = false;
    fault_ = Fault::None;
    fault_address_ = 0;
    in_group0_ = false;
    bus_error_pending_ = false;
    trace_pending_ = false;
    regs_[15] = ssp;
    pc_ = pc;
}

void Cpu::reset() {
    reset(0, 0);
    try {
        regs_[15] = Core::read32(*this, 0);
        pc_ = Core::read32(*this, 4);
    } catch (const AccessFault& f) {
        Core::halt(*this, Fault::DoubleFault, f.address);
    }
}

int Cpu::step() { return run(1); }

int Cpu::run(int cycles) { return slot_mask_ ? Core::run<true>(*this, cycles) : Core::run<false>(*this, cycles); }

void Cpu::set_cycle_slot(int cycles) {
    int slot = 1;
    while (slot < cycles) slot *= 2;
    slot_mask_ = slot - 1;
}

void Cpu::stop_run() { stop_requested_ = true; }
void Cpu::signal_bus_error() { bus_error_pending_ = true; }

void Cpu::set_interrupt_level(int level) {
    level &= 7;
    if (level == 7 && interrupt_level_ != 7) nmi_latched_ = 1;
    interrupt_level_ = level;
}

uint16_t Cpu::sr() const {
    return uint16_t(system_byte_ | flag_x_ << 4 | flag_n_ << 3 | flag_z_ << 2 | flag_v_ << 1 | flag_c_);
}

void Cpu::set_sr(uint16_t v) {
    bool was_supervisor = system_byte_ & 0x2000;
    system_byte_ = v & 0xa700;
    Core::set_ccr(*this, v);
    if (was_supervisor != bool(v & 0x2000)) std::swap(regs_[15], other_sp_);
}

uint32_t Cpu::usp() const { return (system_byte_ & 0x2000) ? other_sp_ : regs_[15]; }
void Cpu::set_usp(uint32_t v) { ((system_byte_ & 0x2000) ? other_sp_ : regs_[15]) = v; }
uint32_t Cpu::ssp() const { return (system_byte_ & 0x2000) ? regs_[15] : other_sp_; }
void Cpu::set_ssp(uint32_t v) { ((system_byte_ & 0x2000) ? regs_[15] : other_sp_) = v; }

}  // namespace m68k
