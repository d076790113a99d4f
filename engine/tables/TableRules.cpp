// The table rules: six-decimal rounding, the filter's radius search (the
// reference that takes every step and the fast search that skips the steps that
// cannot pass), and the pitch, LFO and envelope curves.
#include "engine/tables/TableRules.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

namespace engine::tablerules {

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

// The response is computed in float, one operation at a time as written here.
// The build turns off contraction into fused multiply-adds, and float
// expressions must not be evaluated in a wider type, so every operation rounds
// to float exactly once and the table does not depend on the compiler or on
// how a library implements complex division or magnitude.
static_assert(FLT_EVAL_METHOD == 0, "the filter rules need float expressions evaluated in float");

// The search gives up here; no entry comes near (the longest takes 9,781 steps).
constexpr int kSearchStepLimit = 20000;
constexpr float kSearchStep = 0.0001f;

struct ComplexFloat {
    float re;
    float im;
};

// (1 + e)^2: a = 1 + e, then the complex product a a = (ar ar - ai ai, ar ai + ai ar).
ComplexFloat numerator(const ResponsePoint& e) {
    const float ar = 1.0f + e.re;
    const float ai = e.im;
    return {ar * ar - ai * ai, ar * ai + ai * ar};
}

// 1 - k3 e - k4 e^2, with k4 e^2 formed as (k4 e) e: t = k3 e and u = k4 e
// (real times complex), v = u e (the complex product), then (1 - t.re) - v.re
// and (-t.im) - v.im. The grouping is part of the rule: squaring e first and
// then scaling by k4 rounds differently, and at entry [127][0] it stops the
// search at step 148 instead of 151.
ComplexFloat denominator(const ResponsePoint& e, float k3, float k4) {
    const float tr = k3 * e.re;
    const float ti = k3 * e.im;
    const float ur = k4 * e.re;
    const float ui = k4 * e.im;
    const float vr = ur * e.re - ui * e.im;
    const float vi = ur * e.im + ui * e.re;
    return {(1.0f - tr) - vr, -ti - vi};
}

// |n / d| by the textbook quotient q = n conj(d) / |d|^2 and |q| = sqrt(qr^2 +
// qi^2), without scaling: every value here lies far inside float's range.
float quotientMagnitude(const ComplexFloat& n, const ComplexFloat& d) {
    const float dd = d.re * d.re + d.im * d.im;
    const float qr = (n.re * d.re + n.im * d.im) / dd;
    const float qi = (n.im * d.re - n.re * d.im) / dd;
    return std::sqrt(qr * qr + qi * qi);
}

// The stop test for a radius whose coefficients are k3 and k4: the gain at 2.5
// times the pole frequency is at most 0.7 of the gain at DC (0.7f Hu(0) is a
// float product).
bool stopTestPasses(const ResponsePoint& atTest, const ResponsePoint& atDc, float k3, float k4) {
    return filterResponse(atTest, k3, k4) <= 0.7f * filterResponse(atDc, k3, k4);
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

// R^2 - 2 R c + 1 = (R - c)^2 + 1 - c^2, which is |1 - R e^{j alpha}|^2 for
// cos(alpha) = c: its minimum and maximum over R in [lo, hi]. It is convex in R,
// so the maximum lies at an end.
double minSquaredDistance(double c, double lo, double hi) {
    const double nearest = std::clamp(c, lo, hi);
    return (nearest - c) * (nearest - c) + (1.0 - c * c);
}

double maxSquaredDistance(double c, double lo, double hi) {
    return std::max((lo - c) * (lo - c), (hi - c) * (hi - c)) + (1.0 - c * c);
}

// The largest error of rounding to float a value of magnitude at most x >= 0:
// half the spacing of floats in x's binade [2^k, 2^(k+1)), which is 2^(k-24).
// Keeping only the exponent bits of x gives 2^k. (Values below 2^-126, where
// floats are subnormal, never occur here; the floor of 2^-150 keeps the bound
// honest for them anyway.)
double floatRoundingBound(double x) {
    const double binade = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) & 0x7ff0000000000000u);
    return std::max(binade * 0x1p-24, x == 0.0 ? 0.0 : 0x1p-150);
}

// |(re, im)| in double, for the bounds (a few ulps, which their slack covers).
double modulus(double re, double im) {
    return std::sqrt(re * re + im * im);
}

