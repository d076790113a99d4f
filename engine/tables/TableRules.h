// The rules that make the four lookup tables, shared by the generator that
// writes them at build time and by the tests that check them. Host code only:
// nothing here is linked into the synth.
#pragma once

#include "engine/tables/Tables.h"

#include <array>

namespace engine::tablerules {

inline constexpr double kSampleRate = 44100.0;

// Every stored value is its rule's result rounded to six decimal places (ties
// to even, as printf's %.6f rounds the exact binary value), then stored as the
// float nearest to that decimal.
float roundToSixDecimals(double value);

// What a filter entry's radius search needs that stays the same from step to
// step, all in double.
struct FilterDesign {
    double frequency;        // pole frequency f in Hz
    double theta;            // pole angle 2 pi f / 44100, radians
    double testOmega;        // 2.5 theta, where the stop test reads the response
    double cosTheta;         // cos(theta), the factor of 2 R in k3
    double baseRadius;       // Rres, the radius the search starts from
    bool testAlwaysPasses;   // 2.5 f >= 22050 Hz: the search stops at its first step
};

FilterDesign filterDesign(int resonanceIndex, int cutoffIndex);

// e = e^-jw in single precision, the point at which the response is read: w
// rounded to float, then cos and sin in double of that float, each rounded to
// float. re = cos w, im = -sin w.
struct ResponsePoint {
    float re;
    float im;
};
ResponsePoint responsePoint(double omega);

// Gain magnitude Hu = |(1 + e)^2 / (1 - k3 e - k4 e^2)| at e, in single
// precision throughout (the operations are listed in TableRules.cpp).
float filterResponse(const ResponsePoint& e, float k3, float k4);

// Radius at step n of the search (n >= 1): Rres + (1 - Rres) x as a float, where
// x has been advanced n times by x = x + 0.0001f.
float searchRadius(double baseRadius, float x);
float filterK3(float radius, double cosTheta);  // 2 R cos(theta), product in double
float filterK4(float radius);                    // -R^2 in float

// The number of search steps until the radius passes the stop test. The
// reference takes every step as the rule states it; the fast search skips the
// steps that provably fail and gives the same count for every entry.
int radiusSearchStepsReference(int resonanceIndex, int cutoffIndex);
int radiusSearchSteps(int resonanceIndex, int cutoffIndex);

// The stored (k0, k1, k2, k3, k4) of an entry whose search took `steps` steps.
std::array<float, 5> filterCoefficients(int resonanceIndex, int cutoffIndex, int steps);
std::array<float, 5> filterCoefficients(int resonanceIndex, int cutoffIndex);

float envelopeRate(int index);
float lfoRate(int index);
PitchEntry pitchEntry(int index);

}  // namespace engine::tablerules
