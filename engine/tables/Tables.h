// The engine's four lookup tables: constant single-precision data, the same in
// both flavours, made at build time by generate-tables (the generated source
// lives in the build tree). Readers take one entry per parameter change or
// note; nothing reads them per sample.
#pragma once

namespace engine {

inline constexpr int kFilterResonanceSteps = 128;
inline constexpr int kFilterCutoffSteps = 1024;
inline constexpr int kRateSteps = 128;
inline constexpr int kPitchSteps = 16384;

// Biquad coefficients (k0, k1, k2, k3, k4) by [resonance index][cutoff index],
// for y = k0 x[n] + k1 x[n-1] + k2 x[n-2] + k3 y[n-1] + k4 y[n-2].
extern const float filterTable[kFilterResonanceSteps][kFilterCutoffSteps][5];

// Envelope stage speed per sample, by rate index (2.0 at 0, about 9e-6 at 127).
extern const float envelopeRateTable[kRateSteps];

// LFO speed per sample, by rate index (0.002268 at 0: 25 Hz; 0.000045 at 127).
extern const float lfoRateTable[kRateSteps];

// Period in samples and phase increment per sample (2 / period), for the pitch
// k / 128 semitones above C0; k = 128 * note + transposition.
struct PitchEntry {
    float period;
    float increment;
};
extern const PitchEntry pitchTable[kPitchSteps];

}  // namespace engine
