// The table rules: six-decimal rounding, the filter's radius search (the
// reference that takes every step and the fast search that skips the steps that
// cannot pass), and the pitch, LFO and envelope curves.
#include "engine/tables/TableRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

namespace tablerules {

namespace {

// printf formats the exact binary value, so this is the rounding by definition;
// strtof then picks the nearest float. Slow, so only the rare near-ties get here.
float roundToSixDecimalsByText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    return std::strtof(text, nullptr);
}

}  // namespace

float roundToSixDecimals(double value) {
    const double scaled = value * 1e6;  // within 2^-53 |scaled| of the exact product
    if (!(std::fabs(scaled) < 0x1p52)) {
        return roundToSixDecimalsByText(value);
    }
    const double whole = std::nearbyint(scaled);
    // scaled - whole is exact (the two are within a factor of two of each other
    // or whole is 0). Only a fraction this close to one half can round the other
    // way for the exact product.
    if (std::fabs(std::fabs(scaled - whole) - 0.5) <= std::fabs(scaled) * 0x1p-52) {
        return roundToSixDecimalsByText(value);
    }
    // whole / 1e6 is the decimal rounded once to double. Converting that to float
    // gives the float nearest the decimal unless the double sits exactly halfway
    // between two floats (such midpoints are doubles, so any other double lies on
    // the same side of every midpoint as the decimal itself).
    const double decimal = whole / 1e6;
    const float nearest = static_cast<float>(decimal);
    if (static_cast<double>(nearest) != decimal) {
        const float other = std::nextafter(nearest, decimal > static_cast<double>(nearest)
                                                        ? std::numeric_limits<float>::infinity()
                                                        : -std::numeric_limits<float>::infinity());
        if ((static_cast<double>(nearest) + static_cast<double>(other)) * 0.5 == decimal) {
            return roundToSixDecimalsByText(value);
        }
    }
    return nearest;
}

// ---------------------------------------------------------------------------
// Filter entries

