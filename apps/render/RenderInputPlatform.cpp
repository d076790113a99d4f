/*
 * Gives the note player buttons that are all zero, a fixed pointer and repeatable random numbers.
 */
#include "apps/render/RenderInputPlatform.h"

#include <cstdlib>

using player::kConsoleButtonCount;

namespace render {

void RenderInputPlatform::sampleButtons(int (&state)[kConsoleButtonCount]) {
    for (int& b : state) b = 0;
}

void RenderInputPlatform::pointerPosition(int* x, int* y) {
    *x = 160;
    *y = 120;
}

int RenderInputPlatform::random() {
    // The minimal standard generator: x = 48271 x mod (2^31 - 1).
    seed_ = seed_ * 48271u % 2147483647u;
    // Widened before adding, because RAND_MAX + 1 overflows an int where RAND_MAX is INT_MAX.
    return static_cast<int>(seed_ % (static_cast<std::uint64_t>(RAND_MAX) + 1u));
}

}  // namespace render
