#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "BlockState.h"
#include "EngineTestAccess.h"
#include "engine/Delay.h"
#include "engine/StateBytes.h"

using engine::EngineTestAccess;
using fixed::kFixedPoint;
using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Q20;
using fixed::Sample;
using testsupport::sampleOf;
using testsupport::stateOf;
using testsupport::valueOf;

namespace {

// The per-sample definition of the line, for comparison with the engine's
// run-to-the-wrap loop.
// The delay one sample at a time, as plainly as it can be written. In Q20
// the clamped sum enters the feedback product shifted to 10 fraction bits:
// with input, the part the shift drops is carried into the next write; in a
// call whose input is all zero, the sum is truncated toward zero instead.
struct ReferenceDelay {
    // Sized to the capacity, not the length: after the length shrinks, position may still lie
    // beyond it, and that slot is read and written once before the wrap.
    std::vector<Sample> line;
    int position = 0, length = 0;
    Sample wet = kZero, feedback = kHalf;
    std::int32_t remainder = 0;
    Sample step(Sample x, bool silentCall) {
        const Sample d = line[position];
        Sample s = x + d;
        if (s < kMinusOne) s = kMinusOne;
        else if (s > kOne) s = kOne;
#if SYNTH_FIXED
        std::int32_t shifted;
        if (silentCall) {
            // A shift rounds down, so a small negative echo would never die: with feedback 0.9
            // (921 in 10 bits), raw -1 shifts to -1, is stored as -921, and shifts to -1 again.
            // Division gives 0.
            shifted = s.raw() / 1024;  // C++ division truncates toward zero
            remainder = 0;
        } else {
            // Raw sums of 1500 in a row give shifted 1, 1, 2 with remainders 476, 952, 404. The
            // remainder stays in 0 .. 1023, also for negative sums.
            const std::int32_t z = s.raw() + remainder;
            shifted = z >> 10;
            remainder = z - shifted * 1024;
        }
        // Two factors of 10 fraction bits each give the 20 of Q20: full scale times half is 1024 *
        // 512 = 524288.
        line[position] = Q20::fromRaw(shifted * (feedback.raw() >> 10));
#else
        (void)silentCall;
        line[position] = s * feedback;
#endif
        const Sample out = x + d * wet;
        // With >=, lengths 0 and 1 both return to slot 0 after each sample, and a position left
        // beyond a shortened length wraps at once.
        if (++position >= length) position = 0;
        return out;
    }
};

TEST(Delay, ConstructionGivesHalfTheCapacityNoWetHalfFeedback) {
    engine::Delay d(44100);
    EXPECT_EQ(d.capacity(), 44100);
    EXPECT_EQ(d.length(), 22050);
    EXPECT_EQ(d.position(), 0);
    EXPECT_EQ(d.wet(), kZero);
    EXPECT_EQ(d.feedback(), kHalf);
    for (int i = 0; i < 44100; ++i) ASSERT_EQ(d.line()[i], kZero);
}

TEST(Delay, LengthBeyondTheCapacityIsIgnored) {
    engine::Delay d(44100);
    d.setLength(44100);
    EXPECT_EQ(d.length(), 44100);
    d.setLength(44101);
    EXPECT_EQ(d.length(), 44100);
    d.setLength(0);
    EXPECT_EQ(d.length(), 0);
}

TEST(Delay, ImpulseGivesAnEchoTrainWithFeedbackGain) {
    engine::Delay d(100);
    d.setLength(4);
    d.setWet(kOne);
    d.setFeedback(kHalf);
    std::vector<Sample> buffer(13, kZero);
    buffer[0] = kOne;
    d.process(buffer.data(), buffer.data(), 13);
    const double expected[13] = {1, 0, 0, 0, 0.5, 0, 0, 0, 0.25, 0, 0, 0, 0.125};
    for (int i = 0; i < 13; ++i) EXPECT_NEAR(valueOf(buffer[i]), expected[i], 1e-6) << i;
}

// At a feedback of exactly 1.0 (the feedback knob's top) nothing is lost on
// a pass: an echo comes back unchanged for good. In Q20 the impulse's call
// writes the sum's floor to a multiple of 1024 (s >> 10, then times
// 1.0 >> 10 = 1024), and every silent pass after it truncates that multiple
// to itself. Below 1.0 (knob 126, 126/127) every silent pass shrinks the
// echo, and in Q20 it reaches exactly 0.
TEST(Delay, AnEchoAtFeedbackOneNeverEndsBelowOneItDiesAway) {
    struct Case {
        double feedback, impulse;
        bool endless;
    } cases[] = {
        {1.0, 0.5, true}, {1.0, 0.3, true}, {1.0, -0.7, true}, {126.0 / 127.0, 0.5, false}, {126.0 / 127.0, -0.3, false},
    };
    constexpr int kLength = 5, kPasses = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "feedback " << c.feedback << ", impulse " << c.impulse);
        engine::Delay d(100);
        d.setLength(kLength);
        d.setWet(kOne);
        d.setFeedback(sampleOf(c.feedback));
        std::vector<Sample> first(kLength, kZero);
        first[0] = sampleOf(c.impulse);
        d.process(first.data(), first.data(), kLength);
        const Sample echo = kFixedPoint ? Sample(Q20::fromRaw((testsupport::rawOf(sampleOf(c.impulse)) >> 10) * 1024))
                                        : sampleOf(c.impulse);
        bool ended = false;
        double previous = 2.0;
        for (int pass = 0; pass < kPasses && !ended; ++pass) {
            std::vector<Sample> block(kLength, kZero);
            d.process(block.data(), block.data(), kLength);
            for (int i = 1; i < kLength; ++i) ASSERT_EQ(block[static_cast<std::size_t>(i)], kZero);
            if (c.endless) {
                ASSERT_EQ(block[0], echo) << "pass " << pass;
            } else {
                ASSERT_LT(std::fabs(valueOf(block[0])), previous) << "pass " << pass << " shrinks";
                previous = std::fabs(valueOf(block[0]));
                ended = block[0] == kZero;
            }
        }
        if (c.endless) continue;
        if (kFixedPoint) {
            EXPECT_TRUE(ended) << "the echo reaches exactly 0";
        } else {
            EXPECT_LT(previous, 1e-6);
        }
    }
}

