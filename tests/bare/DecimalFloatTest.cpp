#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bare/DecimalFloat.h"

namespace {

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }

void expectAsStrtof(const std::string& text) {
    const float expected = std::strtof(text.c_str(), nullptr);
    EXPECT_EQ(bitsOf(bare::floatFromDecimal(text.data(), text.size())), bitsOf(expected)) << text;
}

// Midpoints between floats, one digit more or less, the range limits of a
// score's values, subnormals, overflow, and more digits than are kept.
TEST(DecimalFloat, GivesStrtofsFloatAtTheHardCases) {
    const char* cases[] = {
        "0", "-0", "+0.000", "1", "0.5", ".5", "5.", "-.000001", "2048", "-2048", "2048.0001", "2048.000122",
        "2048.0001220703125", "2048.00012207031250000000000000000001", "16777217", "16777219", "0.1", "1e-1",
        "3.4028234663852886e38", "3.4028235677973366e38", "3.4028235677973367e38", "1e39", "1e-45", "7e-46",
        "7.006492321624085354618e-46", "7.006492321624085354619e-46", "1.1754942e-38", "1.17549435e-38",
        "9.5367431640625e-7", "0.00000095367431640625000000000000000000001", "1e-1000000", "1e+1000000",
        "00000000000000000000000000000001.5", "0.000000000000000000000000000000000000000000000000001",
        "123456789012345678901234567890123456789e-40",
    };
    for (const char* c : cases) expectAsStrtof(c);
    // A midpoint with a 1 far beyond the kept digits must round up.
    std::string far = "1.00000005960464477539062500";
    far += std::string(300, '0') + "1";
    expectAsStrtof(far);
}

TEST(DecimalFloat, GivesStrtofsFloatForManyNumbers) {
    std::mt19937_64 random(20270102);
    for (int k = 0; k < 50000; ++k) {
        std::string s = random() % 2 ? "-" : "";
        const int digits = 1 + static_cast<int>(random() % (random() % 4 == 0 ? 60 : 12));
        const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 1));
        for (int j = 0; j < digits; ++j) {
            if (j == point) s += '.';
            s += static_cast<char>('0' + random() % 10);
        }
        if (random() % 2) s += "e" + std::to_string(static_cast<int>(random() % 100) - 60);
        expectAsStrtof(s);
        // Next to a float, printed with a few digits too many or too few.
        const float x = std::bit_cast<float>(static_cast<std::uint32_t>(random() & 0x7F7FFFFFu));
        char near[64];
        std::snprintf(near, sizeof near, "%.*g", 6 + static_cast<int>(random() % 15), static_cast<double>(x));
        expectAsStrtof(near);
    }
}

}  // namespace
