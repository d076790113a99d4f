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
// for y = k0 x[n] + k1 x[n-1] + k2 x[n-2] + k3 y[n-1] + k4 y[n-2]. k2 equals
// k0 in every entry (the generator refuses a table where it does not).
//
// The browser's build (SYNTH_FILTER_TABLE_WITHOUT_K2) keeps k0, k1, k3, k4
// only: the table is 86 % of the page's .wasm, which every first visit
// fetches, and the repeated k2 is half a megabyte of it. The arrays have
// different names, so code built for the other layout fails to link rather
// than read the wrong values. Readers go through filterEntry, which gives
// the same five values either way.
#if SYNTH_FILTER_TABLE_WITHOUT_K2
inline constexpr int kFilterStoredValues = 4;
extern const float filterTableWithoutK2[kFilterResonanceSteps][kFilterCutoffSteps][kFilterStoredValues];
#else
inline constexpr int kFilterStoredValues = 5;
extern const float filterTable[kFilterResonanceSteps][kFilterCutoffSteps][kFilterStoredValues];
#endif

// The five coefficients of entry [resonance][cutoff], read as entry[i]: in
// the browser's build a copy with k2 filled in, elsewhere the stored entry
// itself, so that those builds read the table as they always have.
#if SYNTH_FILTER_TABLE_WITHOUT_K2
struct FilterEntry {
    float k[5];
    float operator[](int i) const { return k[i]; }
};
inline FilterEntry filterEntry(int resonance, int cutoff) {
    const float* s = filterTableWithoutK2[resonance][cutoff];
    return {{s[0], s[1], s[0], s[2], s[3]}};
}
#else
inline const float* filterEntry(int resonance, int cutoff) { return filterTable[resonance][cutoff]; }
#endif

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
