// The words of the blocks' persistent state: every stored field is a 32-bit
// word kept little-endian, whatever the host's byte order, so that a state
// taken on one machine means the same on another.
#pragma once

#include <cstdint>

namespace engine {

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

}  // namespace engine
