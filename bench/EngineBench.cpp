// Engine speed in 512-sample calls, the way the audio callback renders:
// nanoseconds per sample and the real-time factor (seconds of audio per
// second of computing) for each benchmark patch.
#include <benchmark/benchmark.h>

#include "bench/BenchPatches.h"
#include "engine/FlushDenormals.h"

using bench::BenchPatch;
using bench::setUpBenchPatch;
using fixed::Sample;

namespace {

constexpr int kBlock = 512;
constexpr double kSampleRate = 44100.0;

void renderPatch(benchmark::State& state, BenchPatch patch) {
    engine::flushDenormalsOnThisThread();
    engine::Synth synth(64, 44100);
    setUpBenchPatch(synth, patch);
    Sample buffer[kBlock];
    // The release tail is measured after ten seconds of decay: by then the
    // voice is silent and the filters and the delay hold vanishing values.
    if (patch == BenchPatch::ReleaseTail)
        for (int i = 0; i < 10 * 44100 / kBlock; ++i) synth.render(buffer, kBlock);
    for (auto _ : state) {
        synth.render(buffer, kBlock);
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
    // Time per sample (shown as e.g. "5.8ns") and seconds of audio rendered
    // per second of computing (shown as e.g. "3.9k/s": 3,900 times real time).
    state.counters["per_sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime"] = benchmark::Counter(samples / kSampleRate, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(renderPatch, defaults, BenchPatch::Defaults);
BENCHMARK_CAPTURE(renderPatch, bright_saw_two_filters, BenchPatch::BrightSawTwoFilters);
BENCHMARK_CAPTURE(renderPatch, pulse_pwm_resonance_delay, BenchPatch::PulseWidthResonantDelay);
BENCHMARK_CAPTURE(renderPatch, release_tail_silence, BenchPatch::ReleaseTail);
BENCHMARK_CAPTURE(renderPatch, everything_on, BenchPatch::EverythingOn);

}  // namespace

BENCHMARK_MAIN();
