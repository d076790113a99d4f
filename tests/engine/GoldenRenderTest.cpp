// Whole-engine renders of the benchmark patches, pinned to the bit. The
// render loops are tuned for speed; the references were taken from the
// plain per-sample form of every loop, so any change of a single output bit
// fails here. Each case is pinned by a 64-bit hash of the whole render
// (GoldenRenderHashes.inc) and by a 32-bit hash of each control block of 64
// samples (golden/NAME.blocks), so that a failure on a fresh clone names the
// first block that differs, prints that block's samples as rendered now and
// counts the blocks that differ.
//
// After an intended change of the sound, regenerate the references on
// purpose, for both number types:
//     cmake --build build --target golden-render-write-float golden-render-write-fixed
//     build/tests/engine/golden-render-write-float --blocks tests/engine/golden
//     build/tests/engine/golden-render-write-fixed --blocks tests/engine/golden
// and copy the hashes they print into GoldenRenderHashes.inc; neither the
// block hashes nor the whole-render hash can change alone.
//
// To find the first differing sample, or to bisect exactly, take the full
// renders at a known-good commit into a directory outside the repository:
//     build/tests/engine/golden-render-write-float --full /tmp/golden-full
//     build/tests/engine/golden-render-write-fixed --full /tmp/golden-full
// and run the test with SYNTH_GOLDEN_FULL_DIR=/tmp/golden-full: it then
// compares every sample with those renders instead of the committed hashes,
// and a failure names the first differing sample and both values.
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
#include <unistd.h>

#include "EngineTestAccess.h"
#include "GoldenRenders.h"

using fixed::kFixedPoint;
using fixed::Sample;
using fixed::sampleFromBits;
using testsupport::valueOf;

namespace {

using golden::kControlBlock;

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

// Where a render differs from a full render of the same length.
std::string firstSampleDifference(const std::vector<std::uint32_t>& expected, const std::vector<std::uint32_t>& now) {
    const auto mismatch = std::mismatch(now.begin(), now.end(), expected.begin());
    const long index = static_cast<long>(mismatch.first - now.begin());
    long differing = 0;
    for (std::size_t i = 0; i < now.size(); ++i) differing += now[i] != expected[i];
    std::ostringstream text;
    text << "first difference at sample " << index << " (control block " << index / kControlBlock << ", its sample "
         << index % kControlBlock << "): expected " << sampleText(*mismatch.second) << ", got "
         << sampleText(*mismatch.first) << "; " << differing << " of " << now.size() << " samples differ";
    return text.str();
}

// Where a render's block hashes differ from the kept ones (of as many
// blocks), with the first differing block's samples as rendered now.
std::string firstBlockDifference(const std::vector<std::uint32_t>& expected, const std::vector<std::uint32_t>& samples) {
    const std::vector<std::uint32_t> now = golden::blockHashes(samples);
    const auto mismatch = std::mismatch(now.begin(), now.end(), expected.begin());
    const std::size_t block = static_cast<std::size_t>(mismatch.first - now.begin());
    long differing = 0;
    for (std::size_t i = 0; i < now.size(); ++i) differing += now[i] != expected[i];
    const std::size_t first = block * kControlBlock;
    const std::size_t end = std::min(samples.size(), first + kControlBlock);
    std::ostringstream text;
    char hashes[64];
    std::snprintf(hashes, sizeof hashes, "hash 0x%08" PRIx32 ", expected 0x%08" PRIx32, *mismatch.first,
                  *mismatch.second);
    text << differing << " of " << now.size() << " control blocks differ; the first is block " << block << " (samples "
         << first << ".." << end - 1 << "), " << hashes << "; its samples as rendered now:";
    for (std::size_t i = first; i < end; ++i) {
        text << ((i - first) % 4 == 0 ? "\n  " : "   ") << i << ": " << sampleText(samples[i]);
    }
    return text.str();
}

TEST(GoldenRender, EveryPatchRendersExactlyAsTheReferenceLoops) {
    const char* fullDir = std::getenv("SYNTH_GOLDEN_FULL_DIR");
    const bool full = fullDir != nullptr && *fullDir != '\0';
    if (full) std::printf("comparing with the full renders in %s, not with the committed block hashes\n", fullDir);
    for (const golden::Case& c : golden::cases()) {
        const std::vector<std::uint32_t> samples = golden::render(c);
        std::ostringstream where;
        where << benchPatchName(c.patch) << " in blocks of " << c.blockSize << ": ";
        if (full) {
            const golden::FullRender reference = golden::readFullRender(fullDir, c);
            if (!reference.error.empty()) {
                ADD_FAILURE() << where.str() << reference.error;
            } else if (reference.samples != samples) {
                ADD_FAILURE() << where.str() << "compared with " << golden::fullRenderPath(fullDir, c).string()
                              << ", " << firstSampleDifference(reference.samples, samples);
            }
            continue;
        }
        const std::uint64_t hash = golden::hashOf(samples);
        const std::uint64_t expected = golden::expectedHash(c);
        if (hash != expected) {
            where << "hash 0x" << std::hex << hash << ", expected 0x" << expected << std::dec << "; ";
        }
        const golden::BlockHashes blocks = golden::readBlockHashes(SYNTH_GOLDEN_REFERENCE_DIR, c);
        if (!blocks.error.empty()) {
            ADD_FAILURE() << where.str() << "its block hashes are unusable: " << blocks.error;
        } else if (golden::blockHashes(samples) != blocks.hashes) {
            ADD_FAILURE() << where.str() << (hash == expected ? "the whole render matches its hash, but " : "")
                          << firstBlockDifference(blocks.hashes, samples);
        } else if (hash != expected) {
            ADD_FAILURE() << where.str() << "yet every block hash matches: GoldenRenderHashes.inc and golden/"
                          << golden::caseName(c) << ".blocks were not written from the same render";
        }
    }
}

std::vector<std::uint32_t> ramp(int n, std::uint32_t from, std::uint32_t step) {
    std::vector<std::uint32_t> v;
    for (int i = 0; i < n; ++i) v.push_back(from + step * static_cast<std::uint32_t>(i));
    return v;
}

// The block hashes stand in for the samples on a fresh clone, so no change
// of a single bit may slip past them, and a change must show in its own
// block only.
TEST(GoldenBlockHashes, EveryBitOfEverySampleCountsInItsOwnBlockOnly) {
    const std::vector<std::uint32_t> samples = ramp(2 * kControlBlock + 12, 0x3E000000u, 0x00012345u);
    const std::vector<std::uint32_t> hashes = golden::blockHashes(samples);
    ASSERT_EQ(hashes.size(), 3u);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        for (int bit = 0; bit < 32; ++bit) {
            std::vector<std::uint32_t> changed = samples;
            changed[i] ^= 1u << bit;
            const std::vector<std::uint32_t> now = golden::blockHashes(changed);
            for (std::size_t b = 0; b < hashes.size(); ++b) {
                ASSERT_EQ(now[b] != hashes[b], b == i / kControlBlock) << "sample " << i << " bit " << bit;
            }
        }
    }
}

