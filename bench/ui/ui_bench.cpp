// The spectrum transform against FFTW's real transform of the same size, and
// one full redraw of every pane of the default screen.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lists/file_list.h"
#include "tests/ui/theme_defaults.h"
#include "ui/bitmap_font.h"
#include "ui/equalizer.h"
#include "ui/led_control.h"
#include "ui/list_pane.h"
#include "ui/screen.h"
#include "ui/song_info_pane.h"
#include "ui/spectrum.h"

namespace {

std::vector<int16_t> test_signal(int n) {
    // The fixed seed yields the same noise on every run, so the transforms compared here work on
    // equal input and results can be set against earlier ones.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> sample(-12000, 12000);
    std::vector<int16_t> x(n);
    for (int16_t& v : x) v = static_cast<int16_t>(sample(random));
    return x;
}

void BM_ComputeSpectrum1024(benchmark::State& state) {
    const std::vector<int16_t> input = test_signal(1024);
    std::vector<int16_t> work(1024), out(513);
    for (auto _ : state) {
        // compute_spectrum gets a writable pointer to its input, so the samples are copied in
        // afresh for each pass. The copy is part of the measured time, like the conversion loop in
        // fftw_power.
        work = input;
        compute_spectrum(work.data(), out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_ComputeSpectrum1024);

// One body for both FFTW precisions: the plan type and the three library functions come in as
// arguments, so the double and float runs differ in nothing else.
template <typename Real, typename Plan, typename Complex>
void fftw_power(benchmark::State& state, Plan (*plan_r2c)(int, Real*, Complex*, unsigned),
                void (*execute)(Plan), void (*destroy)(Plan)) {
    const std::vector<int16_t> input = test_signal(1024);
    std::vector<Real> in(1024);
    // A real transform of 1024 samples has 1024 / 2 + 1 = 513 distinct bins, hence the inclusive
    // bound of 512 in the loop below.
    std::vector<Complex> spectrum(513);
    std::vector<int16_t> out(513);
    // Planning with FFTW_MEASURE overwrites both arrays, so the input is filled in only
    // afterwards, inside the loop. The plan is tied to these two buffers, which must not be
    // resized while it is in use.
    Plan plan = plan_r2c(1024, in.data(), spectrum.data(), FFTW_MEASURE);
    for (auto _ : state) {
        for (int i = 0; i < 1024; ++i) in[i] = input[i];
        execute(plan);
        for (int k = 0; k <= 512; ++k) {
            // Dividing by the transform size first keeps the power in range. A sine of amplitude
            // 12000 centred on a bin has magnitude 6000 after it, and 6000 * 6000 / 4096 stores
            // 8789.
            const Real re = spectrum[k][0] / 1024, im = spectrum[k][1] / 1024;
            out[k] = static_cast<int16_t>((re * re + im * im) / 4096);
        }
        benchmark::DoNotOptimize(out.data());
    }
    destroy(plan);
}

void BM_FftwDouble1024(benchmark::State& state) {
    fftw_power<double, fftw_plan, fftw_complex>(state, fftw_plan_dft_r2c_1d, fftw_execute, fftw_destroy_plan);
}
BENCHMARK(BM_FftwDouble1024);

void BM_FftwFloat1024(benchmark::State& state) {
    fftw_power<float, fftwf_plan, fftwf_complex>(state, fftwf_plan_dft_r2c_1d, fftwf_execute, fftwf_destroy_plan);
}
BENCHMARK(BM_FftwFloat1024);

// A list whose entries the benchmark fills in by hand, so drawing it depends on no real directory.
class Rows : public IFileList {
public:
    const char* GetDirectory() const override { return "/usr/local/music"; }
    int Enter(int) override { return 0; }
};

void BM_FullRedraw(benchmark::State& state) {
    const ScreenSettings theme = default_theme();
    Screen screen;
    screen.ApplySettings(theme);
    // 16 bits per pixel with 5 bits of red, 6 of green and 5 of blue, and no alpha mask.
    screen.surface = SDL_CreateRGBSurface(0, 320, 240, 16, 0xF800, 0x07E0, 0x001F, 0);
    std::ifstream file(theme.prop_font_path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), {});
    screen.prop_font = font_create(bytes.data(), bytes.size(), "dejavu8.font");
    // Keeps the benchmark running when the theme's font cannot be made, though timings with the
    // built-in font are not comparable with the others.
    if (!screen.prop_font) screen.prop_font = font_builtin();

    const std::string leds = std::string(VELMORA_SOURCE_DIR) + "/data/theme/leds.bmp";
    LedControl led(leds.c_str(), 212, 17, &screen);
    ListPane list(4, 17, 203, 218, &screen);
    SongInfoPane info(212, 78, 104, 110, &screen);
    Equalizer eq(212, 193, 104, 34, &screen);
    Rows rows;
    for (int i = 0; i < 100; ++i) {
        FileEntry e;
        e.name = "Track " + std::to_string(i) + " - a song title of some length.mod";
        e.size = 100000 + i * 977;
        // Mixes the kinds of row: every third entry, from 0 on, has length -1 and the others 61 to
        // 158 s, while every fifth has subtune 1. Entry 1 gets 61000 ms and no subtune of its own.
        e.length = i % 3 ? 1000 * (60 + i) : -1;
        e.subtune = i % 5 ? -1 : 1;
        rows.entries.push_back(e);
    }
    list.list = &rows;
    list.SetTitle(rows.GetDirectory(), 0xFFFFFF, 0x286488);
    rows.cursor = 5;
    info.SetCount(3);
    for (int i = 0; i < 3; ++i) {
        info.SetLabel("Title", i);
        info.SetValue("A song title of some length", i);
    }
    info.SetLength(185);
    led.Set(kLedTime, 125);
    std::vector<int16_t> samples = test_signal(1024);
    for (auto _ : state) {
        // Nothing changes between passes, so both flags are set again by hand to ask every pane
        // for its content and its frame each time.
        for (Pane* p : std::initializer_list<Pane*>{&list, &info, &led, &eq}) p->dirty = kDirtyContent | kDirtyFrame;
        // Put back on each pass so that every redraw starts from the same equalizer state,
        // whatever the previous one left.
        eq.activity = eq.h + 1;
        eq.levels[3] = 30;
        list.Redraw();
        info.Redraw();
        led.Redraw();
        eq.Redraw();
        benchmark::DoNotOptimize(screen.surface->pixels);
    }
    // Freed after the last redraw, since the panes were all given this screen to draw on.
    SDL_FreeSurface(screen.surface);
}
BENCHMARK(BM_FullRedraw);

}  // namespace

BENCHMARK_MAIN();
