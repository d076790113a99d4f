// Built with -ffreestanding -fno-tree-loop-distribute-patterns in the
// libc-free programs: otherwise GCC recognises these loops as memcpy and
// memset and calls them, which are these very functions.
#include "bare/Memory.h"

#include <cstdint>

namespace bare {

namespace {

using Word = std::uint32_t;
constexpr std::size_t kWord = sizeof(Word);

bool aligned(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & (kWord - 1)) == 0; }

// Words through a may_alias type, so that copying any object's bytes this
// way is defined for the optimiser.
using AliasedWord __attribute__((may_alias)) = Word;

}  // namespace

void copyBytes(void* to, const void* from, std::size_t size) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    while (size > 0 && !aligned(d)) {
        *d++ = *s++;
        --size;
    }
    if (aligned(s)) {
        auto* dw = reinterpret_cast<AliasedWord*>(d);
        const auto* sw = reinterpret_cast<const AliasedWord*>(s);
        for (; size >= 4 * kWord; size -= 4 * kWord, dw += 4, sw += 4) {
            const Word a = sw[0], b = sw[1], c = sw[2], e = sw[3];
            dw[0] = a;
            dw[1] = b;
            dw[2] = c;
            dw[3] = e;
        }
        for (; size >= kWord; size -= kWord) *dw++ = *sw++;
        d = reinterpret_cast<unsigned char*>(dw);
        s = reinterpret_cast<const unsigned char*>(sw);
    }
    while (size > 0) {
        *d++ = *s++;
        --size;
    }
}

void moveBytes(void* to, const void* from, std::size_t size) {
    auto* d = static_cast<unsigned char*>(to);
    const auto* s = static_cast<const unsigned char*>(from);
    // Forwards is safe unless the destination starts inside the source.
    if (d <= s || d >= s + size) {
        copyBytes(to, from, size);
        return;
    }
    while (size > 0) {
        --size;
        d[size] = s[size];
    }
}

void fillBytes(void* to, int value, std::size_t size) {
    auto* d = static_cast<unsigned char*>(to);
    const auto byte = static_cast<unsigned char>(value);
    while (size > 0 && !aligned(d)) {
        *d++ = byte;
        --size;
    }
    const Word pattern = byte * Word{0x01010101u};
    auto* dw = reinterpret_cast<AliasedWord*>(d);
    for (; size >= 4 * kWord; size -= 4 * kWord, dw += 4) {
        dw[0] = pattern;
        dw[1] = pattern;
        dw[2] = pattern;
        dw[3] = pattern;
    }
    for (; size >= kWord; size -= kWord) *dw++ = pattern;
    d = reinterpret_cast<unsigned char*>(dw);
    while (size > 0) {
        *d++ = byte;
        --size;
    }
}

int compareBytes(const void* a, const void* b, std::size_t size) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

}  // namespace bare