TEST(GoldenBlockHashes, TextKeepsEveryHashAndBadTextIsNamedByLine) {
    const std::vector<std::uint32_t> hashes = {0u, 0xFFFFFFFFu, 0x0123ABCDu, 0x80000000u};
    const golden::BlockHashes back = golden::parseBlockHashes(golden::blockHashText(hashes));
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.hashes, hashes);
    struct Bad {
        const char* what;
        const char* text;
        const char* error;
    };
    const Bad cases[] = {
        {"seven digits", "0123abcd\n0123abc\n", "line 2 "},
        {"a letter past f", "0123abcg\n", "line 1 "},
        {"upper case, which the tool never writes", "0123ABCD\n", "line 1 "},
        {"the last newline missing", "0123abcd\n0123abcd", "line 2 "},
        {"an empty line", "0123abcd\n\n", "line 2 "},
        {"a carriage return", "0123abcd\r\n", "line 1 "},
    };
    for (const Bad& c : cases) {
        const golden::BlockHashes parsed = golden::parseBlockHashes(c.text);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << c.what << ": " << parsed.error;
        EXPECT_TRUE(parsed.hashes.empty()) << c.what;
    }
}

TEST(GoldenBlockHashes, AMismatchNamesItsFirstBlockItsSamplesAndTheCount) {
    const std::vector<std::uint32_t> samples = ramp(4 * kControlBlock + 44, 0x3F000000u, 0x00000100u);
    const std::vector<std::uint32_t> kept = golden::blockHashes(samples);
    struct Broken {
        std::vector<int> samples;
        const char* block;
        const char* count;
    };
    const Broken cases[] = {
        {{200, 290}, "block 3 (samples 192..255)", "2 of 5 control blocks differ"},
        {{299}, "block 4 (samples 256..299)", "1 of 5 control blocks differ"},
        {{0, 64, 128, 192, 256}, "block 0 (samples 0..63)", "5 of 5 control blocks differ"},
    };
    for (const Broken& c : cases) {
        std::vector<std::uint32_t> now = samples;
        for (int i : c.samples) now[i] ^= 1u;
        const std::string message = firstBlockDifference(kept, now);
        EXPECT_NE(message.find(c.block), std::string::npos) << message;
        EXPECT_NE(message.find(c.count), std::string::npos) << message;
        const int first = c.samples.front();
        EXPECT_NE(message.find(std::to_string(first) + ": " + sampleText(now[first])), std::string::npos) << message;
    }
}

// What is kept on disk, committed or not, is checked before it is believed.
TEST(GoldenBlockHashes, FilesThatCannotBeTheReferenceAreNamed) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("golden-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const golden::Case& c = golden::cases().front();
    const std::string name = golden::caseName(c);
    EXPECT_NE(golden::readBlockHashes(dir, c).error.find("cannot read"), std::string::npos);
    EXPECT_NE(golden::readFullRender(dir, c).error.find("cannot read"), std::string::npos);
    std::ofstream(dir / (name + ".blocks")) << "0123abcd\n";
    EXPECT_NE(golden::readBlockHashes(dir, c).error.find("holds 1 block hashes, a render has 2068"),
              std::string::npos);
    std::ofstream(golden::fullRenderPath(dir, c), std::ios::binary) << "abcd";
    EXPECT_NE(golden::readFullRender(dir, c).error.find("holds 4 bytes, a full render 529200"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
