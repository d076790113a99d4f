// Where each knob parameter lives in the engine, both ways in one row: what
// the knob shows and the setter its value goes to. Header only and free of
// the C library, so that the console's libc-free score replayer sets an
// engine value through the same row as the instrument does.
#pragma once

#include "core/ParameterMapping.h"
#include "core/Sample.h"
#include "engine/Synth.h"
#include "params/ParameterTable.h"

namespace core {

// The delay time is the line's length, which the instrument sets in
// integers itself: its row has no setter.
struct EngineField {
    Sample (*get)(const engine::Synth&);
    void (*set)(engine::Synth&, Sample);
};

// The rows, one kind of field each.
namespace fieldRows {

template <unsigned I> constexpr EngineField envelopeAttack{
    [](const engine::Synth& s) { return s.envelope(I)->attack(); },
    [](engine::Synth& s, Sample v) { s.envelope(I)->setAttack(v); }};
template <unsigned I> constexpr EngineField envelopeDecay{
    [](const engine::Synth& s) { return s.envelope(I)->decay(); },
    [](engine::Synth& s, Sample v) { s.envelope(I)->setDecay(v); }};
template <unsigned I> constexpr EngineField envelopeSustain{
    [](const engine::Synth& s) { return s.envelope(I)->sustain(); },
    [](engine::Synth& s, Sample v) { s.envelope(I)->setSustain(v); }};
template <unsigned I> constexpr EngineField envelopeRelease{
    [](const engine::Synth& s) { return s.envelope(I)->release(); },
    [](engine::Synth& s, Sample v) { s.envelope(I)->setRelease(v); }};
template <unsigned I> constexpr EngineField lfoRate{[](const engine::Synth& s) { return s.lfo(I)->rate(); },
                                                    [](engine::Synth& s, Sample v) { s.lfo(I)->setRate(v); }};
template <engine::SynthParam P> constexpr EngineField synthParam{
    [](const engine::Synth& s) { return s.param(P); }, [](engine::Synth& s, Sample v) { s.setParam(P, v); }};
constexpr EngineField kDelayLength{
    // The line's length as a share of its capacity, in single precision.
    [](const engine::Synth& s) { return ratioInFloat(s.delay()->length(), s.delay()->capacity()); }, nullptr};
constexpr EngineField kDelayFeedback{[](const engine::Synth& s) { return s.delay()->feedback(); },
                                     [](engine::Synth& s, Sample v) { s.delay()->setFeedback(v); }};
constexpr EngineField kDelayWet{[](const engine::Synth& s) { return s.delay()->wet(); },
                                [](engine::Synth& s, Sample v) { s.delay()->setWet(v); }};

}  // namespace fieldRows

// In the order of params::ParamId; the choices come after the knobs.
constexpr EngineField kEngineFields[] = {
    fieldRows::envelopeAttack<0>,
    fieldRows::envelopeDecay<0>,
    fieldRows::envelopeSustain<0>,
    fieldRows::envelopeRelease<0>,
    fieldRows::envelopeAttack<1>,
    fieldRows::envelopeDecay<1>,
    fieldRows::envelopeSustain<1>,
    fieldRows::envelopeRelease<1>,
    fieldRows::lfoRate<0>,
    fieldRows::lfoRate<1>,
    fieldRows::synthParam<engine::Env1ToWidth1>,
    fieldRows::synthParam<engine::Env1ToWidth2>,
    fieldRows::synthParam<engine::Cutoff>,
    fieldRows::synthParam<engine::Resonance>,
    fieldRows::synthParam<engine::Env2ToCutoff>,
    fieldRows::synthParam<engine::Lfo2ToCutoff>,
    fieldRows::synthParam<engine::Volume>,
    fieldRows::synthParam<engine::Lfo1ToAmplitude>,
    fieldRows::synthParam<engine::OscillatorMix>,
    fieldRows::kDelayLength,
    fieldRows::kDelayFeedback,
    fieldRows::kDelayWet,
};
constexpr int kEngineFieldCount = static_cast<int>(sizeof kEngineFields / sizeof kEngineFields[0]);

// Each row where the table puts it: the knobs first, in ParamId order, and a
// SynthParam row on the code the table gives.
constexpr bool engineFieldsFollowTheTable() {
    for (int i = 0; i < params::kParamCount; ++i) {
        const params::Parameter& p = params::kParameters[static_cast<std::size_t>(i)];
        if (params::isKnob(p) != (i < kEngineFieldCount)) return false;
        if ((p.mapping == params::Mapping::DelayLength) != (i < kEngineFieldCount && kEngineFields[i].set == nullptr)) return false;
    }
    return true;
}
static_assert(engineFieldsFollowTheTable(), "kEngineFields: one row per knob parameter, in the table's order");

constexpr const EngineField* engineField(params::ParamId id) {
    const int i = params::paramIndex(id);
    return i >= 0 && i < kEngineFieldCount ? &kEngineFields[i] : nullptr;
}

}  // namespace core