// The sum x + d that enters the line is formed in the number type's own
// arithmetic before the clamp: in Q20 it wraps in 32 bits first (so a sum
// past the top of the range comes in as a large negative and is clamped to
// -1), in float it is exact and clamps to the nearer end. The output, x plus
// the echo, wraps in Q20 as well. Feedback and wet 1.0.
TEST(Delay, TheSumWrapsInItsNumberTypeBeforeTheClamp) {
    struct Case {
        double x, d;
    } cases[] = {{2047.0, 1.0}, {-2047.5, -1.0}, {2046.0, 1.0}, {2047.0, -1.0}, {-2048.0, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", d " << c.d);
        engine::Delay d(100);
        d.setLength(3);
        d.setWet(kOne);
        d.setFeedback(kOne);
        EngineTestAccess::setLine(d, 0, sampleOf(c.d));
        Sample buffer[1] = {sampleOf(c.x)};
        d.process(buffer, buffer, 1);
        if (kFixedPoint) {
            const std::int32_t x = testsupport::rawOf(sampleOf(c.x)), line = testsupport::rawOf(sampleOf(c.d));
            const std::int32_t sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(line));
            const std::int32_t s = std::clamp(sum, -0x100000, 0x100000);  // a multiple of 1024: no remainder
            EXPECT_EQ(testsupport::rawOf(d.line()[0]), (s >> 10) * 1024);
            const std::int32_t out = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) +
                                                               static_cast<std::uint32_t>((line >> 10) * 1024));
            EXPECT_EQ(testsupport::rawOf(buffer[0]), out);
        } else {
            EXPECT_EQ(valueOf(d.line()[0]), std::clamp(c.x + c.d, -1.0, 1.0));
            EXPECT_EQ(valueOf(buffer[0]), c.x + c.d);
        }
    }
}

TEST(Delay, WhatEntersTheLineIsClampedTheOutputIsNot) {
    engine::Delay d(100);
    d.setLength(10);
    d.setWet(kHalf);
    d.setFeedback(kHalf);
    EngineTestAccess::setLine(d, 0, kHalf);
    Sample x = sampleOf(0.8);
    d.process(&x, &x, 1);
    EXPECT_EQ(d.line()[0], kOne * kHalf);             // clamp(1.3) * feedback
    EXPECT_EQ(x, sampleOf(0.8) + kHalf * kHalf);      // 0.8 + 0.5 * wet, unclamped

    // At full scale: a full-scale input meeting a full-scale echo.
    EngineTestAccess::setLine(d, 1, kOne);
    Sample y = kOne;
    d.process(&y, &y, 1);
    EXPECT_EQ(d.line()[1], kHalf);
    EXPECT_EQ(valueOf(y), 1.5);
}

