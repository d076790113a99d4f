// Whole-engine renders of the benchmark patches, pinned by a hash of every
// sample's bits. The render loops are tuned for speed; these hashes were
// taken from the plain per-sample form of every loop, so any change of a
// single output bit fails here.
//
// A hash says only that something changed. So that a failure also says
// where and by how much, every render that matches its hash is kept in the
// build tree (SYNTH_GOLDEN_RENDER_DIR), once; a later render that does not
// match is compared with it sample by sample. A fresh build tree has no
// such render yet, and then the failure gives the hash alone.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestAccess.h"
#include "bench/BenchPatches.h"

namespace {

constexpr int kGoldenSamples = 3 * 44100;

std::vector<std::uint32_t> renderBits(BenchPatch patch, int blockSize) {
    engine::Synth synth(64, 44100);
    setUpBenchPatch(synth, patch);
    std::vector<Sample> buffer(blockSize);
    std::vector<std::uint32_t> bits;
    bits.reserve(kGoldenSamples);
    for (int done = 0; done < kGoldenSamples; done += blockSize) {
        const int n = std::min(blockSize, kGoldenSamples - done);
        synth.render(buffer.data(), n);
        for (int i = 0; i < n; ++i) bits.push_back(sampleBits(buffer[i]));
    }
    return bits;
}

std::uint64_t hashOf(const std::vector<std::uint32_t>& samples) {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over the sample bits, low byte first
    for (std::uint32_t bits : samples) {
        for (int b = 0; b < 4; ++b, bits >>= 8) hash = (hash ^ (bits & 0xFFu)) * 1099511628211ull;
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

std::filesystem::path keptRenderPath(const Golden& g) {
    char name[96];
    std::snprintf(name, sizeof name, "%s-%d-%s.bits", benchPatchName(g.patch), g.blockSize,
                  kFixedPoint ? "fixed" : "float");
    return std::filesystem::path(SYNTH_GOLDEN_RENDER_DIR) / name;
}

// Samples as stored bits, little-endian, or nothing when there is no file.
std::vector<std::uint32_t> readKeptRender(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint32_t> samples;
    unsigned char word[4];
    while (in.read(reinterpret_cast<char*>(word), 4)) {
        samples.push_back(std::uint32_t{word[0]} | std::uint32_t{word[1]} << 8 | std::uint32_t{word[2]} << 16 |
                          std::uint32_t{word[3]} << 24);
    }
    return samples;
}

// Written once, for the failures to come; a render that cannot be kept only
// makes those messages shorter.
void keepRender(const std::filesystem::path& path, const std::vector<std::uint32_t>& samples) {
    std::error_code ignored;
    if (std::filesystem::file_size(path, ignored) == samples.size() * 4) return;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const std::filesystem::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        for (std::uint32_t bits : samples) {
            const char word[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
                                  static_cast<char>(bits >> 24)};
            out.write(word, 4);
        }
        if (!out) return;
    }
    std::filesystem::rename(partial, path, ignored);
}

std::string sampleText(std::uint32_t bits) {
    char text[64];
    const Sample s = sampleFromBits(bits);
    if (kFixedPoint) {
        std::snprintf(text, sizeof text, "raw %" PRId32 " (%.9g)", static_cast<std::int32_t>(bits), valueOf(s));
    } else {
        std::snprintf(text, sizeof text, "%.9g (bits 0x%08" PRIx32 ")", valueOf(s), bits);
    }
    return text;
}

// Where a render differs from the one kept when it last matched its hash.
std::string firstDifference(const Golden& g, const std::vector<std::uint32_t>& now) {
    const std::filesystem::path path = keptRenderPath(g);
    const std::vector<std::uint32_t> before = readKeptRender(path);
    const std::uint64_t expected = kFixedPoint ? g.fixedHash : g.floatHash;
    if (before.size() != now.size() || hashOf(before) != expected) {
        return "no render that matched this hash is kept in " + path.parent_path().string() +
               " (a build that passes keeps one) to show where it differs";
    }
    const auto mismatch = std::mismatch(now.begin(), now.end(), before.begin());
    const long index = static_cast<long>(mismatch.first - now.begin());
    std::ostringstream text;
    text << "first difference at sample " << index << " (control step " << index / 64 << "): expected "
         << sampleText(*mismatch.second) << ", got " << sampleText(*mismatch.first) << "; "
         << std::count_if(now.begin(), now.end(),
                          [&, i = std::size_t{0}](std::uint32_t v) mutable { return v != before[i++]; })
         << " of " << now.size() << " samples differ";
    return text.str();
}

TEST(GoldenRender, EveryPatchRendersExactlyAsTheReferenceLoops) {
    const bool print = std::getenv("SYNTH_PRINT_GOLDEN") != nullptr;
    for (const Golden& g : kGolden) {
        const std::vector<std::uint32_t> samples = renderBits(g.patch, g.blockSize);
        const std::uint64_t hash = hashOf(samples);
        const std::uint64_t expected = kFixedPoint ? g.fixedHash : g.floatHash;
        if (print) std::printf("%s %d 0x%016llxull\n", benchPatchName(g.patch), g.blockSize, (unsigned long long)hash);
        if (hash == expected) {
            keepRender(keptRenderPath(g), samples);
            continue;
        }
        ADD_FAILURE() << benchPatchName(g.patch) << " in blocks of " << g.blockSize << ": hash 0x" << std::hex << hash
                      << ", expected 0x" << expected << std::dec << "; " << firstDifference(g, samples);
    }
}

}  // namespace
