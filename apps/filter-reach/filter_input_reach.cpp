// synth-filter-reach: where the cutoff knob lets input into synth-fixed's
// filter. The fixed engine multiplies with each coefficient shifted to 10
// fraction bits, so a coefficient below 2^-10 becomes 0. The feed-forward
// ones are small at low cutoffs (k1 = 2 k0 = 2 k2), so going down the knob
// first k0 and k2 drop out (the filter then takes in half its input), then
// k1 (it takes in nothing and only decays). This prints, for each resonance
// knob position, the lowest cutoff knob position and cutoff value at which
// each still reaches the products, from the engine's own filter table
// lookup in Q20. With --at, it prints what the fixed filter multiplies with
// at one pair of knob positions, against the float table's values.
//
//   synth-filter-reach [RESONANCE-KNOB ...]   (default: every 8th, and 127)
//   synth-filter-reach --at CUTOFF-KNOB RESONANCE-KNOB
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/Filter.h"
#include "engine/tables/Tables.h"

using fixed::Q20;
using fixed::tableIndex;

namespace {

// A unipolar knob's control value in Q20, as the panel converts it: the
// integer n * 2^21 / 127 (truncated), minus 1.0.
Q20 knobValue(int n) { return Q20::fromRaw(static_cast<std::int32_t>((std::int64_t{n} << 21) / 127) - Q20::kOneRaw); }

// The coefficients the fixed filter multiplies with at these knob positions.
std::vector<std::int32_t> shiftedCoefficients(Q20 cutoff, int resonanceKnob) {
    engine::Filter f;
    f.setCutoffResonance(cutoff, knobValue(resonanceKnob));
    std::vector<std::int32_t> k;
    for (int i = 0; i < 5; ++i) k.push_back(f.coefficients()[i].raw() >> 10);
    return k;
}

// The lowest raw cutoff control (over the whole range: the knob and
// envelope 2 or LFO 2 on top of it reach any value) from which coefficient
// i is not 0 at every cutoff above. Steps of 256 raw skip no table column
// (one is about 2,050 raw wide); the last step is then searched to the raw
// unit, within which the column changes once at most.
std::int32_t lowestReaching(int i, int resonanceKnob) {
    const auto reaches = [&](std::int32_t raw) { return shiftedCoefficients(Q20::fromRaw(raw), resonanceKnob)[i] != 0; };
    std::int32_t hi = Q20::kOneRaw;
    if (!reaches(hi)) return hi + 1;
    while (hi > -Q20::kOneRaw && reaches(hi - 256)) hi -= 256;
    if (hi == -Q20::kOneRaw) return hi;
    std::int32_t lo = hi - 256;  // does not reach
    while (hi - lo > 1) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (reaches(mid)) hi = mid;
        else lo = mid;
    }
    return hi;
}

int lowestKnobAtOrAbove(std::int32_t raw) {
    for (int n = 0; n <= 127; ++n)
        if (knobValue(n).raw() >= raw) return n;
    return 128;
}

// One line: the three feed-forward coefficients as the fixed filter takes
// them and as the float table holds them, in units of 2^-10, and the DC
// gain of one section, (k0 + k1 + k2) / (1 - k3 - k4), in dB in each.
void printAt(int cutoffKnob, int resonanceKnob) {
    const std::vector<std::int32_t> k = shiftedCoefficients(knobValue(cutoffKnob), resonanceKnob);
    const float* row = engine::filterTable[tableIndex(knobValue(resonanceKnob), engine::kFilterResonanceSteps)]
                                        [tableIndex(knobValue(cutoffKnob), engine::kFilterCutoffSteps)];
    double t[5];
    for (int i = 0; i < 5; ++i) t[i] = static_cast<double>(row[i]);
    const double floatGain = (t[0] + t[1] + t[2]) / (1.0 - t[3] - t[4]);
    const double fixedGain = static_cast<double>(k[0] + k[1] + k[2]) / static_cast<double>(1024 - k[3] - k[4]);
    std::printf("%d %d %d | %.2f %.2f %.2f | ", k[0], k[1], k[2], t[0] * 1024.0, t[1] * 1024.0, t[2] * 1024.0);
    if (fixedGain > 0.0) std::printf("%+.1f dB\n", 20.0 * std::log10(fixedGain / floatGain));
    else std::printf("no input\n");
}

bool knobArgument(const char* text, int& n) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 127) {
        std::fprintf(stderr, "synth-filter-reach: %s is not a knob position 0..127\n", text);
        return false;
    }
    n = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--at") == 0) {
        int cutoff = 0, resonance = 0;
        if (argc != 4) {
            std::fprintf(stderr, "synth-filter-reach: --at takes a cutoff and a resonance knob position\n");
            return 2;
        }
        if (!knobArgument(argv[2], cutoff) || !knobArgument(argv[3], resonance)) return 2;
        printAt(cutoff, resonance);
        return 0;
    }
    std::vector<int> knobs;
    for (int i = 1; i < argc; ++i) {
        int n = 0;
        if (!knobArgument(argv[i], n)) return 2;
        knobs.push_back(n);
    }
    if (knobs.empty()) {
        for (int n = 0; n < 127; n += 8) knobs.push_back(n);
        knobs.push_back(127);
    }
    std::printf("| resonance knob (table row) | k1 reaches from: cutoff value, table column, knob | k0 and k2 reach from |\n");
    std::printf("|---|---|---|\n");
    for (int r : knobs) {
        const std::int32_t k1 = lowestReaching(1, r), k0 = lowestReaching(0, r);
        std::printf("| %d (%d) | %+.4f, %d, %d | %+.4f, %d, %d |\n", r,
                    tableIndex(knobValue(r), engine::kFilterResonanceSteps), k1 / 1048576.0,
                    tableIndex(Q20::fromRaw(k1), engine::kFilterCutoffSteps), lowestKnobAtOrAbove(k1), k0 / 1048576.0,
                    tableIndex(Q20::fromRaw(k0), engine::kFilterCutoffSteps), lowestKnobAtOrAbove(k0));
    }
    return 0;
}
