#!/usr/bin/env bash
# Spectrum transform against FFTW, and one full redraw; $1 is the release build folder.
set -euo pipefail
"$1/bench/ui/ui_bench"
