// The renderer's output file on its own: the samples, in the pieces the
// renderer hands over, become little-endian 16-bit words in order, and the
// count the header announced is held against what was written.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/render/AudioFileWriter.h"
#include "tests/support/TempDirectory.h"

using render::AudioFileWriter;

namespace {

class WriterDir : public testsupport::TempDirectory {
public:
    WriterDir() : TempDirectory("audio-writer-test-") {}
};

std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

// Samples that tell the byte order and every bit apart, then a ramp.
std::vector<std::int16_t> testSamples(int count) {
    const std::int16_t marks[] = {0x1234, -2, -32768, 32767, 0, 0x00FF, -256, 1};
    std::vector<std::int16_t> s;
    for (int i = 0; i < count; ++i)
        s.push_back(i < 8 ? marks[i] : static_cast<std::int16_t>(static_cast<std::uint16_t>(i * 2654435761u >> 16)));
    return s;
}

// Writes samples in pieces of the given lengths, then commits.
bool writeInPieces(AudioFileWriter& w, const std::vector<std::int16_t>& samples, const std::vector<int>& pieces) {
    std::size_t at = 0;
    for (int n : pieces) {
        if (!w.write(samples.data() + at, n)) return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

TEST(AudioFileWriter, PiecesOfAnyLengthBecomeLittleEndianWordsInOrder) {
    const std::vector<int> pieces = {0, 1, 7, 512, 513, 0, 1000, 3};
    int total = 0;
    for (int n : pieces) total += n;
    const std::vector<std::int16_t> samples = testSamples(total);
    std::vector<char> expected;
    for (std::int16_t s : samples) {
        const auto u = static_cast<std::uint16_t>(s);
        expected.push_back(static_cast<char>(u & 0xFF));
        expected.push_back(static_cast<char>(u >> 8));
    }
    ASSERT_EQ(expected[0], 0x34);  // 0x1234, low byte first
    ASSERT_EQ(expected[1], 0x12);

    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "wav");
        WriterDir dir;
        AudioFileWriter w;
        std::string error;
        ASSERT_TRUE(w.open(dir.file("out"), raw, total, &error)) << error;
        ASSERT_TRUE(writeInPieces(w, samples, pieces));
        ASSERT_TRUE(w.commit(&error)) << error;
        const std::vector<char> file = dir.read("out");
        const std::size_t header = raw ? 0 : 44;
        ASSERT_EQ(file.size(), header + expected.size());
        if (!raw) {
            EXPECT_EQ(le32(file, 40), expected.size()) << "the data chunk's size";
        }
        EXPECT_EQ(std::vector<char>(file.begin() + static_cast<std::ptrdiff_t>(header), file.end()), expected);
        EXPECT_EQ(dir.names(), std::vector<std::string>{"out"});
    }
}

TEST(AudioFileWriter, ACountOtherThanTheAnnouncedOneIsRefused) {
    const std::vector<std::int16_t> samples = testSamples(1200);
    const struct {
        int announced;
        std::vector<int> pieces;
    } cases[] = {
        {1200, {512, 512}},       // short by 176
        {1000, {512, 512}},       // 24 too many
        {1024, {512, 511, 0}},    // one short, after an empty piece
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.announced);
        WriterDir dir;
        dir.writeText("out", "previous");
        AudioFileWriter w;
        std::string error;
        ASSERT_TRUE(w.open(dir.file("out"), true, c.announced, &error)) << error;
        ASSERT_TRUE(writeInPieces(w, samples, c.pieces));
        EXPECT_FALSE(w.commit(&error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(dir.readText("out"), "previous");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"out"}) << "the temporary file is removed";
    }
}

// A device that takes nothing: the failure shows at a write or at the
// latest at the commit, and every write after a failed one fails too.
TEST(AudioFileWriter, AFailedWriteFailsTheRestAndTheCommit) {
    const std::vector<std::int16_t> samples = testSamples(512);
    AudioFileWriter w;
    std::string error;
    ASSERT_TRUE(w.open("/dev/full", true, 512 * 200, &error)) << error;
    bool failed = false;
    for (int i = 0; i < 200; ++i) {
        const bool ok = w.write(samples.data(), 512);
        if (failed) {
            ASSERT_FALSE(ok) << "write " << i << " after a failed one";
        }
        failed = failed || !ok;
    }
    EXPECT_TRUE(failed) << "100 KiB into /dev/full";
    EXPECT_FALSE(w.commit(&error));
    EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << "the system's reason: " << error;
}

}  // namespace
