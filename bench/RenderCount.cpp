// Renders one benchmark patch for a given number of samples in 512-sample
// calls and nothing else, so that an instruction counter (callgrind, or QEMU
// on ARM) run at two lengths gives the instructions per sample by difference.
//   engine-render-count-<flavour> PATCH SAMPLES
#include <cstdio>
#include <cstdlib>

#include "bench/BenchPatches.h"
#include "engine/FlushDenormals.h"

int main(int argc, char** argv) {
    BenchPatch patch;
    if (argc != 3 || !benchPatchFromName(argv[1], &patch)) {
        std::fprintf(stderr, "usage: %s defaults|bright-saw|pulse-pwm-delay|release-tail|everything-on SAMPLES\n", argv[0]);
        return 2;
    }
    const long samples = std::strtol(argv[2], nullptr, 10);
    flushDenormalsOnThisThread();
    Synth synth(64, 44100);
    setUpBenchPatch(synth, patch);
    static Sample buffer[512];
    long checksum = 0;
    for (long done = 0; done < samples; done += 512) {
        synth.render(buffer, 512);
        checksum += static_cast<long>(static_cast<float>(buffer[0]) * 1000.0f);
    }
    std::printf("%ld\n", checksum);  // keeps the work observable
    return 0;
}