namespace {

// The search gives up here; no entry comes near (the longest takes 9,781 steps).
constexpr int kSearchStepLimit = 20000;
constexpr float kSearchStep = 0.0001f;

// cos and sin of w and 2w, the points e^-jw and e^-2jw at which the response is
// read. Computing them once per entry gives the same bits as computing them at
// every step.
struct ResponsePoint {
    double cos1, sin1, cos2, sin2;
};

ResponsePoint responsePoint(double omega) {
    return {std::cos(omega), std::sin(omega), std::cos(2.0 * omega), std::sin(2.0 * omega)};
}

// |num / den| with num = (1 + e^-jw)^2 and den = 1 - k3 e^-jw - k4 e^-2jw, the
// magnitude of the complex quotient.
double responseAt(const ResponsePoint& p, double k3, double k4) {
    const double ar = 1.0 + p.cos1;
    const double ai = -p.sin1;
    const double nr = ar * ar - ai * ai;
    const double ni = 2.0 * ar * ai;
    const double dr = 1.0 - k3 * p.cos1 - k4 * p.cos2;
    const double di = k3 * p.sin1 + k4 * p.sin2;
    const double dd = dr * dr + di * di;
    const double qr = (nr * dr + ni * di) / dd;
    const double qi = (ni * dr - nr * di) / dd;
    return std::sqrt(qr * qr + qi * qi);
}

// The stop test for a radius whose coefficients are k3 and k4: the gain at 2.5
// times the pole frequency is at most 0.7 of the gain at DC.
bool stopTestPasses(const ResponsePoint& atTest, const ResponsePoint& atDc, float k3, float k4) {
    return responseAt(atTest, k3, k4) <= 0.7 * responseAt(atDc, k3, k4);
}

// x after n steps, for every n while x < 1 (about 10,000 steps): the same
// sequence for every entry, so it is accumulated once.
const std::vector<float>& searchPositions() {
    static const std::vector<float> positions = [] {
        std::vector<float> xs{0.0f};
        float x = 0.0f;
        for (;;) {
            x = x + kSearchStep;
            if (!(x < 1.0f)) {
                break;
            }
            xs.push_back(x);
        }
        return xs;
    }();
    return positions;
}

float searchPositionAfter(int steps) {
    const std::vector<float>& xs = searchPositions();
    if (steps < static_cast<int>(xs.size())) {
        return xs[static_cast<std::size_t>(steps)];
    }
    float x = xs.back();
    for (int n = static_cast<int>(xs.size()) - 1; n < steps; ++n) {
        x = x + kSearchStep;
    }
    return x;
}

// Minimum over R in [lo, hi] of R^2 - 2 R c + 1 = (R - c)^2 + 1 - c^2, which is
// |1 - R e^{j alpha}|^2 for cos(alpha) = c.
double minSquaredDistance(double c, double lo, double hi) {
    const double nearest = std::clamp(c, lo, hi);
    return (nearest - c) * (nearest - c) + (1.0 - c * c);
}

// The fast search rests on three facts.
//
// 1. With exact coefficients K3 = 2 R c (c = cos t) and K4 = -R^2, the ratio
//    rho(R) = Hu(w) / Hu(0) at w = 2.5 t falls strictly as R grows in (0, 1):
//    den(0) = g_t(R) and |den(w)|^2 = g_{w-t}(R) g_{w+t}(R), with
//    g_a(R) = 1 - 2 R cos a + R^2 = |1 - R e^{ja}|^2, so
//      d/dR log rho^2 = 2 (2 h(t) - h(w - t) - h(w + t)),  h(a) = (R - cos a) / g_a(R),
//    and dh/da = sin a (1 - R^2) / g_a^2 > 0 on (0, pi); h depends on a only
//    through cos a. The test is only made when 2.5 f < 22050 Hz, so t < 2 pi / 5
//    and w < pi; then w - t = 1.5 t and w + t = 3.5 t, folded into [0, pi], both
//    lie above t, and the derivative is negative.
// 2. The radius never falls from one step to the next (x grows, and every
//    rounding on the way to R is monotonic), so R_1 <= R_n <= R_m for n <= m.
// 3. A step evaluates den(0) and den(w) from the float k3 and k4, each within
//    2^-24 of its exact value, in double: each den is off by at most delta, so
//    the evaluated ratio is at least rho(R) (1 - a) / (1 + b) with a and b
//    delta over the smallest |den(0)| and |den(w)| on [R_1, R_m].
// So if rho(R_m), itself evaluated with the same margins, still exceeds 0.7,
// no step up to m can pass, and the search may resume at step m + 1 with the
// exact single-precision steps. The margins cover the double rounding of all
// these quantities many times over.
class FastSearch {
public:
    explicit FastSearch(const FilterDesign& design)
        : design_(design),
          atTest_(responsePoint(2.5 * design.theta)),
          atDc_(responsePoint(0.0)),
          cosBelow_(std::cos(2.5 * design.theta - design.theta)),
          cosAbove_(std::cos(2.5 * design.theta + design.theta)),
          firstRadius_(searchRadius(design.baseRadius, searchPositions()[1])) {}

