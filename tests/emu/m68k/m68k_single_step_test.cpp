// The core against a sample of an independent single-instruction suite generated with a microcoded 68000
// (data/README.md): registers, SR, memory and cycles after one instruction, every file, every test.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emu/m68k/json_reader.h"
#include "emu/m68k/m68k.h"

namespace {

constexpr uint32_t kAddressSpace = 0x1000000;

// 16 MiB behind the Bus interface; optionally also mapped straight into the core.
class FlatBus : public m68k::Bus {
  public:
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kAddressSpace, 0);
    uint8_t read8(uint32_t a) override { return bytes[a & 0xffffff]; }
    uint16_t read16(uint32_t a) override { return uint16_t(read8(a) << 8 | read8(a + 1)); }
    void write8(uint32_t a, uint8_t v) override { bytes[a & 0xffffff] = v; }
    void write16(uint32_t a, uint16_t v) override {
        write8(a, uint8_t(v >> 8));
        write8(a + 1, uint8_t(v));
    }
};

// Parts of files the suite itself does not vouch for. (TRAPV is not verified upstream either, but the
// core agrees with it, so it is checked.)
struct Exemption {
    const char* file;
    bool cycles_only;
    const char* reason;
};
const Exemption kExemptions[] = {
    {"TAS.json.gz", true, "TAS cycle counts are not verified upstream (the core keeps the manual's 14 + EA)"},
};

const Exemption* exemption_for(const std::string& file) {
    for (const Exemption& e : kExemptions)
        if (file == e.file) return &e;
    return nullptr;
}

const char* const kDataRegisters[] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
const char* const kAddressRegisters[] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};

uint32_t u32(const json::Value& v) { return uint32_t(v.number); }

void load(m68k::Cpu& cpu, FlatBus& bus, const json::Value& state) {
    cpu.reset(u32(state["ssp"]), u32(state["pc"]) - 4);
    cpu.set_sr(uint16_t(u32(state["sr"])));
    cpu.set_usp(u32(state["usp"]));
    cpu.set_ssp(u32(state["ssp"]));
    for (int i = 0; i < 8; ++i) cpu.set_d(i, u32(state[kDataRegisters[i]]));
    for (int i = 0; i < 7; ++i) cpu.set_a(i, u32(state[kAddressRegisters[i]]));
    for (const json::Value& cell : state["ram"].items) bus.write8(u32(cell.at(0)), uint8_t(cell.at(1).number));
    uint32_t pc = cpu.pc();
    bus.write16(pc, uint16_t(state["prefetch"].at(0).number));
    bus.write16(pc + 2, uint16_t(state["prefetch"].at(1).number));
}

// Every difference between the core and the final state, one per line; empty when they agree.
std::string differences(const m68k::Cpu& cpu, FlatBus& bus, const json::Value& test, bool check_cycles, int cycles) {
    std::ostringstream out;
    const json::Value& want = test["final"];
    auto check = [&](const char* name, uint32_t got, uint32_t expected) {
        if (got != expected) out << "  " << name << " " << std::hex << got << " want " << expected << std::dec << "\n";
    };
    for (int i = 0; i < 8; ++i) check(kDataRegisters[i], cpu.d(i), u32(want[kDataRegisters[i]]));
    for (int i = 0; i < 7; ++i) check(kAddressRegisters[i], cpu.a(i), u32(want[kAddressRegisters[i]]));
    check("usp", cpu.usp(), u32(want["usp"]));
    check("ssp", cpu.ssp(), u32(want["ssp"]));
    check("sr", cpu.sr(), u32(want["sr"]));
    bool stop = (test["initial"]["prefetch"].at(0).number & 0xffff) == 0x4e72;
    check("pc", cpu.pc(), u32(want["pc"]) - (stop && cpu.stopped() ? 0 : 4));
    for (const json::Value& cell : want["ram"].items) {
        uint32_t a = u32(cell.at(0));
        if (bus.bytes[a] != cell.at(1).number) {
            out << "  ram[" << std::hex << a << "] " << int(bus.bytes[a]) << " want " << cell.at(1).number << std::dec
                << "\n";
        }
    }
    if (check_cycles && cycles != test["length"].number)
        out << "  cycles " << cycles << " want " << test["length"].number << "\n";
    return out.str();
}

std::vector<std::string> data_files() {
    std::vector<std::string> files;
    const std::string folder = VELMORA_TEST_DIR "/data";
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".json.gz") == 0) files.push_back(name);
        }
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Runs one test on a fresh core and returns its differences; leaves the bus all zero again.
std::string run_one(FlatBus& bus, const json::Value& test, bool mapped, bool check_cycles) {
    m68k::Cpu cpu(bus);
    if (mapped) cpu.add_ram({0, kAddressSpace, bus.bytes.data()});
    load(cpu, bus, test["initial"]);
    int cycles = cpu.step();
    std::string diff = differences(cpu, bus, test, check_cycles, cycles);
    for (const char* state : {"initial", "final"})
        for (const json::Value& cell : test[state]["ram"].items) bus.bytes[u32(cell.at(0))] = 0;
    for (uint32_t i = 0; i < 4; ++i) bus.bytes[(u32(test["initial"]["pc"]) - 4 + i) & 0xffffff] = 0;
    return diff;
}

TEST(M68kSingleStep, EveryTestOfTheSampleMatches) {
    std::vector<std::string> files = data_files();
    ASSERT_EQ(files.size(), 127u);
    auto bus = std::make_unique<FlatBus>();
    int failed = 0, total = 0;
    for (const std::string& file : files) {
        const Exemption* exemption = exemption_for(file);
        if (exemption && !exemption->cycles_only) continue;
        std::string error;
        json::Value tests = json::parse(json::read_gzip(VELMORA_TEST_DIR "/data/" + file), error);
        ASSERT_TRUE(error.empty()) << file << ": " << error;
        ASSERT_GT(tests.size(), 0u) << file;
        int failed_here = 0;
        for (bool mapped : {false, true}) {
            for (const json::Value& test : tests.items) {
                std::string diff = run_one(*bus, test, mapped, !exemption);
                ++total;
                if (diff.empty()) continue;
                ++failed;
                if (++failed_here <= 3)
                    ADD_FAILURE() << file << (mapped ? " (mapped) " : " ") << test["name"].text << "\n" << diff;
            }
        }
        if (failed_here) std::printf("%s: %d failed\n", file.c_str(), failed_here);
    }
    EXPECT_EQ(failed, 0) << "of " << total;
}

}  // namespace
