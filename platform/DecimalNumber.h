// Numbers from outside (an option's value, a word of a score, a field of a
// program's text) read the one way every tool reads them, so that a value
// that is merely out of range is told apart from one that is no number at
// all: "'17' is too large (at most 16)" rather than "needs a channel".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class NumberReading {
    Read,        // within the range; the value is set
    NotANumber,  // not of the form asked for
    TooLarge,    // of the form, above the range's top
    TooSmall,    // of the form, below the range's bottom
};

// The whole of text as a decimal integer: an optional + or - sign, then
// digits, nothing else (no space, no point, no base prefix). Read sets
// *value to it when it lies in low .. high; a decimal integer of any length
// outside that is TooLarge or TooSmall, whatever its size.
NumberReading readDecimalInteger(std::string_view text, std::int64_t low, std::int64_t high, std::int64_t* value);

// The same into a narrower integer type; low and high lie within it.
template <class Int> NumberReading readDecimalInteger(std::string_view text, Int low, Int high, Int* value) {
    std::int64_t wide = 0;
    const NumberReading r = readDecimalInteger(text, static_cast<std::int64_t>(low), static_cast<std::int64_t>(high), &wide);
    if (r == NumberReading::Read) *value = static_cast<Int>(wide);
    return r;
}

// Whether the whole of text is a decimal number: an optional sign, digits
// with at most one point (at least one digit), an optional exponent. Names
// such as "nan" or "inf" and hexadecimal forms, which strtod would take, are
// not.
bool isDecimalNumber(std::string_view text);

// The whole of text as a decimal number (isDecimalNumber) within low ..
// high, rounded to the nearest double; one too large for a double is
// TooLarge (or TooSmall, when negative).
NumberReading readDecimalNumber(std::string_view text, double low, double high, double* value);

// What is wrong with a value that was not Read, for a message: quoted (the
// value as the message shows it) followed by "is not a decimal integer"
// (or what notA names), "is too large (at most high)" or "is too small (at
// least low)".
std::string numberProblem(NumberReading reading, const std::string& quoted, std::int64_t low, std::int64_t high,
                          const char* notA = "a decimal integer");
// The same for readDecimalNumber's bounds.
std::string decimalNumberProblem(NumberReading reading, const std::string& quoted, double low, double high,
                                 const char* notA = "a decimal number");

}  // namespace platform
