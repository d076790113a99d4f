// A four-stage attack/decay/sustain/release envelope with straight segments,
// advanced once per control step. Output runs from -1 (at rest) to +1 (peak).
#pragma once

#include "engine/Sample.h"

namespace engine {

enum EnvelopeStage : int { Attack = 0, Decay = 1, Sustain = 2, Release = 3, Idle = 4 };

class Envelope {
public:
    static constexpr int kStateSize = 16;

    explicit Envelope(int controlPeriod);

    void reset();

    // Control values in [-1, 1]; a larger value is a slower stage.
    void setAttack(Sample k);
    void setDecay(Sample k);
    void setSustain(Sample k);
    void setRelease(Sample k);
    void setAdsr(Sample a, Sample d, Sample s, Sample r);
    Sample attack() const { return attack_; }
    Sample decay() const { return decay_; }
    Sample sustain() const { return sustain_; }
    Sample release() const { return release_; }

    void gateOn();   // hard restart from -1
    void gateOff();  // release from wherever the output is
    void step();     // one control step

    Sample output() const { return output_; }
    int stage() const { return stage_; }
    Sample attackRate() const { return attackRate_; }
    Sample decayRate() const { return decayRate_; }
    Sample releaseRate() const { return releaseRate_; }
    Sample sustainLevel() const { return sustainLevel_; }

    // attack, decay, sustain, release: 16 bytes, little-endian.
    // readState lets no value in that is not a number (the float program's
    // NaN: the old value stays) or beyond the Q20 range (cut to its end).
    void writeState(char* out) const;  // kStateSize bytes
    void readState(const char* in);

private:
    friend struct EngineTestAccess;  // lets the tests set running state directly

    Sample attack_;        // control values as given (sustain clamped to [-1, 1])
    Sample decay_;
    Sample sustain_;
    Sample release_;
    Sample attackRate_;    // output change per sample in each stage
    Sample decayRate_;
    Sample sustainLevel_;  // the level held in Sustain
    Sample releaseRate_;
    int controlPeriod_;    // samples per control step
    Sample output_;        // current value in [-1, 1]
    int stage_;            // an EnvelopeStage
};

}  // namespace engine