// The fast search rests on three facts. Write D(w) = 1 - K3 e^-jw - K4 e^-2jw
// for the denominator with exact coefficients K3 = 2 R c and K4 = -R^2 (c is the
// double cos(theta) and t = acos(c); w is the double 2.5 theta, and exact means
// exact arithmetic on these doubles).
//
// 1. rho(R) = |D(0)| / |D(w)| falls strictly as R grows in (0, 1). D(0) =
//    g_t(R) and |D(w)|^2 = g_{w-t}(R) g_{w+t}(R), with g_a(R) = 1 - 2 R cos a +
//    R^2 = |1 - R e^{ja}|^2, so
//      d/dR log rho^2 = 2 (2 h(t) - h(w - t) - h(w + t)),  h(a) = (R - cos a) / g_a(R),
//    and dh/da = sin a (1 - R^2) / g_a^2 > 0 on (0, pi); h depends on a only
//    through cos a. The test is only made when 2.5 f < 22050 Hz, so t < 2 pi / 5
//    and 2 t < w < 2 pi - 2 t; then w - t and w + t, folded into [0, pi], both
//    lie above t, and the derivative is negative.
// 2. The radius never falls from one step to the next (x grows, and every
//    rounding on the way to R is monotonic), so R_1 <= R_n <= R_m for n <= m.
// 3. A step's float evaluation stays close to the exact one. A float operation
//    whose exact result has magnitude at most X is off by at most
//    floatRoundingBound(X) <= 2^-24 X. For every step n <= m the float
//    denominator d at either point is within delta of D(R_n), where delta adds
//    - the rounding of the coefficients: k3 is the double product 2 R c (off by
//      2^-53 of it) rounded to float, k4 the float product R R, so D moves by
//      at most |dk3| + |dk4| (|e^-jw| = 1);
//    - the float point e against z = e^-jw, at most eps apart (w rounded to
//      float, cos and sin each rounded; measured once per entry against the
//      double cos and sin of w, plus 2^-50 for those): with the float k3 and k4
//      in exact arithmetic, (1 - k3 e - k4 e^2) - (1 - k3 z - k4 z^2) =
//      -(e - z) (k3 + k4 (e + z)), at most eps (|k3 + 2 k4 z| + |k4| eps), and
//      K3 + 2 K4 z = 2 R (c - R z), whose modulus is convex in R, so its
//      largest value lies at R_1 or R_m;
//    - one rounding for each operation of denominator(), bounded through the
//      largest exact result it can have over [R_1, R_m]: the products from the
//      largest |k3| and |k4| and the errors of their inputs, 1 - k3 e.re from
//      its value at the ends (it is linear in R), and the two last subtractions
//      from the largest |D| (at the ends of each g_a) plus all errors before them.
//      At DC, e = 1 exactly: every product there is exact, and only 1 - k3 and
//      the subtraction of k4 round.
//    The numerator does not depend on R: its float value n is the same at every
//    step (4 exactly at DC), and we take its modulus in double. From n and d,
//    quotientMagnitude gives |n| / |d| within a factor 1 +- eta, eta = 9 u with
//    u = 2^-24: 2 sqrt(2) u for n conj(d), 2 u for |d|^2, u for the division,
//    2 u for the sum of squares and u for the root, and second-order terms.
//    The product 0.7f Hu(0) rounds by at most u. So step n fails whenever
//      |n_w| / 4 rho(R_n) (1 - a) / (1 + b) (1 - eta) / (1 + eta) > 0.7f (1 + u),
//    with a = delta_0 / min |D(0)| and b = delta_w / min |D(w)| over [R_1, R_m].
// By facts 1 and 2, rho(R_n) >= rho(R_m). We evaluate rho(R_m) in double, each
// denominator within 1e-14 (their terms are at most 2, so a few double
// roundings and the double cosines and sines come to about 1e-15); if the
// inequality holds with rho(R_m) lowered by that much, no step up to m can
// pass, and the search may resume at step m + 1 with the exact float steps.
// Every bound carries a relative slack of 2^-22 (or an absolute 1e-15 or 1e-12
// where a difference is bounded), which no handful of double roundings in
// computing the bounds can use up.
class FastSearch {
public:
    explicit FastSearch(const FilterDesign& design)
        : design_(design),
          atTest_(responsePoint(design.testOmega)),
          atDc_(responsePoint(0.0)),
          cosW_(std::cos(design.testOmega)),
          sinW_(std::sin(design.testOmega)),
          cos2W_(std::cos(2.0 * design.testOmega)),
          sin2W_(std::sin(2.0 * design.testOmega)),
          cosBelow_(std::cos(design.testOmega - design.theta)),
          cosAbove_(std::cos(design.testOmega + design.theta)),
          firstRadius_(searchRadius(design.baseRadius, searchPositions()[1])) {
        const ComplexFloat n = numerator(atTest_);
        testNumerator_ = std::hypot(double{n.re}, double{n.im}) * (1.0 - 0x1p-50);
        pointError_ = std::hypot(double{atTest_.re} - cosW_, double{atTest_.im} + sinW_) * (1.0 + kSlack) +
                      0x1p-50;
    }

