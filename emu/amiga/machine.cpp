#include "emu/amiga/machine.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace amiga {

namespace {

// Devices are brought up to date between CPU slices; a slice never spans an
// event, and is short enough that register writes land close to their time.
constexpr uint64_t kMaxSlice = 256;
constexpr uint32_t kMaxChip = 4 * Machine::kChipUnit;

constexpr uint16_t kPorts = 0x0008;
constexpr uint16_t kExter = 0x2000;
constexpr uint16_t kAudio0 = 0x0080;

enum Vector { kBusError = 2, kAddressError = 3, kIllegal = 4, kPrivilege = 8, kLineA = 10, kLineF = 11, kTrap5 = 37 };

}  // namespace

Machine::Machine(MachineHost host)
    : host_(std::move(host)),
      paula_([this](uint32_t address) { return chip_word(address); },
             [this](int channel) { custom_.request(uint16_t(kAudio0 << channel)); }),
      custom_(paula_),
      cia_a_([this] { custom_.request(kPorts); }),
      cia_b_([this] { custom_.request(kExter); })
{
}

Machine::~Machine() = default;

void Machine::build_memory(uint32_t bytes)
{
    cpu_.reset();
    const uint32_t units = std::clamp<uint32_t>((bytes + kChipUnit - 1) / kChipUnit, 1, kMaxChip / kChipUnit);
    chip_.assign(size_t(units) * kChipUnit, 0);
}

void Machine::free_memory()
{
    cpu_.reset();
    chip_.clear();
    chip_.shrink_to_fit();
}

bool Machine::valid_address(uint32_t address, uint32_t size) const
{
    return uint64_t(address) + size <= chip_.size();
}

uint16_t Machine::chip_word(uint32_t address) const
{
    if (chip_.empty())
        return 0;
    const size_t at = (address % chip_.size()) & ~size_t(1);
    return uint16_t(chip_[at] << 8 | chip_[at + 1]);
}

void Machine::set_stack_and_pc(uint32_t stack, uint32_t pc)
{
    start_stack_ = stack;
    start_pc_ = pc;
}

void Machine::reset()
{
    cpu_ = std::make_unique<m68k::Cpu>(*this, m68k::Model::M68000);
    if (!chip_.empty())
        cpu_->add_ram({0, uint32_t(chip_.size()), chip_.data()});
    cpu_->exception_hook = [this](m68k::Cpu&, int vector) { return on_exception(vector); };
    cpu_->line_a_hook = [this](m68k::Cpu&, uint16_t opcode) { return on_line_a(opcode); };
    cpu_->set_sr(0x2700);
    cpu_->set_a(7, start_stack_);
    cpu_->set_pc(start_pc_);
    custom_.reset();
    paula_.reset();
    cia_a_.reset();
    cia_b_.reset();
    now_ = 0;
    last_activity_ = 0;
    frames_seen_ = 0;
    line_phase_ = 0;
    ended_ = false;
}

void Machine::end_song(const char* reason, int kill)
{
    if (cpu_)
        cpu_->stop_run();
    if (ended_)
        return;
    ended_ = kill != 0;
    host_.song_end(reason, kill);
}

bool Machine::on_exception(int vector)
{
    const uint32_t pc = cpu_->pc();
    switch (vector) {
    case kTrap5:
        last_activity_ = now_;
        host_.message();
        cpu_->stop_run();
        return true;
    case kBusError:
    case kAddressError:
        std::fprintf(stderr, "uadecore: address error near pc 0x%x\n", pc);
        end_song("address error", 1);
        return false;
    case kIllegal:
    case kLineA:
    case kLineF:
    case kPrivilege:
        std::fprintf(stderr, "uadecore: illegal instruction near pc 0x%x\n", pc);
        end_song("illegal instruction", 1);
        return false;
    default:
        return true;
    }
}

bool Machine::on_line_a(uint16_t opcode)
{
    switch (opcode) {
    case 0xA001:
        host_relocate(HunkLayout::Packed);
        return true;
    case 0xA002:
        host_machine();
        return true;
    case 0xA003:
        host_relocate(HunkLayout::SegmentList);
        return true;
    default:
        return false;
    }
}

void Machine::host_relocate(HunkLayout layout)
{
    m68k::Cpu& cpu = *cpu_;
    const uint32_t file = cpu.a(0), size = cpu.d(0), destination = cpu.a(1), room = cpu.d(1);
    const bool segments = layout == HunkLayout::SegmentList;
    cpu.set_d(0, 0);
    cpu.set_d(1, 0);
    if (!valid_address(file, size)) {
        std::fprintf(stderr, "uadecore: relocation refused: file outside memory\n");
        return;
    }
    const std::vector<uint8_t> copy(chip_.begin() + file, chip_.begin() + file + size);
    const uint32_t limit = uint32_t(std::min<uint64_t>(chip_.size(), uint64_t(destination) + room));
    LoadedHunks loaded;
    std::string error;
    const bool done = load_hunks(copy.data(), copy.size(), chip_.data(), limit, destination, &loaded, &error, layout);
    if (segments)
        cpu.set_d(1, loaded.needed);
    if (!done) {
        if (!(segments && room == 0))
            std::fprintf(stderr, "uadecore: relocation refused: %s\n", error.c_str());
        return;
    }
    cpu.set_d(0, segments ? (loaded.first - 4) >> 2 : loaded.first);
    if (!segments)
        cpu.set_d(1, loaded.size);
}

