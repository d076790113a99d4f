#include "core/Instrument.h"

#include <filesystem>
#include <system_error>

#include "core/ParameterMapping.h"
#include "programs/ProgramImage.h"
#include "programs/ProgramSlots.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"

using programs::applyProgram;
using programs::kProgramFileSize;
using programs::kProgramSlots;
using programs::kSynthSampleFormat;
using programs::NotePlayerSettings;
using programs::ProgramImage;
using programs::programImageOf;
using programs::programSlotFileName;
using programs::readProgramFile;
using programs::writeProgramFile;

namespace core {

namespace {

using params::Mapping;
using params::ParamId;

static_assert(Instrument::kProgramCount == kProgramSlots);

// Where each knob parameter lives in the engine, both ways in one row: what
// the knob shows and the setter its value goes to. The delay time is the
// line's length, which the instrument sets in integers itself.
struct EngineField {
    Sample (*get)(const engine::Synth&);
    void (*set)(engine::Synth&, Sample);
};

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

// In the order of params::ParamId; the choices come after the knobs.
constexpr EngineField kEngineFields[] = {
    envelopeAttack<0>,
    envelopeDecay<0>,
    envelopeSustain<0>,
    envelopeRelease<0>,
    envelopeAttack<1>,
    envelopeDecay<1>,
    envelopeSustain<1>,
    envelopeRelease<1>,
    lfoRate<0>,
    lfoRate<1>,
    synthParam<engine::Env1ToWidth1>,
    synthParam<engine::Env1ToWidth2>,
    synthParam<engine::Cutoff>,
    synthParam<engine::Resonance>,
    synthParam<engine::Env2ToCutoff>,
    synthParam<engine::Lfo2ToCutoff>,
    synthParam<engine::Volume>,
    synthParam<engine::Lfo1ToAmplitude>,
    synthParam<engine::OscillatorMix>,
    kDelayLength,
    kDelayFeedback,
    kDelayWet,
};
constexpr int kKnobCount = static_cast<int>(sizeof kEngineFields / sizeof kEngineFields[0]);

// Each row where the table puts it: the knobs first, in ParamId order, and a
// SynthParam row on the code the table gives.
constexpr bool engineFieldsFollowTheTable() {
    for (int i = 0; i < params::kParamCount; ++i) {
        const params::Parameter& p = params::kParameters[static_cast<std::size_t>(i)];
        if (params::isKnob(p) != (i < kKnobCount)) return false;
        if ((p.mapping == Mapping::DelayLength) != (i < kKnobCount && kEngineFields[i].set == nullptr)) return false;
    }
    return true;
}
static_assert(engineFieldsFollowTheTable(), "kEngineFields: one row per knob parameter, in the table's order");

const EngineField* engineField(ParamId id) {
    const int i = params::paramIndex(id);
    return i >= 0 && i < kKnobCount ? &kEngineFields[i] : nullptr;
}

// The oscillator a choice steps.
unsigned oscillatorOf(ParamId id) {
    return id == ParamId::Oscillator2Waveform || id == ParamId::Oscillator2Octave ? 1 : 0;
}

}  // namespace

Instrument::Instrument(NotePlayerSettings* notePlayer, const char* programDirectory)
    : synth_(std::make_unique<engine::Synth>(kControlPeriod, kDelayCapacity)),
      notePlayer_(notePlayer ? notePlayer : &ownNotePlayer_),
      programDirectory_(programDirectory ? programDirectory : "") {
    refreshPositions();
}

Instrument::~Instrument() = default;

void Instrument::setSynthLock(SynthLockFunction lock, SynthLockFunction unlock) {
    synthLock_ = SynthLock(lock, unlock);
}

void Instrument::set(ParamId id, int position) {
    const params::Parameter& p = params::parameter(id);
    {
        SynthLock::Guard locked(synthLock_);
        engine::Synth& s = *synth_;
        switch (p.mapping) {
        case Mapping::Control:
        case Mapping::Level: engineField(id)->set(s, engineValueOfPosition(p, position)); break;
        case Mapping::DelayLength:
            // Restarts the line empty.
            s.delay()->setLength(delayLengthOfPosition(position, s.delay()->capacity()));
            break;
        case Mapping::Waveform:
            if (position < 0 || position > 2) return;
            s.oscillator(oscillatorOf(id))->setWaveform(2 - position);  // saw, triangle, pulse
            break;
        case Mapping::Octave:
            if (position < 0 || position > 2) return;
            s.oscillator(oscillatorOf(id))->setTranspose((position - 1) * engine::Oscillator::kOctave);
            break;
        case Mapping::Slope:
            if (position < 0 || position > 1) return;
            s.setSecondFilter(position);
            break;
        }
    }
    position_[static_cast<std::size_t>(params::paramIndex(id))] = position;
    if (view_ != nullptr) view_->parameterChanged(id);
}

int Instrument::get(ParamId id) const {
    const params::Parameter& p = params::parameter(id);
    if (params::isKnob(p)) return position_[static_cast<std::size_t>(params::paramIndex(id))];
    SynthLock::Guard locked(synthLock_);
    const engine::Synth& s = *synth_;
    switch (p.mapping) {
    case Mapping::Waveform: {
        const int w = s.oscillator(oscillatorOf(id))->waveform();
        return w == engine::Saw ? 0 : w == engine::Triangle ? 1 : w == engine::Pulse ? 2 : -1;
    }
    case Mapping::Octave: {
        const int t = s.oscillator(oscillatorOf(id))->transpose();
        return t < 0 ? 0 : (t == 0 ? 1 : 2);
    }
    case Mapping::Slope: return s.secondFilter();
    default: return 0;
    }
}

Sample Instrument::value(ParamId id) const {
    const EngineField* f = engineField(id);
    if (f == nullptr) return kZero;
    SynthLock::Guard locked(synthLock_);
    return f->get(*synth_);
}

void Instrument::setValue(ParamId id, Sample value) {
    const EngineField* f = engineField(id);
    if (f == nullptr || f->set == nullptr) return;
    {
        SynthLock::Guard locked(synthLock_);
        f->set(*synth_, value);
    }
    replaced();
}

void Instrument::render(Sample* buffer, int count) {
    if (count <= 0) return;
    if (releaseAt_ >= 0 && releaseAt_ < rendered_ + count) {
        // The release falls inside: the part before it, the release, the rest.
        const int before = releaseAt_ > rendered_ ? static_cast<int>(releaseAt_ - rendered_) : 0;
        synth_->render(buffer, before);
        synth_->noteOff();
        releaseAt_ = -1;
        synth_->render(buffer + before, count - before);
    } else {
        synth_->render(buffer, count);
    }
    rendered_ += count;
}

void Instrument::noteOnOscillator(int voice, int note) {
    SynthLock::Guard locked(synthLock_);
    synth_->noteOnOscillator(voice, note);
    struckAt_ = rendered_;
    releaseAt_ = -1;
}

void Instrument::noteOn(int note) {
    SynthLock::Guard locked(synthLock_);
    synth_->noteOn(note);
    struckAt_ = rendered_;
    releaseAt_ = -1;
}

void Instrument::noteOff() {
    SynthLock::Guard locked(synthLock_);
    synth_->noteOff();
    releaseAt_ = -1;
}

void Instrument::releaseVoices() {
    SynthLock::Guard locked(synthLock_);
    if (releaseAt_ < 0) synth_->noteOff();
}

void Instrument::releaseStruckVoices() {
    SynthLock::Guard locked(synthLock_);
    const int period = synth_->controlPeriod();
    const std::int64_t earliest = struckAt_ + period;
    if (struckAt_ < 0 || earliest <= rendered_) {
        synth_->noteOff();
        releaseAt_ = -1;
        return;
    }
    // The first control step that begins at or after earliest: the steps
    // begin where the synth's countdown says, and every period after.
    const int countdown = synth_->countdown();
    std::int64_t step = rendered_ + (countdown == period ? 0 : countdown);
    if (step < earliest) step += (earliest - step + period - 1) / period * period;
    releaseAt_ = step;
}

bool Instrument::gateOpen(int voice) const {
    SynthLock::Guard locked(synthLock_);
    return synth_->gateOpen(voice);
}

void Instrument::startVoices(const Notes& notes, Notes& started) {
    // One lock for both, so that the audio never renders one voice started
    // and the other not.
    SynthLock::Guard locked(synthLock_);
    for (int v = 0; v < kCount; ++v) {
        const auto i = static_cast<std::size_t>(v);
        if (!synth_->gateOpen(v) || notes[i] != started[i]) {
            synth_->noteOnOscillator(v, notes[i]);
            started[i] = notes[i];
            struckAt_ = rendered_;
            releaseAt_ = -1;
        }
    }
}

void Instrument::setPitchBend(int offset) {
    SynthLock::Guard locked(synthLock_);
    synth_->oscillator(0)->setBend(offset);
    synth_->oscillator(1)->setBend(offset);
}

int Instrument::pitchBend() const {
    SynthLock::Guard locked(synthLock_);
    return synth_->oscillator(0)->bend();
}

void Instrument::setDefaults() {
    {
        SynthLock::Guard locked(synthLock_);
        synth_->setDefaults();
    }
    replaced();
}

SlotLoad Instrument::selectProgram(int n) {
    SlotLoad result = SlotLoad::OutOfRange;
    if (n >= 0 && n < kProgramCount) {
        program_ = n;
        const std::string path = programPath(n);
        // Nothing is reset first: the file overwrites the stored fields and
        // everything else keeps running. Without a usable file the synth
        // gets its defaults and the note-player values stay as they are.
        ProgramImage image;
        const bool usable = readProgramFile(path.c_str(), kSynthSampleFormat, &image) == 0;
        // The reader says no both for a missing file and for one it
        // refuses; only a file that is there was refused.
        std::error_code ignored;
        result = usable ? SlotLoad::Loaded
                        : (std::filesystem::exists(path, ignored) ? SlotLoad::Refused : SlotLoad::Empty);
        {
            SynthLock::Guard locked(synthLock_);
            if (usable) applyProgram(*synth_, image, notePlayer_);
            else synth_->setDefaults();
        }
        refreshPositions();
    }
    if (view_ != nullptr) view_->programSelected(program_, result);
    return result;
}

SlotLoad Instrument::takeProgram(int n, const ProgramImage* image) {
    SlotLoad result = SlotLoad::OutOfRange;
    if (n >= 0 && n < kProgramCount) {
        program_ = n;
        result = image != nullptr ? SlotLoad::Loaded : SlotLoad::Empty;
        {
            SynthLock::Guard locked(synthLock_);
            if (image != nullptr) applyProgram(*synth_, *image, notePlayer_);
            else synth_->setDefaults();
        }
        refreshPositions();
    }
    if (view_ != nullptr) view_->programSelected(program_, result);
    return result;
}

int Instrument::saveCurrentProgram() { return saveProgram(programPath(program_).c_str()); }

std::string Instrument::programPath(int n) const {
    char name[32];
    programSlotFileName(name, sizeof name, n);
    if (programDirectory_.empty()) return name;
    std::string path = programDirectory_;
    if (path.back() != '/') path += '/';
    return path + name;
}

int Instrument::loadProgram(const char* path) {
    // Read and checked whole before the synth takes it, so a damaged file
    // leaves the synth and the note player as they were.
    ProgramImage image;
    const int result = readProgramFile(path, kSynthSampleFormat, &image);
    if (result == 0) {
        SynthLock::Guard locked(synthLock_);
        applyProgram(*synth_, image, notePlayer_);
    }
    replaced();
    return result;
}

int Instrument::saveProgram(const char* path, int* why) const {
    ProgramImage image;
    {
        // Only taking the image excludes the audio; writing and flushing the
        // file to the medium happen after.
        SynthLock::Guard locked(synthLock_);
        image = programImageOf(*synth_, *notePlayer_);
    }
    return writeProgramFile(path, image.bytes(), kProgramFileSize, why);
}

void Instrument::refreshPositions() {
    SynthLock::Guard locked(synthLock_);
    for (const params::Parameter& p : params::kParameters)
        if (params::isKnob(p))
            position_[static_cast<std::size_t>(params::paramIndex(p.id))] =
                knobPositionOfValue(p, engineField(p.id)->get(*synth_));
}

void Instrument::replaced() {
    refreshPositions();
    if (view_ != nullptr) view_->stateReplaced();
}

}  // namespace core
