// Emulated instructions per host second, and the share of one core an 8 MHz 68000 needs, on two
// programs: a replay-like loop (sample bytes scaled by a volume, a table lookup, shifts, stores, DBRA)
// and a mixed one (arithmetic, moves through (An)+, MULU/DIVU, branches, MOVEM, BSR/RTS, DBRA).
#include <benchmark/benchmark.h>

#include <vector>

#include "emu/m68k/m68k.h"

namespace {

constexpr uint32_t kRam = 0x40000;
constexpr uint32_t kCode = 0x1000;
constexpr int kClock = 8000000;
constexpr int kFrame = kClock / 50;  // one 50 Hz replay tick

const std::vector<uint16_t> kReplayLoop = {
    0x41f9, 0x0001, 0x0000,  // start: LEA $10000,A0 (samples)
    0x43f9, 0x0002, 0x0000,  //        LEA $20000,A1 (output)
    0x45f9, 0x0003, 0x0000,  //        LEA $30000,A2 (table)
    0x3e3c, 0x00ff,          //        MOVE.W #255,D7
    0x1018,                  // loop:  MOVE.B (A0)+,D0
    0x4880,                  //        EXT.W D0
    0xc1fc, 0x0028,          //        MULS #40,D0
    0xec40,                  //        ASR.W #6,D0
    0x3207,                  //        MOVE.W D7,D1
    0xc27c, 0x001e,          //        AND.W #$1E,D1
    0xd072, 0x1000,          //        ADD.W 0(A2,D1.W),D0
    0x32c0,                  //        MOVE.W D0,(A1)+
    0x51cf, 0xffe8,          //        DBRA D7,loop
    0x6000, 0xffce,          //        BRA start
};

const std::vector<uint16_t> kMixed = {
    0x41f9, 0x0001, 0x0000,  // start: LEA $10000,A0
    0x43f9, 0x0002, 0x0000,  //        LEA $20000,A1
    0x3e3c, 0x003f,          //        MOVE.W #63,D7
    0x2018,                  // loop:  MOVE.L (A0)+,D0
    0xd280,                  //        ADD.L D0,D1
    0x3400,                  //        MOVE.W D0,D2
    0xc4fc, 0x04d2,          //        MULU #1234,D2
    0x2602,                  //        MOVE.L D2,D3
    0x86fc, 0x0514,          //        DIVU #1300,D3
    0xb741,                  //        EOR.W D3,D1
    0x6110,                  //        BSR.S sub
    0x22c1,                  //        MOVE.L D1,(A1)+
    0x4a43,                  //        TST.W D3
    0x6602,                  //        BNE.S skip
    0x5244,                  //        ADDQ.W #1,D4
    0x51cf, 0xffe2,          // skip:  DBRA D7,loop
    0x6000, 0xffce,          //        BRA start
    0x48e7, 0xf000,          // sub:   MOVEM.L D0-D3,-(A7)
    0xe788,                  //        LSL.L #3,D0
    0xda80,                  //        ADD.L D0,D5
    0x4cdf, 0x000f,          //        MOVEM.L (A7)+,D0-D3
    0x4e75,                  //        RTS
};

class NoBus : public m68k::Bus {
  public:
    uint8_t read8(uint32_t) override { return 0; }
    uint16_t read16(uint32_t) override { return 0; }
    void write8(uint32_t, uint8_t) override {}
    void write16(uint32_t, uint16_t) override {}
};

void run_program(benchmark::State& state, const std::vector<uint16_t>& program) {
    std::vector<uint8_t> ram(kRam, 0);
    auto put16 = [&](uint32_t at, uint16_t v) {
        ram[at] = uint8_t(v >> 8);
        ram[at + 1] = uint8_t(v);
    };
    put16(0, 0);
    put16(2, 0x8000);  // SSP
    put16(4, 0);
    put16(6, kCode);  // PC
    for (size_t i = 0; i < program.size(); ++i) put16(kCode + 2 * uint32_t(i), program[i]);
    for (uint32_t i = 0; i < 256; ++i) ram[0x10000 + i] = uint8_t(i * 37);
    NoBus bus;
    m68k::Cpu cpu(bus);
    cpu.add_ram({0, kRam, ram.data()});
    cpu.reset();
    for (auto _ : state) benchmark::DoNotOptimize(cpu.run(kFrame));
    double seconds_emulated = double(cpu.total_cycles()) / kClock;
    state.counters["instructions"] =
        benchmark::Counter(double(cpu.total_instructions()), benchmark::Counter::kIsRate);
    state.counters["core_at_8MHz"] =
        benchmark::Counter(seconds_emulated, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ReplayLoop(benchmark::State& state) { run_program(state, kReplayLoop); }
void BM_MixedProgram(benchmark::State& state) { run_program(state, kMixed); }
BENCHMARK(BM_ReplayLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixedProgram)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
