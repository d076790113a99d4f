// Renders one benchmark patch for a given number of samples in 512-sample
// calls and nothing else, so that an instruction counter (callgrind, or QEMU
// on ARM) run at two lengths gives the instructions per sample by difference.
// With "pcm16" each call is also converted to signed 16-bit, as the audio
// callback sends it.
//   engine-render-count-<flavour> PATCH SAMPLES [pcm16]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/BenchPatches.h"
#include "engine/FlushDenormals.h"
#include "engine/Pcm16.h"

using bench::BenchPatch;
using bench::benchPatchFromName;
using bench::setUpBenchPatch;
using fixed::Sample;

int main(int argc, char** argv) {
    BenchPatch patch;
    if (argc < 3 || argc > 4 || !benchPatchFromName(argv[1], &patch) ||
        (argc == 4 && std::strcmp(argv[3], "pcm16") != 0)) {
        std::fprintf(stderr, "usage: %s defaults|bright-saw|pulse-pwm-delay|release-tail|everything-on SAMPLES [pcm16]\n",
                     argv[0]);
        return 2;
    }
    const bool convert = argc == 4;
    const long samples = std::strtol(argv[2], nullptr, 10);
    engine::flushDenormalsOnThisThread();
    engine::Synth synth(64, 44100);
    setUpBenchPatch(synth, patch);
    static Sample buffer[512];
    static std::int16_t pcm[512];
    long checksum = 0;
    for (long done = 0; done < samples; done += 512) {
        synth.render(buffer, 512);
        if (convert) {
            for (int j = 0; j < 512; ++j) pcm[j] = engine::pcm16FromSample(buffer[j]);
            checksum += pcm[0];
        } else {
            checksum += static_cast<long>(static_cast<float>(buffer[0]) * 1000.0f);
        }
    }
    std::printf("%ld\n", checksum);  // keeps the work observable
    return 0;
}
