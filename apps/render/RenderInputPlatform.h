// The machine the note player sees inside the offline renderer: a clock
// that the renderer sets from the samples it has rendered (one millisecond
// per 44.1 samples, exactly), no buttons, no events, a pointer that stays
// at the centre, and a fixed sequence of random numbers, so that a render
// with the arpeggiator comes out the same every time and on every machine.
#pragma once

#include <cstdint>

#include "player/InputPlatform.h"

namespace render {

using player::InputEvent;
using player::InputPlatform;
using player::kConsoleButtonCount;

class RenderInputPlatform : public InputPlatform {
public:
    void setTicks(std::uint32_t ms) { ticks_ = ms; }

    std::uint32_t ticks() override { return ticks_; }
    void sampleButtons(int (&state)[kConsoleButtonCount]) override;
    // The renderer's time moves by rendering, not by sleeping.
    void sleepOneMillisecond() override {}
    bool nextEvent(InputEvent*) override { return false; }
    void pointerPosition(int* x, int* y) override;
    void warpPointer(int, int) override {}
    // A linear congruential sequence from a fixed seed, folded into
    // 0 .. RAND_MAX, the same on every machine with the same RAND_MAX.
    int random() override;

private:
    std::uint32_t ticks_ = 0;
    std::uint64_t seed_ = 1;
};

}  // namespace render
