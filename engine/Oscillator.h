// One raw (non-band-limited) oscillator: sawtooth, triangle or variable pulse
// at the pitch of a note, read from the pitch table. The synth renders the
// first oscillator into its buffer and adds the second on top.
#pragma once

#include "engine/Sample.h"
#include "engine/Waveform.h"

namespace engine {

class Oscillator {
public:
    static constexpr int kStateSize = 16;
    static constexpr int kOctave = 1536;  // transposition of one octave, in 1/128 semitones

    Oscillator();

    void reset();

    void setWaveform(int w) { waveform_ = w; }
    int waveform() const { return waveform_; }

    // Offset of the pitch-table index in 1/128 semitones; re-tunes the note at once.
    void setTranspose(int t);
    int transpose() const { return transpose_; }
    // A second offset of the index in 1/128 semitones, a pitch bend's: added
    // to the transposition, re-tuning the note at once, but never stored
    // (state, programs) and 0 after reset.
    void setBend(int b);
    int bend() const { return bend_; }

    void setNote(int n);
    int note() const { return note_; }

    void setAmplitude(Sample a);
    Sample amplitude() const { return amplitude_; }

    void setWidth(Sample w) { width_ = w; }
    Sample width() const { return width_; }

    // out[i] = sample (replace != 0) or in[i] + sample; in may equal out.
    // Without a waveform the sample is silence: every out[i] is still written.
    void render(const Sample* in, Sample* out, int count, int replace);

    // waveform, transpose, width, amplitude: 16 bytes, little-endian.
    // readState copies them as they are, but never lets a width or amplitude
    // that is not a number in (the float program's NaN: the old value stays)
    // or beyond the Q20 range (such a magnitude is cut to the range's end).
    void writeState(char* out) const;  // kStateSize bytes
    void readState(const char* in);

    // Running state, for inspection.
    int halfIndex() const { return halfIndex_; }
    Sample period() const { return period_; }
    Sample counter() const { return counter_; }
    Sample polarity() const { return polarity_; }
    Sample phase() const { return phase_; }
    Sample increment() const { return increment_; }

private:
    friend struct EngineTestAccess;  // lets the tests set running state directly

    template <bool Replace> void renderSaw(const Sample* in, Sample* out, int count);
    template <bool Replace> void renderTriangle(const Sample* in, Sample* out, int count);
    template <bool Replace> void renderPulse(const Sample* in, Sample* out, int count);
    static void renderSilence(const Sample* in, Sample* out, int count, int replace);

    int waveform_;
    int transpose_;     // 1/128 semitones: -1536, 0 or +1536 from the panel
    int bend_ = 0;      // 1/128 semitones, from a pitch bend
    Sample width_;      // pulse-width control in [-1, 1]; duty = (width + 1) / 2
    Sample amplitude_;  // output gain, kept within [-1, 1]
    int note_;          // the last note given to setNote
    int halfIndex_;     // which half of the pulse cycle runs: 0 or 1
    Sample period_;     // samples per cycle of the note
    Sample counter_;    // samples left in the current pulse half; may be fractional or negative
    Sample polarity_;   // +1 or -1: sign of the pulse at the start of the next call
    Sample phase_;      // saw and triangle position in [-1, 1]
    Sample increment_;  // phase step per sample; for the triangle its sign is the direction
};

}  // namespace engine