TEST(Delay, NoWetPassesTheInputExactly) {
    engine::Delay d(1000);
    d.setLength(7);
    std::vector<Sample> in(300), out(300);
    for (int i = 0; i < 300; ++i) in[i] = sampleOf(((i * 37) % 200) / 100.0 - 1.0);
    d.process(in.data(), out.data(), 300);
    EXPECT_EQ(in, out);
}

TEST(Delay, ZeroOrOneLengthIsAOneSampleDelay) {
    for (int length : {0, 1}) {
        engine::Delay d(100);
        d.setLength(length);
        d.setWet(kOne);
        d.setFeedback(kZero);
        Sample buffer[3] = {kHalf, kZero, kZero};
        d.process(buffer, buffer, 3);
        EXPECT_EQ(buffer[1], kZero) << length;  // feedback 0: nothing comes back
        d.setFeedback(kOne);
        Sample again[3] = {kHalf, kZero, kZero};
        d.process(again, again, 3);
        EXPECT_EQ(again[1], kHalf) << length;
        EXPECT_EQ(d.position(), 0);
    }
}

TEST(Delay, RunsMatchThePerSampleLoopAcrossWrapsAndShortenedLengths) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> blockSize(0, 700);
    for (int trial = 0; trial < 30; ++trial) {
        const int capacity = 1000;
        engine::Delay d(capacity);
        ReferenceDelay ref;
        ref.line.assign(capacity, kZero);
        const int length = trial % 5 == 0 ? trial % 3 : 1 + (trial * 97) % capacity;
        d.setLength(length);
        ref.length = length;
        d.setWet(sampleOf(0.7));
        d.setFeedback(sampleOf(0.9));
        ref.wet = sampleOf(0.7);
        ref.feedback = sampleOf(0.9);
        for (int block = 0; block < 12; ++block) {
            if (block == 6) {  // a program load shortens the line below the index
                auto blob = stateOf(d);
                engine::putInt(blob.data(), length / 3);
                d.readState(blob.data());
                ref.length = length / 3;
            }
            std::vector<Sample> buffer(blockSize(rng));
            std::vector<Sample> expected(buffer.size());
            // Every few blocks a silent one, in which the echoes die away.
            const bool silentBlock = block % 4 == 3;
            for (size_t i = 0; i < buffer.size(); ++i) {
                buffer[i] = silentBlock ? kZero : Sample(u(rng));
                expected[i] = ref.step(buffer[i], silentBlock);
            }
            d.process(buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
            ASSERT_EQ(buffer, expected) << "trial " << trial << " block " << block;
            ASSERT_EQ(d.position(), ref.position);
        }
    }
}

TEST(Delay, StateKeepsTheLineAndRefusesAnOversizedLength) {
    engine::Delay d(44100);
    d.setLength(1000);
    d.setWet(kHalf);
    EngineTestAccess::setLine(d, 5, kHalf);
    EngineTestAccess::setPosition(d, 700);
    auto blob = stateOf(d);
    ASSERT_EQ(blob.size(), 12u);
    EXPECT_EQ(engine::getInt(blob.data()), 1000);

    engine::putInt(blob.data(), 300);
    d.readState(blob.data());
    EXPECT_EQ(d.length(), 300);
    EXPECT_EQ(d.position(), 700);  // kept; the next sample wraps it to 0
    EXPECT_EQ(d.line()[5], kHalf);

    engine::putInt(blob.data(), 44101);
    engine::putSample(blob.data() + 8, sampleOf(0.25));
    d.readState(blob.data());
    EXPECT_EQ(d.length(), 300);
    EXPECT_EQ(d.feedback(), sampleOf(0.25));
    Sample x = kZero;
    d.process(&x, &x, 1);
    EXPECT_EQ(d.position(), 0);
}

}  // namespace

namespace {

TEST(Delay, AnyNegativeLengthIsAOneSampleDelay) {
    for (int length : {-1, -22050, INT32_MIN}) {
        engine::Delay d(100);
        auto blob = stateOf(d);
        engine::putInt(blob.data(), length);
        d.readState(blob.data());
        d.setWet(kOne);
        d.setFeedback(kOne);
        Sample buffer[4] = {kHalf, kZero, kZero, kZero};
        d.process(buffer, buffer, 4);
        EXPECT_EQ(buffer[1], kHalf) << length;
        EXPECT_EQ(d.position(), 0);
    }
}

}  // namespace
