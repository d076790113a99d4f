// Helpers shared by the table tests: the six-decimal rounding written the
// slow, obvious way, and a collector that reports the first few entries that
// break a property over a whole table.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tabletest {

// The float nearest to value rounded to six decimals, by printing and reading.
inline float nearestSixDecimal(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return std::strtof(text, nullptr);
}

class Violations {
public:
    template <typename... Parts>
    void add(const Parts&... parts) {
        if (count_ < kShown) {
            std::ostringstream line;
            (line << ... << parts);
            text_ += "\n  " + line.str();
        }
        ++count_;
    }
    int count() const { return count_; }
    std::string summary() const {
        return std::to_string(count_) + " violations, first ones:" + text_;
    }

private:
    static constexpr int kShown = 8;
    int count_ = 0;
    std::string text_;
};

}  // namespace tabletest
