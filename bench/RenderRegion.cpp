// Instruction-count harness for the ARM build (bench/RegionRender.h says what
// the region holds).
//   engine-region-count-<flavour> PATCH [CALLS [pcm16]]
// Prints "PATCH SAMPLES ...", the samples rendered inside the region.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/RegionRender.h"

using bench::BenchPatch;
using bench::benchPatchFromName;
using bench::benchPatchName;

int main(int argc, char** argv) {
    BenchPatch patch;
    if (argc < 2 || argc > 4 || !benchPatchFromName(argv[1], &patch) ||
        (argc == 4 && std::strcmp(argv[3], "pcm16") != 0)) {
        std::fprintf(stderr, "usage: %s defaults|bright-saw|pulse-pwm-delay|release-tail|everything-on [CALLS [pcm16]]\n",
                     argv[0]);
        return 2;
    }
    const long calls = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : bench::kRegionDefaultCalls;
    const bool convert = argc == 4;
    if (calls < 1) {
        std::fprintf(stderr, "%s: CALLS must be at least 1\n", argv[0]);
        return 2;
    }
    const int first = bench::renderRegion(patch, calls, convert);
    std::printf("%s %ld %d\n", benchPatchName(patch), calls * bench::kRegionBlock, first);
    return 0;
}
