// Direct access to the running state of the engine's components, so that a
// test can start a component exactly where a case begins.
#pragma once

#include <cstdint>

#include "engine/Synth.h"
#include "tests/support/Q20Printing.h"

namespace engine {

// The engine's blocks name this struct as their friend.
struct EngineTestAccess {
    static void setPhase(engine::Oscillator& o, Sample p) { o.phase_ = p; }
    static void setIncrement(engine::Oscillator& o, Sample i) { o.increment_ = i; }
    static void setPeriod(engine::Oscillator& o, Sample p) { o.period_ = p; }
    static void setPolarity(engine::Oscillator& o, Sample p) { o.polarity_ = p; }
    static void setOutput(engine::Envelope& e, Sample v, int stage) {
        e.output_ = v;
        e.stage_ = stage;
    }
    static void setValue(engine::Lfo& l, Sample v, Sample speed, int rising) {
        l.value_ = v;
        l.speed_ = speed;
        l.rising_ = rising;
    }
    // Every input and output a filter keeps, and the last output.
    static void setHistory(engine::Filter& f, Sample v) {
        for (int i = 0; i < 3; ++i) f.inputs_[i] = f.outputs_[i] = v;
    }
    static Sample lastOutput(const engine::Filter& f) { return f.outputs_[0]; }
    static void setLine(engine::Delay& d, int position, Sample value) { d.buffer_[position] = value; }
    static void setPosition(engine::Delay& d, int position) { d.position_ = position; }
};

}  // namespace engine

namespace testsupport {

using fixed::Q20;
using fixed::Sample;

// A Sample from a double, the way the build's own conversion makes it.
inline Sample sampleOf(double v) { return Sample(static_cast<float>(v)); }

inline double valueOf(Sample s) { return static_cast<double>(static_cast<float>(s)); }

// The raw Q20 integer of a Sample in the fixed build (for exact expectations).
inline std::int32_t rawOf(Sample s) {
#if SYNTH_FIXED
    return s.raw();
#else
    return Q20(s).raw();
#endif
}

// A table entry as the engine holds it: the float itself, or its Q20 conversion.
inline Sample entryOf(float tableValue) { return Sample(tableValue); }

}  // namespace testsupport
