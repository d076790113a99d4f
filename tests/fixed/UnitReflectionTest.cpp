#include <cstdint>

#include <gtest/gtest.h>

#include "fixed/Q20.h"
#include "fixed/UnitReflection.h"

namespace {

// The reflections into the unit range are defined through single precision;
// the Q20 forms are integers. They agree for every value below 8 in
// magnitude, which covers all the triangle and the LFO reach.
TEST(UnitReflection, Q20FormsEqualTheSinglePrecisionSteps) {
    for (std::int32_t raw = -8 * Q20::kOneRaw + 1; raw < 8 * Q20::kOneRaw; ++raw) {
        const Q20 x = Q20::fromRaw(raw);
        const float f = static_cast<float>(x);
        ASSERT_EQ(reflectedAtTop(x).raw(), Q20(reflectedAtTop(f)).raw()) << raw;
        ASSERT_EQ(reflectedAtBottom(x).raw(), Q20(reflectedAtBottom(f)).raw()) << raw;
    }
}

}  // namespace
