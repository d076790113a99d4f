// Whole-engine renders of the benchmark patches, pinned by a hash of every
// sample's bits. The render loops are tuned for speed; these hashes were
// taken from the plain per-sample form of every loop, so any change of a
// single output bit fails here.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "bench/BenchPatches.h"

namespace {

std::uint64_t renderHash(BenchPatch patch, int blockSize, int samples) {
    Synth synth(64, 44100);
    setUpBenchPatch(synth, patch);
    std::vector<Sample> buffer(blockSize);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the sample bits
    for (int done = 0; done < samples; done += blockSize) {
        const int n = std::min(blockSize, samples - done);
        synth.render(buffer.data(), n);
        for (int i = 0; i < n; ++i) {
            std::uint32_t bits = sampleBits(buffer[i]);
            for (int b = 0; b < 4; ++b, bits >>= 8) hash = (hash ^ (bits & 0xFFu)) * 1099511628211ull;
        }
    }
    return hash;
}

struct Golden {
    BenchPatch patch;
    int blockSize;
    std::uint64_t floatHash, fixedHash;
};

const Golden kGolden[] = {
#include "GoldenRenderHashes.inc"
};

TEST(GoldenRender, EveryPatchRendersExactlyAsTheReferenceLoops) {
    const bool print = std::getenv("SYNTH_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : kGolden) {
        const std::uint64_t hash = renderHash(g.patch, g.blockSize, 3 * 44100);
        if (print) std::printf("%s %d 0x%016llxull\n", benchPatchName(g.patch), g.blockSize, (unsigned long long)hash);
        EXPECT_EQ(hash, kFixedPoint ? g.fixedHash : g.floatHash) << benchPatchName(g.patch) << " in blocks of " << g.blockSize;
    }
}

}  // namespace
