// engine-region-count-fixed for the console's processor, without a C library:
// the harness of bench/RenderRegion.cpp (the same region, bench/RegionRender.h)
// on the libc-free runtime, so that the instruction counter measures the
// ARMv4T build the console would run.
//   engine-region-count-fixed PATCH [CALLS [pcm16]]
// Prints "PATCH SAMPLES FIRST", the samples rendered inside the region.
#include <cstdint>

#include "bare/MessageText.h"
#include "bare/System.h"
#include "bench/RegionRender.h"

namespace {

bool same(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}

// A positive decimal count; 0 for anything else.
long countOf(const char* s) {
    long n = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (n > 100000000) return 0;
        n = n * 10 + (*s - '0');
    }
    return *s == '\0' ? n : 0;
}

[[noreturn]] void finish(bare::MessageText& m, int fd, int status) {
    m.character('\n');
    long ignored = 0;
    bare::writeAll(fd, m.data(), m.size(), &ignored);
    bare::exitProcess(status);
}

}  // namespace

extern "C" [[noreturn]] void bareMain(int argc, char** argv) {
    bench::BenchPatch patch;
    bare::MessageText m;
    if (argc < 2 || argc > 4 || !bench::benchPatchFromName(argv[1], &patch) || (argc == 4 && !same(argv[3], "pcm16"))) {
        m.text("usage: ").text(argv[0]);
        m.text(" defaults|bright-saw|pulse-pwm-delay|release-tail|everything-on [CALLS [pcm16]]");
        finish(m, 2, 2);
    }
    const long calls = argc >= 3 ? countOf(argv[2]) : bench::kRegionDefaultCalls;
    if (calls < 1) {
        m.text(argv[0]).text(": CALLS must be a count of at least 1");
        finish(m, 2, 2);
    }
    const int first = bench::renderRegion(patch, calls, argc == 4);
    m.text(bench::benchPatchName(patch)).character(' ').number(std::int64_t{calls} * bench::kRegionBlock);
    m.character(' ').number(first);
    finish(m, 1, 0);
}
