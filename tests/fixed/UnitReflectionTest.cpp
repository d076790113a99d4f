#include <cstdint>

#include <gtest/gtest.h>

#include "fixed/Q20.h"
#include "fixed/UnitReflection.h"

using fixed::Q20;
using fixed::reflectedAtBottom;
using fixed::reflectedAtTop;

namespace {

// The reflections into the unit range are defined through single precision;
// the Q20 forms are integers. They agree for every value below 8 in
// magnitude, which covers all the triangle and the LFO reach.
// Every value within 2^16 raw units of each whole number from -8 to 8 (where
// the float steps change their exponents), and a stride through the rest.
TEST(UnitReflection, Q20FormsEqualTheSinglePrecisionSteps) {
    const auto check = [](std::int32_t raw) {
        const Q20 x = Q20::fromRaw(raw);
        const float f = static_cast<float>(x);
        return reflectedAtTop(x).raw() == Q20(reflectedAtTop(f)).raw() &&
               reflectedAtBottom(x).raw() == Q20(reflectedAtBottom(f)).raw();
    };
    const std::int32_t lo = -8 * Q20::kOneRaw + 1, hi = 8 * Q20::kOneRaw - 1;
    for (std::int32_t whole = -8; whole <= 8; ++whole) {
        for (std::int32_t d = -65536; d <= 65536; ++d) {
            const std::int32_t raw = whole * Q20::kOneRaw + d;
            if (raw >= lo && raw <= hi) {
                ASSERT_TRUE(check(raw)) << raw;
            }
        }
    }
    for (std::int32_t raw = lo; raw <= hi; raw += 97) ASSERT_TRUE(check(raw)) << raw;
}

}  // namespace
