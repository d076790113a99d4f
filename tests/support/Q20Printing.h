// How a failed expectation shows a Q20: its raw value and the number it
// stands for. Q20 converts to float only on request, so without this the
// test framework would print its four bytes. Header only, included from the
// project root: #include "tests/support/Q20Printing.h".
#pragma once

#include <ostream>

#include "fixed/Q20.h"

// In Q20's own namespace, where the test framework looks for it.
namespace fixed {

inline void PrintTo(const Q20& q, std::ostream* os) {
    *os << "raw " << q.raw() << " (" << static_cast<float>(q) << ")";
}

}  // namespace fixed
