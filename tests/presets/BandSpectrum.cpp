/*
 * Measures 16-bit samples so that two renders can be compared as numbers. One path works on
 * levels: the onset search cuts the samples into short frames and takes the RMS of each. The other
 * works on spectra: full frames are windowed, transformed in place, and their bin powers summed
 * into bands, which become dB shares of the total for the distance to compare. No state is kept
 * between calls.
 */
#include "tests/presets/BandSpectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace testsupport {

namespace {

constexpr int kFrame = 4096;
constexpr double kSampleRate = 44100.0;
constexpr double kLowestEdge = 50.0;
constexpr double kFloorDb = -80.0;

// In-place radix-2 FFT of a power-of-two length.
void fft(std::vector<std::complex<double>>& x) {
    const std::size_t n = x.size();
    // Puts x in bit-reversed order, which the in-place passes below need. j counts up from its top
    // bit: for n = 8, i = 1 gives j = 4. Swapping only when i < j keeps a pair from being swapped
    // back.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * wk;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// The band a frequency falls in, or -1 outside them all.
int bandOf(double hz) {
    if (hz < kLowestEdge) return -1;
    // 100 Hz is one octave above the edge, so 3 * log2(2) gives band 3. From about 16127 Hz the
    // result is 25 or more, hence -1.
    const int band = static_cast<int>(std::floor(3.0 * std::log2(hz / kLowestEdge)));
    return band < kSpectrumBands ? band : -1;
}

}  // namespace

double rmsOf(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (std::int16_t s : samples) sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

double dbfs(double level) { return 20.0 * std::log10(level / 32768.0); }

int onsetMs(const std::vector<std::int16_t>& samples) {
    constexpr std::size_t kOnsetFrame = 441;
    const double threshold = 32768.0 * std::pow(10.0, -40.0 / 20.0);
    // A last part shorter than a frame is not examined.
    for (std::size_t start = 0; start + kOnsetFrame <= samples.size(); start += kOnsetFrame) {
        const std::vector<std::int16_t> frame(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                              samples.begin() + static_cast<std::ptrdiff_t>(start + kOnsetFrame));
        if (rmsOf(frame) > threshold) return static_cast<int>(start / kOnsetFrame) * 10;
    }
    return -1;
}

int clippedSamples(const std::vector<std::int16_t>& samples) {
    return static_cast<int>(std::count_if(samples.begin(), samples.end(),
                                          [](std::int16_t s) { return s == 32767 || s == -32768; }));
}

std::vector<double> bandSpectrum(const std::vector<std::int16_t>& samples) {
    std::vector<double> energy(kSpectrumBands, 0.0);
    std::vector<std::complex<double>> frame(kFrame);
    for (std::size_t start = 0; start + kFrame <= samples.size(); start += kFrame) {
        for (int i = 0; i < kFrame; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / kFrame);
            // Overwrites the previous transform's output, imaginary part included, so one buffer
            // serves all frames.
            frame[i] = window * samples[start + i];
        }
        fft(frame);
        // Bin 0, the constant offset, is left out; for real input the upper half only mirrors the
        // lower.
        for (int bin = 1; bin < kFrame / 2; ++bin) {
            const int band = bandOf(bin * kSampleRate / kFrame);
            if (band >= 0) energy[band] += std::norm(frame[bin]);
        }
    }
    double total = 0.0;
    for (double e : energy) total += e;
    std::vector<double> db(kSpectrumBands, kFloorDb);
    // Silence, or less than one full frame, stays at the floor and avoids dividing by zero.
    if (total <= 0.0) return db;
    for (int b = 0; b < kSpectrumBands; ++b)
        if (energy[b] > 0.0) db[b] = std::max(kFloorDb, 10.0 * std::log10(energy[b] / total));
    return db;
}

double spectrumDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0.0;
    // Both vectors must hold kSpectrumBands values. A single band 10 dB apart gives sqrt(100 / 25)
    // = 2 dB.
    for (int i = 0; i < kSpectrumBands; ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / kSpectrumBands);
}

}  // namespace testsupport
