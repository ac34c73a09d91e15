// The operation lists behind compute_spectrum, built once per size.
#pragma once

#include <cstdint>
#include <vector>

enum SpectrumOp : uint16_t {
    kOpEnd = 0x0000,
    kOpHalve = 0x2000,       // a
    kOpPair = 0x4000,        // a, b
    kOpLButterfly = 0x6000,  // a, b, c
    kOpEighth = 0x8000,      // a, b, c, d
    kOpTwiddle = 0xA000,     // a..h, six coefficients, halve flag
    kOpPowerReal = 0xC000,   // output, a
    kOpPower = 0xE000,       // output, a, b
};

// The list for n = 1024, 2048 or 4096 (empty for other sizes): words whose
// top 3 bits are the opcode and low 13 bits the byte offset of the first
// operand, then the further operands, ended by kOpEnd.
const std::vector<uint16_t>& spectrum_program(int n);
