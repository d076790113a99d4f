#include "core/Instrument.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/EngineFields.h"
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
    if (mirror_ != nullptr) mirror_->set(id, position);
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
    if (mirror_ != nullptr) mirror_->setValue(id, value);
    {
        SynthLock::Guard locked(synthLock_);
        f->set(*synth_, value);
    }
    replaced();
}

void Instrument::render(Sample* buffer, int count) {
    if (count <= 0) return;
    // Every change falls on a control step's first sample, so the engine's
    // calls run from step to step and the modulation keeps its grid.
    int done = 0;
    while (changeCount_ > 0) {
        const Change& c = changes_[static_cast<std::size_t>(firstChange_)];
        if (c.at >= rendered_ + count) break;
        const int at = c.at > rendered_ ? static_cast<int>(c.at - rendered_) : 0;
        if (at > done) {
            synth_->render(buffer + done, at - done);
            done = at;
        }
        make(c);
        firstChange_ = (firstChange_ + 1) % kChangeCapacity;
        --changeCount_;
    }
    synth_->render(buffer + done, count - done);
    rendered_ += count;
}

void Instrument::markBuffer(std::int64_t now, int count) {
    markTime_ = now;
    markRendered_ = rendered_;
    markCount_ = count;
}

int Instrument::queuedChanges() const {
    SynthLock::Guard locked(synthLock_);
    return changeCount_;
}

std::int64_t Instrument::pendingReleaseAt() const {
    SynthLock::Guard locked(synthLock_);
    for (int i = 0; i < changeCount_; ++i) {
        const Change& c = changes_[static_cast<std::size_t>((firstChange_ + i) % kChangeCapacity)];
        if (c.kind == Change::Kind::Release) return c.at;
    }
    return -1;
}

std::int64_t Instrument::stepAtOrAfter(std::int64_t sample) const {
    // The steps begin where the synth's countdown says, and every period
    // after.
    const int period = synth_->controlPeriod();
    const int countdown = synth_->countdown();
    std::int64_t step = rendered_ + (countdown == period ? 0 : countdown);
    if (step < sample) step += (sample - step + period - 1) / period * period;
    return step;
}

std::int64_t Instrument::targetSample() const {
    // Without an event time, or before the audio has marked a buffer: now,
    // which is where the next render begins.
    std::int64_t target = rendered_;
    if (eventTime_ != kNoTime && markCount_ > 0) {
        // The sample the audio was at when the event arrived, on the
        // timeline the last callback marked, and one buffer on. A second
        // either way bounds the clock's difference far beyond any use, and
        // keeps the product inside 64 bits.
        constexpr std::int64_t kSecond = 1000000000;
        const std::int64_t since = std::clamp(eventTime_ - markTime_, -kSecond, kSecond);
        const std::int64_t offset = since >= 0 ? since * kSampleRate / kSecond
                                               : -((-since * kSampleRate + kSecond - 1) / kSecond);
        std::int64_t arrival = markRendered_ + offset + markCount_;
        // A clock running ahead must not hold a note back for long.
        arrival = std::min(arrival, rendered_ + 2 * std::int64_t{markCount_});
        if (arrival > rendered_) target = stepAtOrAfter(arrival);
    }
    // In the order the changes were made, whatever the clocks say; a
    // put-off release is held back only for its own note's sake, and
    // nothing else waits for it.
    for (int i = changeCount_ - 1; i >= 0; --i) {
        const Change& c = changes_[static_cast<std::size_t>((firstChange_ + i) % kChangeCapacity)];
        if (c.kind == Change::Kind::Release && c.putOff) continue;
        target = std::max(target, c.at);
        break;
    }
    return target;
}

bool Instrument::gateAfterChanges(int voice) const {
    // A put-off release does not count: the note it ends still sounds, and
    // a strike of another note takes its place (dropPutOffReleasesFrom).
    for (int i = changeCount_ - 1; i >= 0; --i) {
        const Change& c = changes_[static_cast<std::size_t>((firstChange_ + i) % kChangeCapacity)];
        if (c.kind == Change::Kind::Strike && c.voice == voice) return true;
        if (c.kind == Change::Kind::Release && !c.putOff) return false;
    }
    return synth_->gateOpen(voice);
}

bool Instrument::releaseQueued() const {
    for (int i = changeCount_ - 1; i >= 0; --i) {
        const Change& c = changes_[static_cast<std::size_t>((firstChange_ + i) % kChangeCapacity)];
        if (c.kind == Change::Kind::Release) return true;
        if (c.kind == Change::Kind::Strike) return false;
    }
    return false;
}

void Instrument::dropPutOffReleasesFrom(std::int64_t sample) {
    // They are the last in the queue: nothing later can come before them.
    while (changeCount_ > 0) {
        const Change& c =
            changes_[static_cast<std::size_t>((firstChange_ + changeCount_ - 1) % kChangeCapacity)];
        if (c.kind != Change::Kind::Release || !c.putOff || c.at < sample) break;
        --changeCount_;
    }
}

