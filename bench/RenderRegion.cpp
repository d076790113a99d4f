// Instruction-count harness for the ARM build: sets up one benchmark patch,
// then renders it in 512-sample calls, as the audio callback does, between
// two marker calls. A counter that starts and stops at the markers (the QEMU
// plugin, through tools/arm-count.sh) sees the render calls and nothing
// else: no start-up, no patch set-up, no output. With "pcm16" the region
// also holds the conversion to signed 16-bit that the audio callback does
// after each call, so it measures the callback's whole work.
//   engine-region-count-<flavour> PATCH [CALLS [pcm16]]
// Prints "PATCH SAMPLES ...", the samples rendered inside the region.
#include <cstdio>
#include <cstdlib>

#include <cstdint>
#include <cstring>

#include "bench/BenchPatches.h"
#include "engine/FlushDenormals.h"
#include "engine/Pcm16.h"

using bench::BenchPatch;
using bench::benchPatchFromName;
using bench::benchPatchName;
using bench::setUpBenchPatch;
using fixed::Sample;

// The counter finds these two by name. Kept out of line and with a memory
// clobber so that no render work moves across them; each costs two
// instructions of its own per region.
extern "C" {
__attribute__((noinline, used)) void insn_mark_start() { __asm__ volatile("" ::: "memory"); }
__attribute__((noinline, used)) void insn_mark_stop() { __asm__ volatile("" ::: "memory"); }
}

namespace {

constexpr int kBlock = 512;
constexpr int kDefaultCalls = 86;  // about one second of audio

}  // namespace

int main(int argc, char** argv) {
    BenchPatch patch;
    if (argc < 2 || argc > 4 || !benchPatchFromName(argv[1], &patch) ||
        (argc == 4 && std::strcmp(argv[3], "pcm16") != 0)) {
        std::fprintf(stderr, "usage: %s defaults|bright-saw|pulse-pwm-delay|release-tail|everything-on [CALLS [pcm16]]\n",
                     argv[0]);
        return 2;
    }
    const long calls = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : kDefaultCalls;
    const bool convert = argc == 4;
    if (calls < 1) {
        std::fprintf(stderr, "%s: CALLS must be at least 1\n", argv[0]);
        return 2;
    }
    engine::flushDenormalsOnThisThread();
    engine::Synth synth(64, 44100);
    setUpBenchPatch(synth, patch);
    static Sample buffer[kBlock];
    static std::int16_t pcm[kBlock];
    // As in the benchmark: the release tail is measured ten seconds into its
    // decay, when the voice is silent and the filters and delay hold only
    // vanishing values.
    if (patch == BenchPatch::ReleaseTail)
        for (int i = 0; i < 10 * 44100 / kBlock; ++i) synth.render(buffer, kBlock);

    if (convert) {
        insn_mark_start();
        for (long i = 0; i < calls; ++i) {
            synth.render(buffer, kBlock);
            for (int j = 0; j < kBlock; ++j) pcm[j] = engine::pcm16FromSample(buffer[j]);
            __asm__ volatile("" : : "r"(pcm) : "memory");  // the samples count as sent
        }
        insn_mark_stop();
    } else {
        insn_mark_start();
        for (long i = 0; i < calls; ++i) synth.render(buffer, kBlock);
        insn_mark_stop();
    }

    // The last block's first sample keeps the rendering observable.
    std::printf("%s %ld %d\n", benchPatchName(patch), calls * kBlock, static_cast<int>(engine::pcm16FromSample(buffer[0])));
    return 0;
}
