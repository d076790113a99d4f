// synth-float and synth-fixed playing the same knob settings, through the two
// renderers: the fixed-point engine keeps fewer bits, so the two never match
// sample for sample, but the fixed one must not drift away from the float
// one's level, and must fall silent after a note as the float one does.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"

namespace {

constexpr int kRate = 44100;

std::vector<std::int16_t> rendered(const std::string& exe, const std::string& score) {
    testsupport::TempDirectory dir("agreement-test-");
    dir.writeText("score.txt", score);
    const testsupport::RunResult r = testsupport::runProgram(dir, exe, {"--raw", "-o", "out.raw", "score.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<char> bytes = dir.read("out.raw");
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return samples;
}

struct Renders {
    std::vector<std::int16_t> floatSamples, fixedSamples;
};

Renders renderBoth(const std::string& score) {
    return {rendered(SYNTH_RENDER_FLOAT_EXE, score), rendered(SYNTH_RENDER_FIXED_EXE, score)};
}

double meanOf(const std::vector<std::int16_t>& s, double fromSeconds, double toSeconds) {
    const std::size_t first = static_cast<std::size_t>(fromSeconds * kRate), last = static_cast<std::size_t>(toSeconds * kRate);
    double sum = 0;
    for (std::size_t i = first; i < last && i < s.size(); ++i) sum += s[i];
    return sum / static_cast<double>(last - first);
}

int peakOf(const std::vector<std::int16_t>& s, double fromSeconds) {
    int peak = 0;
    for (std::size_t i = static_cast<std::size_t>(fromSeconds * kRate); i < s.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(s[i])));
    return peak;
}

// A note of a second on both saws, released, then a second more, over a grid
// of cutoffs and resonances in both slopes. The volume stays below where the
// float engine's resonant peaks clip: its ten-bit coefficients give the fixed
// engine a slightly lower resonant gain, so at full volume the float one
// alone clips, and a clipped mean is no measure of an offset.
TEST(FlavourAgreement, FixedLevelFollowsFloatAndFallsSilentAfterTheNote) {
    for (int slope : {12, 24}) {
        for (int resonance : {0, 100, 120, 127}) {
            for (int cutoff : {0, 30, 45, 60, 90, 127}) {
                std::string score = "knob 37 100\nknob 34 " + std::to_string(resonance) + "\nknob 33 " +
                                    std::to_string(cutoff) + "\n";
                if (slope == 24) score += "press 30\n";
                score += "noteon 33\nrender 44100\noff\nrender 44100\n";
                const Renders r = renderBoth(score);
                ASSERT_EQ(r.floatSamples.size(), 88200u);
                ASSERT_EQ(r.fixedSamples.size(), 88200u);
                SCOPED_TRACE(std::to_string(slope) + " dB, resonance " + std::to_string(resonance) + ", cutoff " +
                             std::to_string(cutoff));
                EXPECT_NEAR(meanOf(r.fixedSamples, 0.1, 1.0), meanOf(r.floatSamples, 0.1, 1.0), 64.0);
                EXPECT_LE(peakOf(r.fixedSamples, 1.5), 2) << "half a second after the release";
            }
        }
    }
}

// The echo at its shortest time with feedback and level at the top: every
// sample's rounding goes round the loop again, so a biased one shows as a
// level that wanders off over ten seconds. And a feedback echo dies away.
TEST(FlavourAgreement, DelayKeepsItsLevelAndItsEchoesDieAway) {
    for (int cutoff : {127, 60}) {
        SCOPED_TRACE("cutoff " + std::to_string(cutoff));
        const Renders r = renderBoth("knob 40 0\nknob 41 127\nknob 42 127\nknob 33 " + std::to_string(cutoff) +
                                     "\nnoteon 33\nrender 441000\n");
        const double first = meanOf(r.fixedSamples, 0.1, 1.0) - meanOf(r.floatSamples, 0.1, 1.0);
        const double last = meanOf(r.fixedSamples, 9.0, 10.0) - meanOf(r.floatSamples, 9.0, 10.0);
        EXPECT_NEAR(last, first, 64.0) << "the difference moves over ten seconds";
        EXPECT_NEAR(first, 0.0, 128.0);
    }
    const Renders echoes = renderBoth("knob 40 20\nknob 41 100\nknob 42 127\nknob 33 70\nknob 34 100\n"
                                      "noteon 33\nrender 44100\noff\nrender 441000\n");
    EXPECT_GT(peakOf(echoes.fixedSamples, 2.0), 1000) << "the echoes sound";
    EXPECT_EQ(peakOf(echoes.fixedSamples, 8.0), 0);
    EXPECT_LE(peakOf(echoes.floatSamples, 8.0), 2);
}

// The highest notes: the triangle's phase steps by more than the whole
// range, and still stays in it, in both programs at the same level.
TEST(FlavourAgreement, TriangleAtTheTopOfTheRangeHasTheSameLevel) {
    const Renders r = renderBoth("press 10\npress 20\nnoteon 130\nrender 22050\n");
    const int floatPeak = peakOf(r.floatSamples, 0.0), fixedPeak = peakOf(r.fixedSamples, 0.0);
    EXPECT_GT(floatPeak, 3000);
    EXPECT_LT(floatPeak, 32767) << "no clipping";
    EXPECT_NEAR(fixedPeak, floatPeak, floatPeak / 10);
}

}  // namespace
