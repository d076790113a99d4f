// The golden cases: whole-engine renders of the benchmark patches, each
// pinned by a 64-bit hash of all its samples' bits (GoldenRenderHashes.inc)
// and by a 32-bit hash of every control block of 64 samples, kept in
// golden/ as text, one block a line. Shared by the test and by the tool
// that writes the references (see GoldenRenderTest.cpp).
//
// The full renders are not kept in the repository (5 MB for every intended
// change of the sound); the tool writes them into a directory of the
// developer's choosing, and the test compares with them sample by sample
// when SYNTH_GOLDEN_FULL_DIR names that directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchPatches.h"

namespace golden {

using bench::BenchPatch;

constexpr int kSamples = 3 * 44100;
// The engine's control block: the span a block hash covers, counted from
// the first sample whatever the size of the render calls.
constexpr int kControlBlock = 64;
constexpr int kBlocks = (kSamples + kControlBlock - 1) / kControlBlock;

struct Case {
    BenchPatch patch;
    int blockSize;  // samples per render call
    std::uint64_t floatHash, fixedHash;
};

const std::vector<Case>& cases();

// Every sample's bits, rendered in calls of the case's block size.
std::vector<std::uint32_t> render(const Case& c);

// FNV-1a over the sample bits, low byte first.
std::uint64_t hashOf(const std::vector<std::uint32_t>& samples);

std::uint64_t expectedHash(const Case& c);

// 32-bit FNV-1a of each control block's sample bits, low byte first (the
// last block may be short). Every step of FNV-1a is a bijection of its
// state, so a change of any one byte of a block always changes its hash.
std::vector<std::uint32_t> blockHashes(const std::vector<std::uint32_t>& samples);

// "bright-saw-512-fixed": patch, block size and the build's number type.
std::string caseName(const Case& c);

// The block hashes as kept: eight lower-case hex digits a line, block 0
// first, so that a diff of the file lists the blocks that changed.
std::string blockHashText(const std::vector<std::uint32_t>& hashes);

// The block hashes of a text, or a message saying what is wrong with it.
struct BlockHashes {
    std::vector<std::uint32_t> hashes;
    std::string error;
};
BlockHashes parseBlockHashes(std::string_view text);
// golden/NAME.blocks, checked to hold one hash for each block of a render.
BlockHashes readBlockHashes(const std::filesystem::path& dir, const Case& c);

// A full render as the tool writes it: the sample bits, 32 bits each, low
// byte first, in DIR/NAME.bits.
std::filesystem::path fullRenderPath(const std::filesystem::path& dir, const Case& c);
struct FullRender {
    std::vector<std::uint32_t> samples;
    std::string error;
};
FullRender readFullRender(const std::filesystem::path& dir, const Case& c);

}  // namespace golden
