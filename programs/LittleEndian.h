// Little-endian packing of the 32-bit fields of program files and of the
// blocks' state, independent of the host's byte order. Only bits here: what a
// Sample field's bits mean is the reader's business.
#pragma once

#include <cstdint>

inline void putU32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

inline std::uint32_t getU32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

inline void putInt(char* p, std::int32_t v) { putU32(p, static_cast<std::uint32_t>(v)); }
inline std::int32_t getInt(const char* p) { return static_cast<std::int32_t>(getU32(p)); }
