#include "ui/spectrum.h"

#include "ui/spectrum_program.h"

namespace {

// Low 16 bits, as every stored value keeps.
inline int16_t low16(int32_t v) { return static_cast<int16_t>(v); }

// Products and sums in 32 bits; >> is arithmetic.
inline int32_t mul16(int32_t a, int32_t c) { return (a * c) >> 16; }

// Adding 2048 rounds to nearest: re = 80, im = 0 gives 8448 >> 12 = 2, where plain truncation
// would give 1. The sum needs 64 bits because two squares of -32768 add up to 2^31.
inline int16_t power(int32_t re, int32_t im) {
    int64_t p = (static_cast<int64_t>(re) * re + static_cast<int64_t>(im) * im + 2048) >> 12;
    return static_cast<int16_t>(p > 32767 ? 32767 : p);
}

// Works on eight values: words 0 to 7 are their offsets, 8 to 13 signed factors in units of
// 1/65536, and 14 a flag that halves the third and fourth inputs first.
void twiddle(int16_t* w, const uint16_t* op) {
    int16_t* x[8];
    // Offsets count bytes and w counts 16-bit values, hence the shift: offset 6 is element 3.
    x[0] = w + ((op[0] & 0x1FFF) >> 1);
    for (int i = 1; i < 8; ++i) x[i] = w + (op[i] >> 1);
    const int32_t c8 = static_cast<int16_t>(op[8]), c9 = static_cast<int16_t>(op[9]),
                  c10 = static_cast<int16_t>(op[10]), c11 = static_cast<int16_t>(op[11]),
                  c12 = static_cast<int16_t>(op[12]), c13 = static_cast<int16_t>(op[13]);
    // All eight inputs are copied out before the first store, because the results go to other
    // slots than their inputs came from.
    const int32_t x0 = *x[0], x1 = *x[1], x4 = *x[4], x5 = *x[5], x6 = *x[6], x7 = *x[7];
    const int32_t a2 = op[14] ? *x[2] >> 1 : *x[2];
    const int32_t a3 = op[14] ? *x[3] >> 1 : *x[3];

    // The shared product p1 saves a multiplication: t7 is about a2 * c10 + x6 * (c8 + c10) and t8
    // about a2 * (c9 + c10) + x6 * c10, each over 65536. The lines for a3 and x7 do the same.
    const int32_t p1 = mul16(low16(a2 + x6), c10);
    const int32_t t7 = p1 + mul16(x6, c8);
    const int32_t t8 = p1 + mul16(a2, c9);
    const int32_t p2 = mul16(low16(a3 + x7), c13);
    const int32_t u = p2 + mul16(x7, c11);
    const int32_t v = p2 + mul16(a3, c12);

    *x[6] = low16((u - t7) - (x1 >> 1));
    *x[3] = low16((u - t7) + (x1 >> 1));
    *x[2] = low16((v + t8) - (x5 >> 1));
    *x[7] = low16((v + t8) + (x5 >> 1));
    *x[0] = low16((x0 >> 1) + (u + t7));
    *x[5] = low16((x0 >> 1) - (u + t7));
    *x[4] = low16((x4 >> 1) - (t8 - v));
    *x[1] = low16((x4 >> 1) + (t8 - v));
}

// The powers come last, in the order of their bins.
void run(const uint16_t* op, int16_t* w, int16_t* out, int bins) {
    for (;;) {
        const int first = (op[0] & 0x1FFF) >> 1;
        // The lists only hold offsets inside the work area, all below 8192.
        auto at = [&](int i) -> int16_t& { return w[op[i] >> 1]; };
        switch (op[0] & 0xE000) {
            case kOpHalve:
                w[first] = static_cast<int16_t>(w[first] >> 1);
                op += 1;
                break;
            case kOpPair: {
                int16_t& b = at(1);
                const int32_t p = w[first] >> 1, q = b >> 1;
                w[first] = low16(p + q);
                b = low16(p - q);
                op += 2;
                break;
            }
            case kOpLButterfly: {
                int16_t& b = at(1);
                int16_t& c = at(2);
                const int32_t f = w[first] >> 1, u = b >> 1, v = c >> 1;
                c = low16((v - u) >> 1);
                const int32_t m = (u + v) >> 1;
                b = low16(f - m);
                w[first] = low16(f + m);
                op += 3;
                break;
            }
            case kOpEighth: {
                int16_t& a = w[first];
                int16_t& b = at(1);
                int16_t& c = at(2);
                int16_t& d = at(3);
                const int32_t e = b >> 1;
                const int32_t p = (c * 11585) >> 16, q = (d * 11585) >> 16;
                const int32_t s = p + q, t = p - q;
                d = low16(e - s);
                c = low16(-e - s);
                b = low16((a >> 2) - t);
                a = low16(t + (a >> 2));
                op += 4;
                break;
            }
            case kOpTwiddle:
                twiddle(w, op);
                op += 15;
                break;
            case kOpPowerReal:
                if (first >= bins) return;
                out[first] = power(at(1), 0);
                op += 2;
                break;
            case kOpPower:
                if (first >= bins) return;
                out[first] = power(at(1), at(2));
                op += 3;
                break;
            default:
                return;
        }
    }
}

}  // namespace

int compute_spectrum(int16_t* samples, int16_t* out, int n, int bins) {
    const std::vector<uint16_t>& program = spectrum_program(static_cast<uint16_t>(n));
    if (program.empty()) return 1;
    run(program.data(), samples, out, bins);
    return 0;
}
