// Whoever repeats an instrument's work on a second instrument elsewhere (the
// browser page's audio runs in a worklet, apart from the panel's thread):
// told of every call that changes the synth, before it is made, on the
// thread that makes it. The calls are the instrument's own, not their
// effects, so the second instrument makes the timing decisions (which
// release is put off, which voice is struck again) from its own rendering,
// as the first would if it rendered.
#pragma once

#include "core/Sample.h"
#include "params/ParameterTable.h"
#include "player/Voices.h"
#include "programs/ProgramImage.h"

namespace core {

class InstrumentMirror {
public:
    virtual ~InstrumentMirror() = default;

    virtual void set(params::ParamId id, int position) = 0;
    virtual void setValue(params::ParamId id, Sample value) = 0;
    // The defaults, as an empty or refused slot gives them.
    virtual void setDefaults() = 0;
    // A checked program applied over the synth's state (a slot, a file).
    virtual void programApplied(const programs::ProgramImage& image) = 0;
    virtual void noteOnOscillator(int voice, int note) = 0;
    virtual void noteOn(int note) = 0;
    virtual void noteOff() = 0;
    virtual void startVoices(const player::Voices::Notes& notes) = 0;
    virtual void releaseVoices() = 0;
    virtual void releaseStruckVoices() = 0;
    virtual void setPitchBend(int offset) = 0;
};

}  // namespace core