void Machine::host_machine()
{
    cpu_->set_d(0, chip_size());
    cpu_->set_d(1, cpu_clock() / Cia::kCyclesPerTick);
    cpu_->set_d(2, ntsc_ ? 60 : 50);
}

void Machine::set_ntsc(bool ntsc)
{
    if (ntsc == ntsc_)
        return;
    ntsc_ = ntsc;
    paula_.set_clock(cpu_clock());
    custom_.set_ntsc(ntsc);
}

void Machine::invalid_access(uint32_t address)
{
    if (!ended_)
        std::fprintf(stderr, "uadecore: invalid memory access at 0x%x\n", address);
    end_song("the amiga player did something terribly stupid", 1);
}

uint8_t Machine::read8(uint32_t address)
{
    if (address < chip_.size())
        return chip_[address];
    if ((address & 0xFF0000) == 0xBF0000) {
        const int reg = int(address >> 8) & 0xF;
        if ((address & 1) && !(address & 0x1000))
            return cia_a_.read(reg);
        if (!(address & 1) && !(address & 0x2000))
            return cia_b_.read(reg);
        return 0xFF;
    }
    if ((address & 0xFFF000) == 0xDFF000) {
        const uint16_t word = custom_.read(address & 0xFFE);
        return uint8_t((address & 1) ? word : word >> 8);
    }
    invalid_access(address);
    return 0;
}

uint16_t Machine::read16(uint32_t address)
{
    if (uint64_t(address) + 2 <= chip_.size())
        return uint16_t(chip_[address] << 8 | chip_[address + 1]);
    if ((address & 0xFFF000) == 0xDFF000)
        return custom_.read(address & 0xFFE);
    if ((address & 0xFF0000) == 0xBF0000)
        return uint16_t(read8(address) << 8 | read8(address + 1));
    invalid_access(address);
    return 0;
}

void Machine::write8(uint32_t address, uint8_t value)
{
    if (address < chip_.size()) {
        chip_[address] = value;
        return;
    }
    if ((address & 0xFF0000) == 0xBF0000) {
        const int reg = int(address >> 8) & 0xF;
        if ((address & 1) && !(address & 0x1000)) {
            cia_a_.write(reg, value);
            // Port A bit 1 drives the power LED, which also switches the audio filter in.
            paula_.set_filter(!(cia_a_.port_a() & 0x02));
        } else if (!(address & 1) && !(address & 0x2000)) {
            cia_b_.write(reg, value);
        }
        update_interrupts();
        return;
    }
    if ((address & 0xFFF000) == 0xDFF000) {
        // A byte write reaches the register as the byte in both halves.
        custom_.write(address & 0xFFE, uint16_t(value << 8 | value), now_);
        update_interrupts();
        return;
    }
    invalid_access(address);
}

void Machine::write16(uint32_t address, uint16_t value)
{
    if (uint64_t(address) + 2 <= chip_.size()) {
        chip_[address] = uint8_t(value >> 8);
        chip_[address + 1] = uint8_t(value);
        return;
    }
    if ((address & 0xFFF000) == 0xDFF000) {
        custom_.write(address & 0xFFE, value, now_);
        update_interrupts();
        return;
    }
    if ((address & 0xFF0000) == 0xBF0000) {
        write8(address, uint8_t(value >> 8));
        write8(address + 1, uint8_t(value));
        return;
    }
    invalid_access(address);
}

void Machine::update_interrupts()
{
    if (cpu_)
        cpu_->set_interrupt_level(custom_.interrupt_level());
}

void Machine::advance_devices(uint32_t cycles)
{
    const uint64_t until = now_ + cycles;
    paula_.advance(until);
    cia_a_.advance(cycles);
    cia_b_.advance(cycles);
    custom_.advance(cycles);
    while (frames_seen_ < custom_.frames()) {
        frames_seen_++;
        cia_a_.tod_pulse();
    }
    line_phase_ += cycles;
    while (line_phase_ >= custom_.cycles_per_line()) {
        line_phase_ -= custom_.cycles_per_line();
        cia_b_.tod_pulse();
    }
    now_ = until;
    update_interrupts();
}

void Machine::flush_frames()
{
    int32_t frames[64][4];
    for (;;) {
        const int count = std::min(paula_.frames_ready(now_), 64);
        if (count <= 0)
            return;
        paula_.read_frames(count, frames);
        for (int i = 0; i < count; i++)
            host_.frame(frames[i]);
    }
}

void Machine::slice(uint64_t limit)
{
    uint64_t length = std::min<uint64_t>(limit, kMaxSlice);
    length = std::min<uint64_t>(length, custom_.next_event());
    length = std::min<uint64_t>(length, cia_a_.next_event());
    length = std::min<uint64_t>(length, cia_b_.next_event());
    length = std::max<uint64_t>(1, std::min(length, paula_.next_event(now_)));
    const int used = cpu_->run(int(length));
    advance_devices(uint32_t(used));
    flush_frames();
    if (paula_.playing())
        last_activity_ = now_;
    else if (now_ - last_activity_ > kRunawayCycles)
        end_song("no sound and no score message for a long time", 1);
}

void Machine::run()
{
    if (!cpu_)
        return;
    while (!host_.should_stop())
        slice(kMaxSlice);
}

void Machine::run_for(uint64_t cycles)
{
    if (!cpu_)
        return;
    const uint64_t end = now_ + cycles;
    while (now_ < end && !ended_)
        slice(end - now_);
}

}  // namespace amiga