    int steps() const {
        const std::vector<float>& xs = searchPositions();
        int lo = 0;  // every step up to lo is known to fail (none for lo = 0)
        int hi = static_cast<int>(xs.size()) - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (failsUpTo(xs[static_cast<std::size_t>(mid)])) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        float x = xs[static_cast<std::size_t>(lo)];
        for (int step = lo + 1; step <= kSearchStepLimit; ++step) {
            x = x + kSearchStep;
            const float radius = searchRadius(design_.baseRadius, x);
            if (stopTestPasses(atTest_, atDc_, filterK3(radius, design_.cosTheta), filterK4(radius))) {
                return step;
            }
        }
        return -1;
    }

private:
    // True only if no step whose x is at most `x` can pass the test.
    bool failsUpTo(float x) const {
        const double r = searchRadius(design_.baseRadius, x);
        if (!(r < 1.0)) {
            return false;
        }
        const double c = design_.cosTheta;
        const double k3 = 2.0 * r * c;
        const double k4 = -r * r;
        const double ratio = responseAt(atTest_, k3, k4) / responseAt(atDc_, k3, k4);

        // Smallest |den(0)| and |den(w)| over the radii so far; 1e-12 covers the
        // rounding of the cosines (at most about 1e-13 here).
        const double r1 = firstRadius_;
        const double den0 = minSquaredDistance(c, r1, r) - 1e-12;
        const double below = minSquaredDistance(cosBelow_, r1, r) - 1e-12;
        const double above = minSquaredDistance(cosAbove_, r1, r) - 1e-12;
        if (!(den0 > 0.0 && below > 0.0 && above > 0.0)) {
            return false;
        }
        const double denW = std::sqrt(below * above);

        // How far den can move: the float rounding of k3 and k4 (2^-24 of each,
        // plus the double product before it), and 1e-14 for the double
        // evaluation of den and the rounding of the sines and cosines.
        const double delta = 0x1p-24 * (2.0 * r * std::fabs(c) + r * r) * (1.0 + 0x1p-20) + 1e-14;
        const double a = delta / den0;
        const double b = delta / denW;
        if (!(a < 1.0 && b < 1.0)) {
            return false;
        }
        // A step up to m evaluates at least rho(R) (1 - a) / (1 + b), and rho(R)
        // is at least rho(R_m), which this evaluation gives as at least
        // ratio (1 - b) / (1 + a); the last factors cover a few double ulps.
        const double margin = ((1.0 - a) * (1.0 - b)) / ((1.0 + a) * (1.0 + b));
        return ratio * margin * (1.0 - 1e-12) > 0.7 * (1.0 + 1e-12);
    }

    FilterDesign design_;
    ResponsePoint atTest_;
    ResponsePoint atDc_;
    double cosBelow_;  // cos(w - t)
    double cosAbove_;  // cos(w + t)
    double firstRadius_;
};

}  // namespace

FilterDesign filterDesign(int resonanceIndex, int cutoffIndex) {
    FilterDesign d{};
    d.frequency = 20.0 * std::exp2(10.0 * cutoffIndex / 1023.0);
    d.theta = 2.0 * std::numbers::pi * d.frequency / kSampleRate;
    d.cosTheta = std::cos(d.theta);
    d.baseRadius = 0.55 + 0.44 * resonanceIndex / 127.0;
    d.testAlwaysPasses = 2.5 * d.frequency >= kSampleRate / 2.0;
    return d;
}

double filterResponse(double omega, double k3, double k4) {
    return responseAt(responsePoint(omega), k3, k4);
}

float searchRadius(double baseRadius, float x) {
    return static_cast<float>(baseRadius + (1.0 - baseRadius) * static_cast<double>(x));
}

float filterK3(float radius, double cosTheta) {
    return static_cast<float>(2.0 * static_cast<double>(radius) * cosTheta);
}

float filterK4(float radius) {
    return -(radius * radius);
}

int radiusSearchStepsReference(int resonanceIndex, int cutoffIndex) {
    const FilterDesign d = filterDesign(resonanceIndex, cutoffIndex);
    float x = 0.0f;
    for (int step = 1; step <= kSearchStepLimit; ++step) {
        x = x + kSearchStep;
        const float radius = searchRadius(d.baseRadius, x);
        const float k3 = filterK3(radius, d.cosTheta);
        const float k4 = filterK4(radius);
        if (d.testAlwaysPasses ||
            stopTestPasses(responsePoint(2.5 * d.theta), responsePoint(0.0), k3, k4)) {
            return step;
        }
    }
    return -1;
}

int radiusSearchSteps(int resonanceIndex, int cutoffIndex) {
    const FilterDesign d = filterDesign(resonanceIndex, cutoffIndex);
    if (d.testAlwaysPasses) {
        return 1;
    }
    return FastSearch(d).steps();
}

std::array<float, 5> filterCoefficients(int resonanceIndex, int cutoffIndex, int steps) {
    const FilterDesign d = filterDesign(resonanceIndex, cutoffIndex);
    const float radius = searchRadius(d.baseRadius, searchPositionAfter(steps));
    const float k3 = filterK3(radius, d.cosTheta);
    const float k4 = filterK4(radius);
    const double peak = std::max(filterResponse(0.0, k3, k4), filterResponse(d.theta, k3, k4));
    const float gain = static_cast<float>(1.0 / peak);
    return {roundToSixDecimals(gain), roundToSixDecimals(2.0f * gain), roundToSixDecimals(gain),
            roundToSixDecimals(k3), roundToSixDecimals(k4)};
}

