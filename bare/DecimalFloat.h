// Decimal text to the nearest float without a C library: the float strtof
// gives for the same text (round to nearest, ties to even, subnormals and
// overflow to infinity included), found with exact integer arithmetic.
#pragma once

#include <cstddef>

namespace bare {

// text is a decimal number as a score writes one: an optional sign, digits
// with at most one point (at least one digit), an optional exponent
// (e or E, an optional sign, digits). The caller has checked that form.
float floatFromDecimal(const char* text, std::size_t size);

}  // namespace bare
