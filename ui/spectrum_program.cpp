// Generates the in-place split-radix FFT for real input as a
// flat list of operations, with the bit reversal folded into the operand
// offsets and the per-stage halving tracked per element, so that every value
// ends scaled by 1/n without a separate pass.
#include "ui/spectrum_program.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

namespace {

// Assembles the operation list for one power-of-two n; no sample is touched here. Build emits the
// length-two butterflies, then the stages from size 4 up to n, then the leftover halving and the
// power operations. Emitters work with positions in the bit-reversed order, and Offset turns those
// into byte offsets. Meanwhile halvings_ simulates how often each position has been halved, so
// Expect can check a stage's inputs and Done can record its outputs. Build works once per object,
// because it appends to words_ and relies on halvings_ starting at zero.
class ProgramBuilder {
public:
    explicit ProgramBuilder(int n) : n_(n), halvings_(n, 0) {
        int bits = 0;
        while ((1 << bits) < n) ++bits;
        bits_ = bits;
        slot_.resize(n);
        // Reverses the low bits of each position: with n = 1024, position 1 maps to sample 512,
        // byte offset 1024.
        for (int p = 0; p < n; ++p) {
            int r = 0;
            for (int b = 0; b < bits; ++b) r |= ((p >> b) & 1) << (bits - 1 - b);
            slot_[p] = r;
        }
    }

    std::vector<uint16_t> Build() {
        EmitPairs();
        for (int k = 2; k <= bits_; ++k) EmitStage(k);
        // The last stage skips position n/4, which has no partner in any butterfly, so it is one
        // halving short. For n = 1024 that is position 256 with 9 of 10.
        for (int p = 0; p < n_; ++p) {
            if (halvings_[p] == bits_ - 1) {
                Op(kOpHalve, p);
                halvings_[p] = bits_;
            }
        }
        EmitPowers();
        // Operands and halve flags can be zero too, so the end mark is recognisable only where an
        // opcode is due.
        words_.push_back(kOpEnd);
        return words_;
    }

private:
    // Byte offset of the sample that holds position p of the reordered array.
    uint16_t Offset(int p) const { return static_cast<uint16_t>(2 * slot_[p]); }

    // The offset must stay below 0x2000 or it would spill into the opcode bits; n = 4096 reaches
    // 8190 at most.
    void Op(uint16_t opcode, int p) { words_.push_back(static_cast<uint16_t>(opcode | Offset(p))); }
    void Operand(int p) { words_.push_back(Offset(p)); }
    void Constant(int value) { words_.push_back(static_cast<uint16_t>(static_cast<int16_t>(value))); }

    // Each operand must carry the halvings the operation expects; the
    // outputs then carry the stage's full count.
    void Expect(int p, int halvings) {
        if (halvings_[p] != halvings) abort();
    }
    void Done(std::initializer_list<int> positions, int halvings) {
        for (int p : positions) halvings_[p] = halvings;
    }

    void EmitPairs() {
        // Visits the length-two blocks of the split-radix layout: 0, 4, 8, ... then 6, 22, ...
        // then 30, 94, ... Skipped positions enter their first stage unhalved.
        for (int is = 0, id = 4; is < n_ - 1; is = 2 * id - 2, id *= 4) {
            for (int i = is; i < n_; i += id) {
                Op(kOpPair, i);
                Operand(i + 1);
                Done({i, i + 1}, 1);
            }
        }
    }

    // Visits the bases of the L-shaped blocks of size n2.
    template <typename F>
    void ForBlocks(int n2, F f) {
        // For n2 = 4 and n = 16 the bases are 0 and 8, then 12.
        for (int is = 0, id = 2 * n2; is < n_; is = 2 * id - n2, id *= 4) {
            for (int i = is; i < n_; i += id) f(i);
        }
    }

