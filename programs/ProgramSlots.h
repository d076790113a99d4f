// The program slots: sixteen files in a directory, PRG00.QRB .. PRG15.QRB.
// The panel, the renderer, the web slots and the librarian all name them
// with this one rule.
#pragma once

#include <cstddef>
#include <cstdio>

namespace programs {

inline constexpr int kProgramSlots = 16;

// "PRG%02d.QRB" with n into buffer of size bytes (cut to fit, as snprintf
// does; 10 bytes hold every slot's name and its terminator).
inline void programSlotFileName(char* buffer, std::size_t size, int n) { std::snprintf(buffer, size, "PRG%02d.QRB", n); }

}  // namespace programs
