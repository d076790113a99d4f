// Shared helpers of the panel tests: a private directory for program files,
// the pointer gestures a user makes, and the synth's stored state.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "panel/SynthGUI.h"
#include "tests/engine/BlockState.h"
#include "tests/support/Q20Printing.h"
#include "tests/support/TempDirectory.h"

namespace testsupport {

using fixed::Q20;
using fixed::Sample;
using gui::GUIWidget;
using panel::SynthGUI;

// A new empty directory, removed with everything in it at the end.
class TempDir : public testsupport::TempDirectory {
public:
    TempDir() : TempDirectory("panel-test-") {}
};

// The knob turned to position as with L and R: pointer to its centre, nudge.
inline void turnKnob(SynthGUI& panel, int id, int position) {
    GUIWidget* knob = panel.widgetById(id);
    panel.pointerMove(knob->x() + 8, knob->y() + 8);
    panel.nudgeAtPointer(position - knob->value());
}

// A click on the button: pointer to its centre, down, up.
inline void pressButton(SynthGUI& panel, int id) {
    GUIWidget* button = panel.widgetById(id);
    panel.pointerMove(button->x() + 8, button->y() + 4);
    panel.pointerDown();
    panel.pointerUp();
}

inline int valueOf(const SynthGUI& panel, int id) { return panel.widgetById(id)->value(); }

// Every stored field of the synth and its components, as their states
// give them: what a program file holds besides the note-player values.
inline std::vector<char> storedState(const engine::Synth& synth) {
    std::vector<char> all;
    const auto append = [&all](auto&& component) {
        const std::vector<char> data = stateOf(component);
        all.insert(all.end(), data.begin(), data.end());
    };
    append(synth);
    for (unsigned i = 0; i < 2; ++i) {
        append(*synth.oscillator(i));
        append(*synth.envelope(i));
        append(*synth.filter(i));
        append(*synth.lfo(i));
    }
    append(*synth.delay());
    return all;
}

// The Q20 raw value of a Sample, or of its float through the Q20 conversion.
inline std::int32_t rawOf(Sample s) { return Q20(s).raw(); }

}  // namespace testsupport
