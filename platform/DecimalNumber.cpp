#include "platform/DecimalNumber.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A double as a message shows a bound: 3600 rather than 3600.000000, and
// every digit it needs to read back as itself (%.17g would show 0.1 as
// 0.10000000000000001). Not to_chars: the browser build's library has no
// floating-point form of it.
std::string boundText(double bound) {
    char text[32];
    if (bound == std::trunc(bound) && std::fabs(bound) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", bound);
        return text;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, bound);
        if (std::strtod(text, nullptr) == bound) break;
    }
    return text;
}

}  // namespace

NumberReading readDecimalInteger(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t* value) {
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++i;
    if (i == text.size()) return NumberReading::NotANumber;
    for (std::size_t k = i; k < text.size(); ++k)
        if (!isDigit(text[k])) return NumberReading::NotANumber;
    // from_chars takes the minus sign itself but not a plus.
    const char* first = text.data() + (negative ? 0 : i);
    const char* last = text.data() + text.size();
    std::int64_t v = 0;
    const std::from_chars_result r = std::from_chars(first, last, v, 10);
    if (r.ec == std::errc::result_out_of_range) return negative ? NumberReading::TooSmall : NumberReading::TooLarge;
    if (r.ec != std::errc() || r.ptr != last) return NumberReading::NotANumber;
    if (v > high) return NumberReading::TooLarge;
    if (v < low) return NumberReading::TooSmall;
    *value = v;
    return NumberReading::Read;
}

bool isDecimalNumber(std::string_view t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        int exponentDigits = 0;
        while (i < t.size() && isDigit(t[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == t.size();
}

NumberReading readDecimalNumber(std::string_view text, double low, double high, double* value) {
    if (!isDecimalNumber(text)) return NumberReading::NotANumber;
    // strtod needs the terminating NUL that a view may lack; it rounds to
    // the nearest and gives an infinity for what a double cannot hold.
    const std::string terminated(text);
    const double v = std::strtod(terminated.c_str(), nullptr);
    if (v > high) return NumberReading::TooLarge;
    if (v < low) return NumberReading::TooSmall;
    *value = v;
    return NumberReading::Read;
}

std::string numberProblem(NumberReading reading, const std::string& quoted, std::int64_t low, std::int64_t high,
                          const char* notA) {
    switch (reading) {
    case NumberReading::TooLarge: return quoted + " is too large (at most " + std::to_string(high) + ")";
    case NumberReading::TooSmall: return quoted + " is too small (at least " + std::to_string(low) + ")";
    default: return quoted + " is not " + notA;
    }
}

std::string decimalNumberProblem(NumberReading reading, const std::string& quoted, double low, double high,
                                 const char* notA) {
    switch (reading) {
    case NumberReading::TooLarge: return quoted + " is too large (at most " + boundText(high) + ")";
    case NumberReading::TooSmall: return quoted + " is too small (at least " + boundText(low) + ")";
    default: return quoted + " is not " + notA;
    }
}

}  // namespace platform