    int steps() const {
        const std::vector<float>& xs = searchPositions();
        // Half the tested entries stop at the first step; one exact step costs
        // far less than a bisection that would end at step 0.
        if (passesAt(xs[1])) {
            return 1;
        }
        int lo = 1;  // every step up to lo is known to fail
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
            if (passesAt(x)) {
                return step;
            }
        }
        return -1;
    }

private:
    bool passesAt(float x) const {
        const float radius = searchRadius(design_.baseRadius, x);
        return stopTestPasses(atTest_, atDc_, filterK3(radius, design_.cosTheta), filterK4(radius));
    }

    static constexpr double kSlack = 0x1p-22;
    static constexpr double kUnit = 0x1p-24;
    static constexpr double kQuotientError = 9.0 * kUnit;  // eta
    static constexpr double kDoubleError = 1e-14;          // rho(R_m)'s denominators

    // True only if no step whose x is at most `x` can pass the test.
    bool failsUpTo(float x) const {
        const double r = searchRadius(design_.baseRadius, x);
        if (!(r < 1.0)) {
            return false;
        }
        const double r1 = firstRadius_;
        const double c = design_.cosTheta;

        // rho(R_m) from the exact coefficients, in double.
        const double k3 = 2.0 * r * c;
        const double k4 = -r * r;
        const double dc = 1.0 - k3 - k4;
        const double test = modulus(1.0 - k3 * cosW_ - k4 * cos2W_, k3 * sinW_ + k4 * sin2W_);

        // The smallest and largest |D(0)| and |D(w)| over [R_1, R_m].
        const double dcMin = minSquaredDistance(c, r1, r) - 1e-12;
        const double belowMin = minSquaredDistance(cosBelow_, r1, r) - 1e-12;
        const double aboveMin = minSquaredDistance(cosAbove_, r1, r) - 1e-12;
        if (!(dcMin > 0.0 && belowMin > 0.0 && aboveMin > 0.0)) {
            return false;
        }
        const double testMin = std::sqrt(belowMin * aboveMin);
        const double dcMax = maxSquaredDistance(c, r1, r) + 1e-12;
        const double testMax =
            std::sqrt((maxSquaredDistance(cosBelow_, r1, r) + 1e-12) * (maxSquaredDistance(cosAbove_, r1, r) + 1e-12));

        // The float coefficients: how far they lie from K3 and K4, and how large.
        const double k3Exact = 2.0 * r * std::fabs(c) * (1.0 + kSlack);
        const double k4Exact = r * r * (1.0 + kSlack);
        const double dk3 = 0x1p-53 * k3Exact + floatRoundingBound(k3Exact);
        const double dk4 = floatRoundingBound(k4Exact);
        const double k3Max = k3Exact + dk3;
        const double k4Max = k4Exact + dk4;

        // DC: d = (1 - k3) - k4.
        const double oneMinusK3 = std::max(std::fabs(1.0 - 2.0 * r1 * c), std::fabs(1.0 - 2.0 * r * c)) + dk3;
        const double dcBefore = dk3 + dk4 + floatRoundingBound(oneMinusK3 * (1.0 + kSlack) + 1e-15);
        const double dcDelta = dcBefore + floatRoundingBound((dcMax + dcBefore) * (1.0 + kSlack));

        // The test point.
        const double er = std::fabs(double{atTest_.re});
        const double ei = std::fabs(double{atTest_.im});
        const double eps = pointError_;
        const double spread = 2.0 * r * std::max(modulus(c - r1 * cosW_, r1 * sinW_), modulus(c - r * cosW_, r * sinW_));
        const double pointTerm = eps * ((spread * (1.0 + kSlack) + 1e-15) + dk3 + 2.0 * dk4 + k4Max * eps);

        // One rounding per operation of denominator(); the errors of u reach v
        // multiplied by |e.re| or |e.im|.
        const double e1 = floatRoundingBound(k3Max * er);  // t.re
        const double e2 = floatRoundingBound(k3Max * ei);  // t.im
        const double e3 = floatRoundingBound(k4Max * er);  // u.re
        const double e4 = floatRoundingBound(k4Max * ei);  // u.im
        const double ur = k4Max * er + e3;
        const double ui = k4Max * ei + e4;
        const double e5 = floatRoundingBound(ur * er);  // u.re e.re
        const double e6 = floatRoundingBound(ui * ei);  // u.im e.im
        const double e7 = floatRoundingBound(ur * er + e5 + ui * ei + e6);  // v.re
        const double e8 = floatRoundingBound(ur * ei);  // u.re e.im
        const double e9 = floatRoundingBound(ui * er);  // u.im e.re
        const double e10 = floatRoundingBound(ur * ei + e8 + ui * er + e9);  // v.im
        const double re = double{atTest_.re};
        const double oneMinusT =
            std::max(std::fabs(1.0 - 2.0 * r1 * c * re), std::fabs(1.0 - 2.0 * r * c * re)) + dk3 * er + e1;
        const double e11 = floatRoundingBound(oneMinusT * (1.0 + kSlack) + 1e-15);  // 1 - t.re
        const double testBefore = dk3 + dk4 + pointTerm + (e1 + e11 + e3 * er + e5 + e4 * ei + e6 + e7) +
                                  (e2 + e3 * ei + e8 + e4 * er + e9 + e10);
        // The last subtractions give dr and di, whose exact values lie within
        // testBefore of the parts of D, so their magnitudes are at most |D| + testBefore.
        const double testDelta = testBefore + 2.0 * floatRoundingBound((testMax + testBefore) * (1.0 + kSlack));

        const double a = dcDelta / dcMin;
        const double b = testDelta / testMin;
        if (!(a < 1.0 && b < 1.0)) {
            return false;
        }
        const double rho = (dc - kDoubleError) / (test + kDoubleError);
        const double lowest = testNumerator_ / 4.0 * rho * ((1.0 - a) * (1.0 - kQuotientError)) /
                              ((1.0 + b) * (1.0 + kQuotientError));
        // The last factors cover the double roundings of this comparison.
        return lowest * (1.0 - 1e-12) > double{0.7f} * (1.0 + kUnit) * (1.0 + 1e-12);
    }

    FilterDesign design_;
    ResponsePoint atTest_;
    ResponsePoint atDc_;
    double cosW_, sinW_, cos2W_, sin2W_;  // e^-jw and e^-2jw in double
    double cosBelow_;                     // cos(w - t)
    double cosAbove_;                     // cos(w + t)
    double firstRadius_;
    double testNumerator_ = 0.0;  // |(1 + e)^2| of the float point, a lower bound
    double pointError_ = 0.0;     // eps: |e - e^-jw|, an upper bound
};

}  // namespace