void Instrument::change(const Change& c) {
    // After every queued change due at or before it, so that render meets
    // them in sample order and those of one sample in the order made.
    int place = changeCount_;
    while (place > 0 && changes_[static_cast<std::size_t>((firstChange_ + place - 1) % kChangeCapacity)].at > c.at)
        --place;
    if (place == 0 && c.at <= rendered_) {
        make(c);  // due now, and nothing queued before it
        return;
    }
    if (changeCount_ == kChangeCapacity) {
        // Full: everything now, in order, then this one.
        for (; changeCount_ > 0; --changeCount_, firstChange_ = (firstChange_ + 1) % kChangeCapacity)
            make(changes_[static_cast<std::size_t>(firstChange_)]);
        make(c);
        return;
    }
    for (int i = changeCount_; i > place; --i)
        changes_[static_cast<std::size_t>((firstChange_ + i) % kChangeCapacity)] =
            changes_[static_cast<std::size_t>((firstChange_ + i - 1) % kChangeCapacity)];
    changes_[static_cast<std::size_t>((firstChange_ + place) % kChangeCapacity)] = c;
    ++changeCount_;
}

void Instrument::make(const Change& c) {
    switch (c.kind) {
    case Change::Kind::Strike: synth_->noteOnOscillator(c.voice, c.value); break;
    case Change::Kind::Release: synth_->noteOff(); break;
    case Change::Kind::Bend:
        synth_->oscillator(0)->setBend(c.value);
        synth_->oscillator(1)->setBend(c.value);
        break;
    }
}

void Instrument::noteOnOscillator(int voice, int note) {
    if (mirror_ != nullptr) mirror_->noteOnOscillator(voice, note);
    SynthLock::Guard locked(synthLock_);
    changeCount_ = 0;
    synth_->noteOnOscillator(voice, note);
    struckAt_ = rendered_;
}

void Instrument::noteOn(int note) {
    if (mirror_ != nullptr) mirror_->noteOn(note);
    SynthLock::Guard locked(synthLock_);
    changeCount_ = 0;
    synth_->noteOn(note);
    struckAt_ = rendered_;
}

void Instrument::noteOff() {
    if (mirror_ != nullptr) mirror_->noteOff();
    SynthLock::Guard locked(synthLock_);
    changeCount_ = 0;
    synth_->noteOff();
}

void Instrument::releaseVoices() {
    if (mirror_ != nullptr) mirror_->releaseVoices();
    SynthLock::Guard locked(synthLock_);
    if (releaseQueued()) return;
    Change c;
    c.kind = Change::Kind::Release;
    c.at = targetSample();
    change(c);
}

void Instrument::releaseStruckVoices() {
    if (mirror_ != nullptr) mirror_->releaseStruckVoices();
    SynthLock::Guard locked(synthLock_);
    if (releaseQueued()) return;
    Change c;
    c.kind = Change::Kind::Release;
    c.at = targetSample();
    const std::int64_t earliest = struckAt_ + synth_->controlPeriod();
    if (struckAt_ >= 0 && earliest > c.at) {
        // The first control step that begins at or after earliest.
        c.at = stepAtOrAfter(earliest);
        c.putOff = true;
    }
    change(c);
}

bool Instrument::gateOpen(int voice) const {
    SynthLock::Guard locked(synthLock_);
    return synth_->gateOpen(voice);
}

void Instrument::startVoices(const Notes& notes, Notes& started) {
    if (mirror_ != nullptr) mirror_->startVoices(notes);
    // One lock for both, so that the audio never renders one voice started
    // and the other not.
    SynthLock::Guard locked(synthLock_);
    bool strike[kCount];
    bool any = false;
    for (int v = 0; v < kCount; ++v) {
        const auto i = static_cast<std::size_t>(v);
        strike[v] = !gateAfterChanges(v) || notes[i] != started[i];
        any = any || strike[v];
    }
    if (!any) return;
    // A strike before a put-off release is made keeps the voices sounding.
    Change c;
    c.kind = Change::Kind::Strike;
    c.at = targetSample();
    dropPutOffReleasesFrom(c.at);
    for (int v = 0; v < kCount; ++v) {
        if (!strike[v]) continue;
        const auto i = static_cast<std::size_t>(v);
        c.voice = v;
        c.value = notes[i];
        change(c);
        started[i] = notes[i];
    }
    struckAt_ = c.at;
}

void Instrument::setPitchBend(int offset) {
    if (mirror_ != nullptr) mirror_->setPitchBend(offset);
    SynthLock::Guard locked(synthLock_);
    Change c;
    c.kind = Change::Kind::Bend;
    c.value = offset;
    c.at = targetSample();
    change(c);
}

int Instrument::pitchBend() const {
    SynthLock::Guard locked(synthLock_);
    for (int i = changeCount_ - 1; i >= 0; --i) {
        const Change& c = changes_[static_cast<std::size_t>((firstChange_ + i) % kChangeCapacity)];
        if (c.kind == Change::Kind::Bend) return c.value;
    }
    return synth_->oscillator(0)->bend();
}

void Instrument::setDefaults() {
    if (mirror_ != nullptr) mirror_->setDefaults();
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
        if (mirror_ != nullptr) {
            if (usable) mirror_->programApplied(image);
            else mirror_->setDefaults();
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
        if (mirror_ != nullptr) mirror_->programApplied(image);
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
