/*
 * Reports all buttons as 0, keeps the pointer at (160, 120) and steps a seeded generator.
 */
#include "lv2/PluginInputPlatform.h"

#include <cstdlib>

namespace lv2 {

void PluginInputPlatform::sampleButtons(int (&state)[player::kConsoleButtonCount]) {
    for (int& b : state) b = 0;
}

void PluginInputPlatform::pointerPosition(int* x, int* y) {
    *x = 160;
    *y = 120;
}

int PluginInputPlatform::random() {
    // x = 48271 x mod (2^31 - 1)
    seed_ = seed_ * 48271u % 2147483647u;
    // Widened to 64 bits because RAND_MAX + 1 can overflow an int.
    return static_cast<int>(seed_ % (static_cast<std::uint64_t>(RAND_MAX) + 1u));
}

}  // namespace lv2
