// Helpers shared by the table tests: the listed filter entries, the
// six-decimal rounding written the slow, obvious way, and a collector that
// reports the first few entries that break a property over a whole table.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace tabletest {

// The filter entries whose values are listed, (k0, k1, k2, k3, k4), including
// the ends of the table, [0][0] and [127][1023]. Each stored value is the float
// nearest the six-decimal number, which is exactly what the float literal
// denotes, so they compare exactly. [127][0] is the telling one for the
// precision of the stop test: its search must stop at step 151, and the float
// ratio at step 148 is only 7e-5 above 0.7.
struct ListedFilterEntry {
    int resonance;
    int cutoff;
    float k[5];
};

inline constexpr ListedFilterEntry kListedFilterEntries[] = {
    {0, 0, {0.000026f, 0.000052f, 0.000026f, 1.980327f, -0.980432f}},
    {0, 511, {0.020329f, 0.040659f, 0.020329f, 1.445089f, -0.526406f}},
    {0, 1023, {0.593808f, 1.187616f, 0.593808f, -1.072683f, -0.302550f}},
    {64, 0, {0.000026f, 0.000052f, 0.000026f, 1.980337f, -0.980441f}},
    {64, 512, {0.014638f, 0.029276f, 0.014638f, 1.537054f, -0.595606f}},
    {64, 1023, {0.775165f, 1.550331f, 0.775165f, -1.505055f, -0.595606f}},
    {127, 0, {0.000026f, 0.000052f, 0.000026f, 1.980294f, -0.980399f}},
    {127, 512, {0.000456f, 0.000912f, 0.000456f, 1.971720f, -0.980102f}},
    {127, 1023, {0.088605f, 0.177210f, 0.088605f, -1.930673f, -0.980102f}},
};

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