    void EmitStage(int k) {
        const int n2 = 1 << k, n4 = n2 / 4, n8 = n2 / 8;
        ForBlocks(n2, [&](int i) {
            int i1 = i, i3 = i + 2 * n4, i4 = i + 3 * n4;
            // A block joins a finished half-size block and two finished quarter-size blocks, hence
            // k - 1 and k - 2 halvings on entry.
            Expect(i1, k - 1);
            Expect(i3, k - 2);
            Expect(i4, k - 2);
            Op(kOpLButterfly, i1);
            Operand(i3);
            Operand(i4);
            Done({i1, i3, i4}, k);
            // A block of four has no eighth points: n8 is 0 and the operands would repeat.
            if (n4 == 1) return;
            i1 += n8;
            int i2 = i + n4 + n8;
            i3 += n8;
            i4 += n8;
            // This is the point the half-size stage left alone, so it lags by one halving.
            Expect(i1, k - 2);
            Expect(i2, k - 1);
            Expect(i3, k - 2);
            Expect(i4, k - 2);
            Op(kOpEighth, i1);
            Operand(i2);
            Operand(i3);
            Operand(i4);
            Done({i1, i2, i3, i4}, k);
        });
        for (int j = 1; j < n8; ++j) {
            const double angle = 2.0 * M_PI * j / n2;
            const double c1 = std::cos(angle), s1 = std::sin(angle);
            const double c3 = std::cos(3 * angle), s3 = std::sin(3 * angle);
            ForBlocks(n2, [&](int i) {
                int p[8];
                p[0] = i + j;
                p[1] = p[0] + n4;
                p[2] = p[1] + n4;
                p[3] = p[2] + n4;
                p[4] = i + n4 - j;
                p[5] = p[4] + n4;
                p[6] = p[5] + n4;
                p[7] = p[6] + n4;
                for (int q : {0, 1, 4, 5}) Expect(p[q], k - 1);
                for (int q : {6, 7}) Expect(p[q], k - 2);
                // At j = n2 / 16 these two are the untouched points of their quarter blocks and
                // lag by one, which the flag records. With n2 = 16 that happens at j = 1.
                const int halve = halvings_[p[2]] == k - 3 ? 1 : 0;
                Expect(p[2], k - 2 - halve);
                Expect(p[3], k - 2 - halve);
                Op(kOpTwiddle, p[0]);
                for (int q = 1; q < 8; ++q) Operand(p[q]);
                // Sums of sine and cosine stay within the square root of 2, about 23170 when
                // scaled, so they fit a signed 16-bit word. For n2 = 16, j = 1 the first three are
                // -8866, -21406 and 15136.
                Constant(-Fixed(c1 - s1));
                Constant(-Fixed(c1 + s1));
                Constant(Fixed(c1));
                Constant(-Fixed(c3 - s3));
                Constant(-Fixed(c3 + s3));
                Constant(Fixed(c3));
                words_.push_back(static_cast<uint16_t>(halve));
                Done({p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]}, k);
            });
        }
    }

    void EmitPowers() {
        for (int bin = 0; bin <= n_ / 2; ++bin) {
            // The first and last bins are purely real; elsewhere the imaginary part sits at n -
            // bin.
            if (bin == 0 || bin == n_ / 2) {
                words_.push_back(static_cast<uint16_t>(kOpPowerReal | (2 * bin)));
                Operand(bin);
            } else {
                words_.push_back(static_cast<uint16_t>(kOpPower | (2 * bin)));
                Operand(bin);
                Operand(n_ - bin);
            }
        }
    }

    // 2^14 x value, truncated toward zero as the stored lists carry them.
    static int Fixed(double value) { return static_cast<int>(value * 16384.0); }

    int n_;
    int bits_;
    std::vector<int> slot_;
    std::vector<int> halvings_;
    std::vector<uint16_t> words_;
};

}  // namespace

// The reference stays valid until the process exits. An empty list has no kOpEnd, so check for it
// before walking the words.
const std::vector<uint16_t>& spectrum_program(int n) {
    // Each list is built on its first use only.
    switch (n) {
        case 1024: {
            static const std::vector<uint16_t> program = ProgramBuilder(1024).Build();
            return program;
        }
        case 2048: {
            static const std::vector<uint16_t> program = ProgramBuilder(2048).Build();
            return program;
        }
        case 4096: {
            static const std::vector<uint16_t> program = ProgramBuilder(4096).Build();
            return program;
        }
        default: {
            static const std::vector<uint16_t> empty;
            return empty;
        }
    }
}