std::array<float, 5> filterCoefficients(int resonanceIndex, int cutoffIndex) {
    return filterCoefficients(resonanceIndex, cutoffIndex, radiusSearchSteps(resonanceIndex, cutoffIndex));
}

// ---------------------------------------------------------------------------
// Rates and pitches

namespace {

// Envelope stage speeds per sample: 2 / speed grows with about 1 + 16.87 i^2
// samples at the low end and flattens towards about 5 s for a full sweep at 127.
constexpr double kEnvelopeRates[kRateSteps] = {
    2.000000, 0.111927, 0.029213, 0.013091, 0.007385, 0.004734, 0.003290, 0.002419,  // 0-7
    0.001853, 0.001464, 0.001187, 0.000981, 0.000825, 0.000703, 0.000606, 0.000528,  // 8-15
    0.000465, 0.000412, 0.000367, 0.000330, 0.000298, 0.000270, 0.000246, 0.000226,  // 16-23
    0.000207, 0.000191, 0.000177, 0.000164, 0.000153, 0.000143, 0.000133, 0.000125,  // 24-31
    0.000117, 0.000110, 0.000104, 0.000098, 0.000093, 0.000088, 0.000084, 0.000079,  // 32-39
    0.000076, 0.000072, 0.000069, 0.000066, 0.000063, 0.000060, 0.000058, 0.000055,  // 40-47
    0.000053, 0.000051, 0.000049, 0.000047, 0.000045, 0.000044, 0.000042, 0.000041,  // 48-55
    0.000039, 0.000038, 0.000037, 0.000036, 0.000034, 0.000033, 0.000032, 0.000031,  // 56-63
    0.000031, 0.000030, 0.000029, 0.000028, 0.000027, 0.000026, 0.000026, 0.000025,  // 64-71
    0.000024, 0.000024, 0.000023, 0.000023, 0.000022, 0.000022, 0.000021, 0.000021,  // 72-79
    0.000020, 0.000020, 0.000019, 0.000019, 0.000018, 0.000018, 0.000018, 0.000017,  // 80-87
    0.000017, 0.000017, 0.000016, 0.000016, 0.000016, 0.000015, 0.000015, 0.000015,  // 88-95
    0.000014, 0.000014, 0.000014, 0.000014, 0.000013, 0.000013, 0.000013, 0.000013,  // 96-103
    0.000013, 0.000012, 0.000012, 0.000012, 0.000012, 0.000012, 0.000011, 0.000011,  // 104-111
    0.000011, 0.000011, 0.000011, 0.000011, 0.000010, 0.000010, 0.000010, 0.000010,  // 112-119
    0.000010, 0.000010, 0.000010, 0.000010, 0.000009, 0.000009, 0.000009, 0.000009,  // 120-127
};

}  // namespace

float envelopeRate(int index) {
    return roundToSixDecimals(kEnvelopeRates[index]);
}

// 1 / (44100 t) for a triangle half-period t from 10 ms (index 0) to 0.5 s (127).
float lfoRate(int index) {
    const double seconds = 0.01 + 0.49 * index / 127.0;
    return roundToSixDecimals(1.0 / (kSampleRate * seconds));
}

// Entry k is k / 128 semitones above C0 (note 57 is A4 at 440 Hz). The frequency
// and the period are single precision; the increment 2 / period is a double
// division of that float period.
PitchEntry pitchEntry(int index) {
    const float frequency = static_cast<float>(440.0 * std::exp2((index / 128.0 - 57.0) / 12.0));
    const float period = static_cast<float>(kSampleRate / static_cast<double>(frequency));
    const double increment = 2.0 / static_cast<double>(period);
    return {roundToSixDecimals(period), roundToSixDecimals(increment)};
}

}  // namespace tablerules
