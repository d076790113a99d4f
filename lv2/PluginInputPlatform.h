// The machine the note player sees inside the plugin: a clock the plugin
// sets from the samples it has rendered (one millisecond per 44.1 samples,
// as the offline renderer counts it), no buttons, no events, a pointer that
// stays at the centre, and a random generator of the instance's own, so two
// instances in one host never draw from each other's sequence and a session
// plays the same arpeggio each time it is rendered.
#pragma once

#include <cstdint>

#include "player/InputPlatform.h"

namespace lv2 {

class PluginInputPlatform : public player::InputPlatform {
public:
    void setTicks(std::uint32_t ms) { ticks_ = ms; }

    std::uint32_t ticks() override { return ticks_; }
    void sampleButtons(int (&state)[player::kConsoleButtonCount]) override;
    // Time moves by rendering, not by sleeping.
    void sleepOneMillisecond() override {}
    bool nextEvent(player::InputEvent*) override { return false; }
    void pointerPosition(int* x, int* y) override;
    void warpPointer(int, int) override {}
    // The minimal standard generator from a fixed seed, folded into
    // 0 .. RAND_MAX: the offline renderer's sequence, so a MIDI file with a
    // random arpeggio renders alike in both.
    int random() override;
    // Back to the first number of the sequence (on activation).
    void reseed() { seed_ = 1; }

private:
    std::uint32_t ticks_ = 0;
    std::uint64_t seed_ = 1;
};

}  // namespace lv2
