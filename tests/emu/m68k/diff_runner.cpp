#include "emu/m68k/diff_runner.h"

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace m68k_diff {
namespace {

constexpr uint32_t kLoadAddress = 0x2100;  // the linker script puts the window here, the code at 0x2400
constexpr uint32_t kEntry = 0x2400;
constexpr uint32_t kRamSize = 1 << 20;
constexpr uint32_t kTrapReturn = 0x1000;  // an RTE the TRAP #0 vector points at
constexpr size_t kWindow = 512;
constexpr size_t kRecord = 2 + 64 + kWindow;

bool has_tool(const char* name) {
    std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A passing run leaves nothing behind; a failing one keeps its program and outputs for a look.
void remove_work_files(const std::string& base) {
    for (const char* suffix : {"", ".s", ".txt", ".o", ".bin", ".qemu"}) std::remove((base + suffix).c_str());
}

// Plain RAM: every access of the core goes through its fast path, so the bus is never asked.
class NoBus : public m68k::Bus {
  public:
    uint8_t read8(uint32_t) override { return 0xff; }
    uint16_t read16(uint32_t) override { return 0xffff; }
    void write8(uint32_t, uint8_t) override {}
    void write16(uint32_t, uint16_t) override {}
};

// Runs the flat image in the core; TRAP #0 is the Linux system call (write, exit).
std::string run_core(m68k::Model model, const std::vector<uint8_t>& image, std::vector<uint8_t>& out) {
    std::vector<uint8_t> ram(kRamSize, 0);
    if (image.size() > kRamSize - kLoadAddress) return "image too large";
    std::copy(image.begin(), image.end(), ram.begin() + kLoadAddress);
    auto put32 = [&](uint32_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) ram[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    put32(32 * 4, kTrapReturn);
    ram[kTrapReturn] = 0x4e;
    ram[kTrapReturn + 1] = 0x73;
    NoBus bus;
    m68k::Cpu cpu(bus, model);
    cpu.add_ram({0, kRamSize, ram.data()});
    cpu.set_ssp(0x1800);
    cpu.set_sr(0x0000);
    cpu.set_pc(kEntry);
    bool exited = false;
    std::string error;
    cpu.exception_hook = [&](m68k::Cpu& c, int vector) {
        if (vector != 32) {
            error = "exception " + std::to_string(vector) + " at " + std::to_string(c.pc());
            return false;
        }
        if (c.d(0) == 1) {
            exited = true;
            return false;
        }
        if (c.d(0) == 4 && c.d(2) < kRamSize && c.d(3) <= kRamSize - c.d(2))
            out.insert(out.end(), ram.begin() + c.d(2), ram.begin() + c.d(2) + c.d(3));
        return true;
    };
    for (int slice = 0; slice < 20000 && !exited && error.empty(); ++slice) {
        cpu.run(100000);
        if (cpu.fault() != m68k::Fault::None && !exited && error.empty()) error = "core halted";
    }
    if (!exited && error.empty()) error = "the program did not end";
    return error;
}

std::string hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

std::string describe(const uint8_t* q, const uint8_t* o) {
    std::ostringstream s;
    if (q[0] != o[0] || q[1] != o[1])
        s << " SR qemu " << hex(uint32_t(q[0] << 8 | q[1])) << " core " << hex(uint32_t(o[0] << 8 | o[1]));
    for (int r = 0; r < 16; ++r) {
        uint32_t a = be32(q + 2 + 4 * r), b = be32(o + 2 + 4 * r);
        if (a != b) s << ' ' << (r < 8 ? 'D' : 'A') << (r & 7) << " qemu " << hex(a) << " core " << hex(b);
    }
    for (size_t i = 0; i < kWindow; ++i)
        if (q[66 + i] != o[66 + i]) {
            s << " window+" << i << " qemu " << int(q[66 + i]) << " core " << int(o[66 + i]);
            break;
        }
    return s.str();
}

}  // namespace

std::string missing_tools() {
    std::string missing;
    for (const char* tool : {"python3", "qemu-m68k", "m68k-linux-gnu-as", "m68k-linux-gnu-ld", "m68k-linux-gnu-objcopy"})
        if (!has_tool(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    return missing;
}

Result run(m68k::Model model, unsigned seed, int cases, const std::string& source_dir, const std::string& work_dir) {
    Result result;
    std::string missing = missing_tools();
    if (!missing.empty()) {
        result.skipped = true;
        result.message = "needs " + missing + " (qemu-user and binutils-m68k-linux-gnu)";
        return result;
    }
    const char* cpu = model == m68k::Model::M68000 ? "m68000" : "m68020";
    std::string dir = source_dir + "/tests/emu/m68k";
    std::string base = work_dir + "/" + cpu + "-" + std::to_string(seed);
    std::string build = "mkdir -p '" + work_dir + "' && python3 '" + dir + "/diff_gen.py' --model " + cpu +
                        " --seed " + std::to_string(seed) + " --cases " + std::to_string(cases) + " --out '" + base +
                        ".s' --list '" + base + ".txt' && m68k-linux-gnu-as -" + cpu + " '" + base + ".s' -o '" +
                        base + ".o' && m68k-linux-gnu-ld --no-warn-rwx-segments -T '" + dir + "/diff.ld' '" + base +
                        ".o' -o '" + base + "' && m68k-linux-gnu-objcopy -O binary -j .window -j .text -j .data '" +
                        base + "' '" + base + ".bin' && qemu-m68k -cpu " + cpu + " '" + base + "' > '" + base +
                        ".qemu'";
    if (std::system(build.c_str()) != 0) {
        result.message = "building or running the program under qemu failed: " + build;
        return result;
    }
    std::vector<uint8_t> reference = read_file(base + ".qemu"), ours;
    std::string error = run_core(model, read_file(base + ".bin"), ours);
    std::vector<std::string> listing = read_lines(base + ".txt");
    size_t total = size_t(cases);
    if (reference.size() != total * kRecord) {
        result.message = "qemu wrote " + std::to_string(reference.size()) + " bytes";
        return result;
    }
    for (size_t n = 0; n < total; ++n) {
        const uint8_t* q = reference.data() + n * kRecord;
        if (ours.size() < (n + 1) * kRecord) {
            result.message = "case " + std::to_string(n) + " (" + (n < listing.size() ? listing[n] : "?") +
                             "): the core stopped: " + error;
            return result;
        }
        const uint8_t* o = ours.data() + n * kRecord;
        if (!std::equal(q, q + kRecord, o)) {
            result.message = std::string(cpu) + " seed " + std::to_string(seed) + " case " + std::to_string(n) +
                             " (" + (n < listing.size() ? listing[n] : "?") + "):" + describe(q, o);
            return result;
        }
    }
    result.passed = error.empty();
    if (result.passed)
        remove_work_files(base);
    else
        result.message = error;
    return result;
}

}  // namespace m68k_diff
