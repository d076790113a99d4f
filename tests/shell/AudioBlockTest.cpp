// The audio callback's conversion to 16-bit samples, and its rendering in
// pieces no larger than the render buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "fixed/Sample.h"
#include "shell/AudioBlock.h"
#include "engine/Pcm16.h"

using fixed::Q20;
using fixed::Sample;
using shell::kAudioBufferSamples;
using shell::renderPcm16;

namespace {

// A sample as rendered and the 16-bit value it must become. The type of Sample depends on the
// build, and so do the rows: the two builds round differently.
struct ConversionCase {
    Sample rendered;
    std::int16_t sent;
};

#if SYNTH_FIXED
// One 16-bit step is 32 raw units, 2^20 / 2^15. So 31 gives 0 and 32 gives 1, while -33 is just
// below -1 and goes down to -2.
const ConversionCase kConversions[] = {
    {Q20::fromRaw(0x100000), 32767},  // 1.0 is 32768, clipped
    {Q20::fromRaw(-0x100000), -32768},
    {Q20::fromRaw(0x200000), 32767},
    {Q20::fromRaw(-0x200000), -32768},
    {Q20::fromRaw(-1), -1},  // an arithmetic shift rounds down
    {Q20::fromRaw(31), 0},
    {Q20::fromRaw(32), 1},
    {Q20::fromRaw(-33), -2},
    {Q20::fromRaw(0x80000), 16384},
};
#else
// The scale is 32768 and the fraction is dropped: -0.0000306 is about -1.003 and gives -1,
// -0.99999 is about -32767.7 and gives -32767, where the fixed-point build would round down.
const ConversionCase kConversions[] = {
    {1.0f, 32767},  // 32768, clipped
    {-1.0f, -32768},
    {2.0f, 32767},
    {-2.0f, -32768},
    {-0.00001f, 0},  // truncation toward zero
    {0.00001f, 0},
    {-0.0000306f, -1},
    {0.5f, 16384},
    {-0.99999f, -32767},
};
#endif

TEST(AudioConversion, ClipsAndRoundsAsTheDeviceExpects) {
    for (const ConversionCase& c : kConversions)
        EXPECT_EQ(engine::pcm16FromSample(c.rendered), c.sent) << "rendered " << static_cast<float>(c.rendered);
}

// A synth with both voices sounding, and its twin rendered by hand in the
// pieces expected of the callback.
class AudioBlockTest : public ::testing::Test {
protected:
    // Both synths must get the same notes in the same order before either renders, or their
    // samples could not be compared.
    AudioBlockTest() {
        for (engine::Synth* s : {&synth, &twin}) {
            s->noteOnOscillator(0, 24);
            s->noteOnOscillator(1, 31);
        }
    }
    // Renders on from where the twin stands, so each call moves it forward and a test asks for all
    // its pieces at once. No piece may exceed kAudioBufferSamples, the size of the local buffer.
    std::vector<std::int16_t> twinInPieces(std::initializer_list<int> pieces) {
        std::vector<std::int16_t> out;
        Sample buffer[kAudioBufferSamples];
        for (int n : pieces) {
            twin.render(buffer, n);
            for (int i = 0; i < n; ++i) out.push_back(engine::pcm16FromSample(buffer[i]));
        }
        return out;
    }

    engine::Synth synth{64, 44100};
    engine::Synth twin{64, 44100};
};

// Reads count samples, low byte first, so bytes must hold at least 2 * count. The cast restores
// the sign: FE, FF is 65534 and becomes -2.
std::vector<std::int16_t> littleEndianSamples(const std::vector<std::uint8_t>& bytes, int count) {
    std::vector<std::int16_t> out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return out;
}

// The stream starts as 0xAA, so a sample left unwritten would read as -21846 and not pass for
// silence.
TEST_F(AudioBlockTest, ADeviceBufferOf1024BytesIs512Samples) {
    std::vector<std::uint8_t> stream(1024, 0xAA);
    Sample buffer[kAudioBufferSamples];
    renderPcm16(synth, buffer, stream.data(), 1024);
    const std::vector<std::int16_t> expected = twinInPieces({512});
    EXPECT_EQ(littleEndianSamples(stream, 512), expected);
    EXPECT_NE(expected[100], 0) << "the fixture should be sounding";
    // Equal samples are not enough: the synth must also be left at the same point of its
    // countdown, ready for the next request.
    EXPECT_EQ(synth.countdown(), twin.countdown());
}

TEST_F(AudioBlockTest, ALargerRequestIsRenderedInPiecesInsideTheBuffer) {
    // The render buffer with a guard behind it: nothing may land there.
    struct Guarded {
        Sample buffer[kAudioBufferSamples];
        std::uint8_t guard[256];
    } g;
    std::memset(g.guard, 0x5C, sizeof g.guard);
    constexpr int kSamples = 1300;  // 512 + 512 + 276
    // 2601 bytes: 1300 whole samples and one byte over, which must keep its fill value.
    std::vector<std::uint8_t> stream(2 * kSamples + 1, 0xAA);
    renderPcm16(synth, g.buffer, stream.data(), 2 * kSamples + 1);

    EXPECT_EQ(littleEndianSamples(stream, kSamples), twinInPieces({512, 512, 276}));
    EXPECT_EQ(stream.back(), 0xAA) << "an odd last byte is not part of a sample";
    for (std::uint8_t b : g.guard) ASSERT_EQ(b, 0x5C) << "written past the render buffer";
    EXPECT_EQ(synth.countdown(), twin.countdown());
}

// A request of one byte holds no whole sample, so it must act like one of zero bytes: the stream
// stays as it was and the synth does not advance.
TEST_F(AudioBlockTest, NothingToFillRendersNothing) {
    std::uint8_t stream[2] = {0xAA, 0xAA};
    Sample buffer[kAudioBufferSamples];
    const int countdown = synth.countdown();
    renderPcm16(synth, buffer, stream, 1);
    renderPcm16(synth, buffer, stream, 0);
    EXPECT_EQ(stream[0], 0xAA);
    EXPECT_EQ(synth.countdown(), countdown);
}

}  // namespace
