// The values that the table rules list, read from the generated tables. Each
// stored value is the float nearest the six-decimal number, which is exactly
// what the float literal below denotes, so the comparisons are exact.
#include "engine/tables/Tables.h"
#include "tests/tables/TableTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ListedTableValues, FilterEntriesHoldTheirListedCoefficients) {
    for (const tabletest::ListedFilterEntry& c : tabletest::kListedFilterEntries) {
        SCOPED_TRACE(testing::Message() << "filterTable[" << c.resonance << "][" << c.cutoff << "]");
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(engine::filterTable[c.resonance][c.cutoff][i], c.k[i]) << "k" << i;
        }
    }
}

TEST(ListedTableValues, LfoRatesHoldTheirListedSpeeds) {
    struct Case {
        int index;
        float speed;
    };
    // Index 0 is 1/441 (a 10 ms half-period), 127 a 0.5 s one.
    constexpr Case kCases[] = {{0, 0.002268f},  {1, 0.001636f},   {2, 0.001280f},  {63, 0.000090f},
                               {64, 0.000088f}, {126, 0.000046f}, {127, 0.000045f}};
    for (const Case& c : kCases) {
        EXPECT_EQ(engine::lfoRateTable[c.index], c.speed) << "lfoRateTable[" << c.index << "]";
    }
}

TEST(ListedTableValues, PitchEntriesHoldTheirListedPeriodsAndIncrements) {
    struct Case {
        int index;
        float period;
        float increment;
    };
    constexpr Case kCases[] = {
        {0, 2696.983887f, 0.000742f},     // C0
        {1, 2695.767334f, 0.000742f},
        {128, 2545.614258f, 0.000786f},   // C#0
        {1536, 1348.491943f, 0.001483f},  // C1
        {7296, 100.227272f, 0.019955f},   // A4, 440 Hz
        {8832, 50.113636f, 0.039909f},    // A5
        {12160, 11.161544f, 0.179187f},   // note 95
        {16256, 1.757833f, 1.137765f},    // note 127: needs the increment as a double division
        {16383, 1.659922f, 1.204876f},    // the last entry
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "pitchTable[" << c.index << "]");
        EXPECT_EQ(engine::pitchTable[c.index].period, c.period);
        EXPECT_EQ(engine::pitchTable[c.index].increment, c.increment);
    }
}

// The fixed-point build saturates periods of 2048 samples and more; that is
// exactly the entries below 610 (below about 21.5 Hz).
TEST(ListedTableValues, PeriodsReach2048SamplesOnlyBelowEntry610) {
    EXPECT_GE(engine::pitchTable[609].period, 2048.0f);
    EXPECT_LT(engine::pitchTable[610].period, 2048.0f);
}

TEST(ListedTableValues, EnvelopeRatesHoldAll128ListedSpeeds) {
    constexpr float kRates[engine::kRateSteps] = {
        2.000000f, 0.111927f, 0.029213f, 0.013091f, 0.007385f, 0.004734f, 0.003290f, 0.002419f,
        0.001853f, 0.001464f, 0.001187f, 0.000981f, 0.000825f, 0.000703f, 0.000606f, 0.000528f,
        0.000465f, 0.000412f, 0.000367f, 0.000330f, 0.000298f, 0.000270f, 0.000246f, 0.000226f,
        0.000207f, 0.000191f, 0.000177f, 0.000164f, 0.000153f, 0.000143f, 0.000133f, 0.000125f,
        0.000117f, 0.000110f, 0.000104f, 0.000098f, 0.000093f, 0.000088f, 0.000084f, 0.000079f,
        0.000076f, 0.000072f, 0.000069f, 0.000066f, 0.000063f, 0.000060f, 0.000058f, 0.000055f,
        0.000053f, 0.000051f, 0.000049f, 0.000047f, 0.000045f, 0.000044f, 0.000042f, 0.000041f,
        0.000039f, 0.000038f, 0.000037f, 0.000036f, 0.000034f, 0.000033f, 0.000032f, 0.000031f,
        0.000031f, 0.000030f, 0.000029f, 0.000028f, 0.000027f, 0.000026f, 0.000026f, 0.000025f,
        0.000024f, 0.000024f, 0.000023f, 0.000023f, 0.000022f, 0.000022f, 0.000021f, 0.000021f,
        0.000020f, 0.000020f, 0.000019f, 0.000019f, 0.000018f, 0.000018f, 0.000018f, 0.000017f,
        0.000017f, 0.000017f, 0.000016f, 0.000016f, 0.000016f, 0.000015f, 0.000015f, 0.000015f,
        0.000014f, 0.000014f, 0.000014f, 0.000014f, 0.000013f, 0.000013f, 0.000013f, 0.000013f,
        0.000013f, 0.000012f, 0.000012f, 0.000012f, 0.000012f, 0.000012f, 0.000011f, 0.000011f,
        0.000011f, 0.000011f, 0.000011f, 0.000011f, 0.000010f, 0.000010f, 0.000010f, 0.000010f,
        0.000010f, 0.000010f, 0.000010f, 0.000010f, 0.000009f, 0.000009f, 0.000009f, 0.000009f,
    };
    for (int i = 0; i < engine::kRateSteps; ++i) {
        EXPECT_EQ(engine::envelopeRateTable[i], kRates[i]) << "envelopeRateTable[" << i << "]";
    }
    // A full sweep within one control step at index 0.
    EXPECT_EQ(engine::envelopeRateTable[0], 2.0f);
}

}  // namespace
