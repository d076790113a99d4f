// Writes the golden references of the build's number type: the block
// hashes into the directory given with --blocks (the committed one is
// tests/engine/golden), the full renders into the one given with --full
// (somewhere outside the repository), and prints each case's whole-render
// hash for GoldenRenderHashes.inc. Run only after an intended change of the
// sound, or at a known-good commit before a bisection (the steps are in
// GoldenRenderTest.cpp); nothing is written unless a directory is named.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "GoldenRenders.h"

using fixed::kFixedPoint;

namespace {

const char* gProgram = "golden-render-write";

// Written beside the target and renamed, so that an interrupted run leaves
// the old file whole.
bool writeFile(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "%s: cannot write %s\n", gProgram, partial.string().c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::fprintf(stderr, "%s: cannot rename %s: %s\n", gProgram, partial.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

std::string fullRenderBytes(const std::vector<std::uint32_t>& samples) {
    std::string bytes;
    bytes.reserve(samples.size() * 4);
    for (std::uint32_t bits : samples) {
        for (int b = 0; b < 4; ++b, bits >>= 8) bytes.push_back(static_cast<char>(bits & 0xFFu));
    }
    return bytes;
}

int usage() {
    std::fprintf(stderr,
                 "usage: %s [--blocks DIR] [--full DIR]\n"
                 "  --blocks DIR  the block hashes, NAME.blocks (the committed ones are in tests/engine/golden)\n"
                 "  --full DIR    the full renders, NAME.bits (keep them out of the repository)\n",
                 gProgram);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    gProgram = argv[0];
    std::filesystem::path blocksDir, fullDir;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path* dir = std::strcmp(argv[i], "--blocks") == 0 ? &blocksDir
                                     : std::strcmp(argv[i], "--full") == 0 ? &fullDir
                                                                            : nullptr;
        if (dir == nullptr || i + 1 == argc || !dir->empty()) return usage();
        *dir = argv[++i];
        if (!std::filesystem::is_directory(*dir)) {
            std::fprintf(stderr, "%s: %s is not a directory\n", gProgram, argv[i]);
            return 1;
        }
    }
    if (blocksDir.empty() && fullDir.empty()) return usage();
    std::error_code ignored;
    if (!blocksDir.empty() && std::filesystem::equivalent(blocksDir, fullDir, ignored)) {
        std::fprintf(stderr, "%s: the full renders do not go beside the block hashes\n", gProgram);
        return 1;
    }
    const char* column = kFixedPoint ? "fixed" : "float";
    for (const golden::Case& c : golden::cases()) {
        const std::vector<std::uint32_t> samples = golden::render(c);
        const std::string name = golden::caseName(c);
        if (!blocksDir.empty() &&
            !writeFile(blocksDir / (name + ".blocks"), golden::blockHashText(golden::blockHashes(samples)))) {
            return 1;
        }
        if (!fullDir.empty() && !writeFile(golden::fullRenderPath(fullDir, c), fullRenderBytes(samples))) return 1;
        const std::uint64_t hash = golden::hashOf(samples);
        std::printf("%s %d %s 0x%016" PRIx64 "ull%s\n", benchPatchName(c.patch), c.blockSize, column, hash,
                    hash == golden::expectedHash(c) ? "" : "  changed");
    }
    return 0;
}
