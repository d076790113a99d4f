// Runs the renderer executable of this build's number type in a private
// directory, and reads back what it wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"

#ifndef SYNTH_RENDER_EXE
#error "SYNTH_RENDER_EXE must name the renderer executable of this number type"
#endif

namespace testsupport {

// A new empty directory, the renderer's working directory; removed at the end.
class RenderDir : public testsupport::TempDirectory {
public:
    RenderDir() : TempDirectory("render-test-") {}
};

// Runs the renderer with args in dir; standard input from the file
// stdinName in dir, or empty.
inline RunResult runRenderer(const RenderDir& dir, const std::vector<std::string>& args,
                             const std::string& stdinName = "") {
    return testsupport::runProgram(dir, SYNTH_RENDER_EXE, args, stdinName);
}

// Writes the score and renders it to out; returns the run.
inline RunResult renderScore(const RenderDir& dir, const std::string& score, const std::string& out,
                             std::vector<std::string> extra = {}) {
    dir.writeText("score.txt", score);
    extra.insert(extra.end(), {"-o", out, "score.txt"});
    return runRenderer(dir, extra);
}

inline std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}
inline std::uint16_t le16(const std::vector<char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The samples of bare little-endian 16-bit data from byte offset first.
inline std::vector<std::int16_t> samplesOf(const std::vector<char>& bytes, std::size_t first = 0) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = first; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(le16(bytes, i)));
    return samples;
}

// The samples of a WAV file the renderer wrote, after checking its header.
inline std::vector<std::int16_t> wavSamples(const std::vector<char>& file) {
    EXPECT_GE(file.size(), 44u);
    if (file.size() < 44) return {};
    EXPECT_EQ(std::string(file.data(), 4), "RIFF");
    EXPECT_EQ(le32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1);      // PCM
    EXPECT_EQ(le16(file, 22), 1);      // mono
    EXPECT_EQ(le32(file, 24), 44100u);
    EXPECT_EQ(le32(file, 28), 88200u);
    EXPECT_EQ(le16(file, 32), 2);
    EXPECT_EQ(le16(file, 34), 16);
    EXPECT_EQ(std::string(file.data() + 36, 4), "data");
    EXPECT_EQ(le32(file, 40), file.size() - 44);
    return samplesOf(file, 44);
}

}  // namespace testsupport