FilterDesign filterDesign(int resonanceIndex, int cutoffIndex) {
    FilterDesign d{};
    d.frequency = 20.0 * std::exp2(10.0 * cutoffIndex / 1023.0);
    d.theta = 2.0 * std::numbers::pi * d.frequency / kSampleRate;
    d.testOmega = 2.5 * d.theta;
    d.cosTheta = std::cos(d.theta);
    d.baseRadius = 0.55 + 0.44 * resonanceIndex / 127.0;
    d.testAlwaysPasses = 2.5 * d.frequency >= kSampleRate / 2.0;
    return d;
}

ResponsePoint responsePoint(double omega) {
    const double w = static_cast<float>(omega);
    return {static_cast<float>(std::cos(w)), -static_cast<float>(std::sin(w))};
}

float filterResponse(const ResponsePoint& e, float k3, float k4) {
    return quotientMagnitude(numerator(e), denominator(e, k3, k4));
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
    const ResponsePoint atTest = responsePoint(d.testOmega);
    const ResponsePoint atDc = responsePoint(0.0);
    float x = 0.0f;
    for (int step = 1; step <= kSearchStepLimit; ++step) {
        x = x + kSearchStep;
        const float radius = searchRadius(d.baseRadius, x);
        const float k3 = filterK3(radius, d.cosTheta);
        const float k4 = filterK4(radius);
        if (d.testAlwaysPasses || stopTestPasses(atTest, atDc, k3, k4)) {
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

// g = 1 / max(Hu(0), Hu(theta)), in float from the float magnitudes.
std::array<float, 5> filterCoefficients(int resonanceIndex, int cutoffIndex, int steps) {
    const FilterDesign d = filterDesign(resonanceIndex, cutoffIndex);
    const float radius = searchRadius(d.baseRadius, searchPositionAfter(steps));
    const float k3 = filterK3(radius, d.cosTheta);
    const float k4 = filterK4(radius);
    const float peak = std::max(filterResponse(responsePoint(0.0), k3, k4),
                                filterResponse(responsePoint(d.theta), k3, k4));
    const float gain = 1.0f / peak;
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

}  // namespace engine::tablerules
