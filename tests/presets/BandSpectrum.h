// How a render sounds in a few numbers: its level, where it starts, its
// clipped samples and the share of its energy in each third of an octave,
// so that tests can tell sounds apart without anyone listening.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// Root mean square of the samples, in units of the 16-bit range (32768 is 0 dBFS).
double rmsOf(const std::vector<std::int16_t>& samples);

// A level in units of the 16-bit range in dBFS (-inf for 0).
double dbfs(double level);

// Where a sound starts, in milliseconds: the start of the first frame of
// 10 ms (441 samples, counted from the first sample) whose RMS level is
// above -40 dBFS; -1 when none is. A 10 ms frame is short enough to place
// a note's start and long enough that one cycle of the lowest note in it
// counts as a level, not a single sample.
int onsetMs(const std::vector<std::int16_t>& samples);

// Samples at either end of the 16-bit range: where the conversion clipped.
int clippedSamples(const std::vector<std::int16_t>& samples);

// Bands a third of an octave wide from 50 Hz (the lowest note a voice plays
// is 32.7 Hz; below 50 Hz a frame of 4096 samples resolves too few bins) to
// 16 kHz: 25 bands.
inline constexpr int kSpectrumBands = 25;

// The energy of each band as a share of the whole, in dB (at least -80):
// power spectra of Hann-windowed frames of 4096 samples (93 ms, 10.8 Hz a
// bin), added up over the render. Level plays no part; only the balance
// of the bands.
std::vector<double> bandSpectrum(const std::vector<std::int16_t>& samples);

// The distance of two band spectra: the root mean square of their
// differences over the bands, in dB. Two renders of one sound at different
// levels are at 0; a ramp of 220.5 Hz against a triangle of the same pitch
// are 27 dB apart.
double spectrumDistance(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace testsupport
