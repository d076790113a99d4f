// The measured part of the instruction-count harnesses (bench/RenderRegion.cpp
// on a C library, bare/region_count.cpp without one): sets up one benchmark
// patch, then renders it in 512-sample calls, as the audio callback does,
// between two marker calls. A counter that starts and stops at the markers
// (the QEMU plugin, through tools/arm-count.sh) sees the render calls and
// nothing else: no start-up, no patch set-up, no output. With convert the
// region also holds the conversion to signed 16-bit that the audio callback
// does after each call, so it measures the callback's whole work.
//
// Defines the two markers: include it in exactly one file of a program.
#pragma once

#include <cstdint>

#include "bench/BenchPatches.h"
#include "engine/FlushDenormals.h"
#include "engine/Pcm16.h"

// The counter finds these two by name. Kept out of line and with a memory
// clobber so that no render work moves across them; each costs two
// instructions of its own per region.
extern "C" {
__attribute__((noinline, used)) void insn_mark_start() { __asm__ volatile("" ::: "memory"); }
__attribute__((noinline, used)) void insn_mark_stop() { __asm__ volatile("" ::: "memory"); }
}

namespace bench {

inline constexpr int kRegionBlock = 512;
inline constexpr int kRegionDefaultCalls = 86;  // about one second of audio

// Renders calls blocks of the patch inside the region; the last block's
// first sample as 16 bits, which keeps the rendering observable.
inline int renderRegion(BenchPatch patch, long calls, bool convert) {
    using fixed::Sample;
    engine::flushDenormalsOnThisThread();
    engine::Synth synth(64, 44100);
    setUpBenchPatch(synth, patch);
    static Sample buffer[kRegionBlock];
    static std::int16_t pcm[kRegionBlock];
    // As in the benchmark: the release tail is measured ten seconds into its
    // decay, when the voice is silent and the filters and delay hold only
    // vanishing values.
    if (patch == BenchPatch::ReleaseTail)
        for (int i = 0; i < 10 * 44100 / kRegionBlock; ++i) synth.render(buffer, kRegionBlock);

    if (convert) {
        insn_mark_start();
        for (long i = 0; i < calls; ++i) {
            synth.render(buffer, kRegionBlock);
            for (int j = 0; j < kRegionBlock; ++j) pcm[j] = engine::pcm16FromSample(buffer[j]);
            __asm__ volatile("" : : "r"(pcm) : "memory");  // the samples count as sent
        }
        insn_mark_stop();
    } else {
        insn_mark_start();
        for (long i = 0; i < calls; ++i) synth.render(buffer, kRegionBlock);
        insn_mark_stop();
    }
    return engine::pcm16FromSample(buffer[0]);
}

}  // namespace bench
