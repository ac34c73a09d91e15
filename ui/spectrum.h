// Integer-only power spectrum of a real signal (split-radix real FFT driven
// by precomputed operation lists). Any thread may call it; the list of a
// size is built once, on its first use.
#pragma once

#include <climits>
#include <cstdint>

// n must be 1024, 2048 or 4096, else returns 1 and touches nothing. Runs the
// transform in place over samples (n values, overwritten) and writes the
// first `bins` of the n/2 + 1 powers to out (all when bins is larger):
// P_k = (Re X_k^2 + Im X_k^2 + 2048) >> 12 with
// X_k ~ (1/n) sum x_t e^(-2 pi i k t / n), saturated at 32767. Returns 0.
int compute_spectrum(int16_t* samples, int16_t* out, int n, int bins = INT_MAX);
