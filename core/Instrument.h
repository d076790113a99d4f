// The instrument without its face: the Synth, the lock that keeps the main
// thread's calls from overlapping render, the sixteen program slots and the
// note player's values that programs carry. Every front end talks to it: the
// panel (which creates and owns one, and follows it as its view), the note
// player (through player::Voices), MIDI, the audio callback, the renderers
// (which make sound from one with no panel at all).
//
// Parameters are set by position, as the panel's knobs and buttons hold them
// (params/ParameterTable.h): a knob's 0 .. 127 or -64 .. 63, a choice's
// index. The instrument remembers each knob's position and tells its view of
// every change.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Synth.h"
#include "core/InstrumentMirror.h"
#include "core/Sample.h"
#include "core/SynthLock.h"
#include "params/ParameterTable.h"
#include "player/Voices.h"
#include "programs/NotePlayerSettings.h"

namespace programs {
class ProgramImage;
}

namespace core {

using programs::NotePlayerSettings;

// How selecting a slot went.
enum class SlotLoad {
    Loaded,      // its file was read and applied
    Empty,       // it has no file: the synth has its defaults, a normal state
    Refused,     // its file is there but damaged or unreadable: the defaults
    OutOfRange,  // no such slot: nothing changed
};

// Whoever shows the instrument: told of each change after it is made, on the
// thread that made it (the main thread), never while the lock is held.
class InstrumentView {
public:
    virtual ~InstrumentView() = default;

    // A parameter was set by position (a knob turned, a controller, a host).
    virtual void parameterChanged(params::ParamId id) = 0;
    // The synth's state was replaced as a whole (a program file, the
    // defaults, an engine value set directly): every parameter may differ.
    virtual void stateReplaced() = 0;
    // selectProgram ran: slot is the current slot, result what happened.
    virtual void programSelected(int slot, SlotLoad result) = 0;
};

class Instrument : public player::Voices {
public:
    static constexpr int kControlPeriod = 64;     // samples per modulation step
    static constexpr int kDelayCapacity = 44100;  // samples
    static constexpr int kProgramCount = 16;

    // notePlayer: the values programs load and save; with null the
    // instrument keeps a set of its own. programDirectory: where the slot
    // files live; null or empty is the working directory. Nothing is loaded
    // yet: the synth has its defaults and slot 0 is current.
    explicit Instrument(NotePlayerSettings* notePlayer = nullptr, const char* programDirectory = nullptr);
    ~Instrument() override;
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    // The view told of changes; null for none. Not owned.
    void setView(InstrumentView* view) { view_ = view; }
    // The mirror told of every call that changes the synth; null for none.
    // Not owned. The queued timing (markBuffer, setEventTime) is not
    // mirrored: the other instrument keeps its own.
    void setMirror(InstrumentMirror* mirror) { mirror_ = mirror; }

    // From now on every call the instrument makes into the synth runs
    // between lock() and unlock(), never nested. Both null (the default) or
    // both set; one without the other is taken as none. Do not call the
    // instrument while holding the lock yourself.
    void setSynthLock(SynthLockFunction lock, SynthLockFunction unlock);

    // The engine, for the audio callback (which renders it with the lock
    // held by the audio system) and the tests. Calls from the main thread go
    // through the operations below, which take the lock.
    engine::Synth& synth() const { return *synth_; }
    // count samples of sound, as engine::Synth::render; no lock taken (the
    // audio system holds it around its callback). The queued voice changes
    // (a release releaseStruckVoices put off, the changes of timed events)
    // are made here, each at its control step's first sample, so the render
    // splits only where a control step begins.
    void render(Sample* buffer, int count);
    // Samples rendered through render since construction.
    std::int64_t renderedSamples() const { return rendered_; }

    // Live timing. A live event (a MIDI message) waits in the main thread's
    // queue for up to a pass, and the audio renders a whole buffer at a
    // time, so a voice change made at once would land at the next buffer's
    // start: anywhere from nothing to a buffer after the event. Instead the
    // voice changes of an event that carries its arrival time (strikes,
    // releases, bends) are queued and made by render at the first control
    // step at or after the arrival plus one buffer: every event then sounds
    // the same time after it arrived, within one control step.
    //
    // Times are nanoseconds of the monotonic clock (platform/MonotonicClock.h).
    static constexpr std::int64_t kNoTime = INT64_MIN;
    static constexpr int kSampleRate = 44100;
    // The audio thread, at the start of every callback, with the lock held
    // as for render: the time now and the samples the callback asks for.
    // Without a call there is no timeline, and every change is made at once.
    void markBuffer(std::int64_t now, int count);
    // The main thread: the voice changes from now on belong to an event
    // that arrived at arrival, or with kNoTime (the default) to none, and
    // are made at once, as the console's buttons and scores make them.
    void setEventTime(std::int64_t arrival) { eventTime_ = arrival; }
    // Voice changes queued for render and not yet made.
    int queuedChanges() const;

    // A knob to a position, or a choice to its index; then the view is
    // told. A knob's position is taken as it is, so the arithmetic decides
    // what one outside its range gives (params::clampedPosition keeps it
    // in); a choice's index outside its range changes nothing.
    void set(params::ParamId id, int position);
    // A knob's position: the last one set, or after a program, the defaults
    // or an engine value, the one the engine's value shows as. A choice's
    // index from the synth, or -1 when the synth has a setting the choice
    // does not offer (a waveform no button selects); the filter slope is the
    // second-filter switch as the synth holds it: 0 off, any other number on
    // (a damaged state can hold any).
    int get(params::ParamId id) const;
    // The engine value a knob shows (for the delay time, the line's length
    // as a share of its capacity); a choice gives 0.
    Sample value(params::ParamId id) const;
    // A knob parameter's engine value set directly, as the engine's setter
    // takes it, not through a position (the delay time has none: ignored).
    void setValue(params::ParamId id, Sample value);

    // Notes, as engine::Synth has them.
    void noteOnOscillator(int voice, int note);
    void noteOn(int note);
    void noteOff();
    bool gateOpen(int voice) const;
    // player::Voices
    void startVoices(const Notes& notes, Notes& started) override;
    // A release already put off (releaseStruckVoices) stands: the player
    // releases again on every pass without a note, and must not cut it.
    void releaseVoices() override;
    // A release that never cuts a strike short: voices struck less than one
    // control step (of render) ago are released at the first control step
    // that begins at least one step after their strike, so that a note from
    // outside whose end comes before the audio has rendered it (a MIDI note
    // shorter than the audio buffer, a zero-length note in a file) still
    // opens the voices and starts their envelopes. A strike before then
    // keeps them sounding.
    void releaseStruckVoices() override;
    // The sample at which a queued release happens, or -1 for none.
    std::int64_t pendingReleaseAt() const;

    // Both oscillators bent by offset 1/128 semitones (the interval between
    // them kept): never stored, so no program saves it and no octave LED
    // shows it. 0 is no bend.
    void setPitchBend(int offset);
    int pitchBend() const;

    // The synth's defaults, as an empty slot gives them.
    void setDefaults();

    // Makes slot n current and loads its file, or the defaults when it has
    // none or refuses it; a slot outside 0..15 changes nothing. The file is
    // read and checked before the lock is taken, so a slow medium never
    // holds up the audio. The view hears programSelected either way.
    SlotLoad selectProgram(int n);
    // Writes the current slot's file; 0, or 1 when it could not be written
    // (errno says why).
    int saveCurrentProgram();
    int program() const { return program_; }
    // "PRG%02d.QRB" in the program directory.
    std::string programPath(int n) const;
    const std::string& programDirectory() const { return programDirectory_; }

    // The program operations of the synth, which reads and writes its files
    // here rather than in the engine: any program file read, checked and
    // applied: 0, or 1 when it cannot be
    // read or is damaged, and then the synth and the note-player values
    // stay as they were. The view hears stateReplaced either way.
    int loadProgram(const char* path);
    // The synth's program written in place of the file: 0, or 1 with the
    // system's reason in *why when it is not null.
    int saveProgram(const char* path, int* why = nullptr) const;

    NotePlayerSettings& notePlayer() const { return *notePlayer_; }

    // Makes slot n current with a program someone else has read and
    // checked (image), or the defaults when image is null, as selectProgram
    // does with the slot's file; it reads no file and allocates nothing, so
    // a front end that reads its programs on another thread (a plugin's
    // worker) may call it from its audio thread. A slot outside 0..15
    // changes nothing. The view hears programSelected either way.
    SlotLoad takeProgram(int n, const programs::ProgramImage* image);

private:
    void refreshPositions();
    void replaced();

    std::unique_ptr<engine::Synth> synth_;
    NotePlayerSettings ownNotePlayer_;  // used when none is handed over
    NotePlayerSettings* notePlayer_;    // not owned unless ownNotePlayer_
    std::string programDirectory_;      // empty: the working directory
    int program_ = 0;
    SynthLock synthLock_;
    InstrumentView* view_ = nullptr;
    InstrumentMirror* mirror_ = nullptr;
    std::array<int, params::kParamCount> position_{};  // the knobs'; unused for choices
    // One voice change waiting for its sample.
    struct Change {
        enum class Kind : std::uint8_t { Strike, Release, Bend };
        std::int64_t at = 0;  // the sample it is made at, a control step's first
        Kind kind = Kind::Strike;
        bool putOff = false;  // a release held back so that its note sounds
        int voice = 0;        // Strike
        int value = 0;        // Strike: the note; Bend: the offset
    };
    // Enough for a busy keyboard's buffer of events; a change that finds it
    // full makes everything queued at once (late, but in order).
    static constexpr int kChangeCapacity = 64;

    // All of these run under the lock.
    std::int64_t targetSample() const;
    std::int64_t stepAtOrAfter(std::int64_t sample) const;
    bool gateAfterChanges(int voice) const;
    bool releaseQueued() const;
    void dropPutOffReleasesFrom(std::int64_t sample);
    void change(const Change& c);
    void make(const Change& c);

    // Counted on the audio thread (render), read under the lock.
    std::int64_t rendered_ = 0;
    std::int64_t struckAt_ = -1;  // the sample of the voices' last strike, made or queued
    // The queue, a ring in sample order; under the lock.
    std::array<Change, kChangeCapacity> changes_{};
    int firstChange_ = 0, changeCount_ = 0;
    // The last callback's mark; under the lock.
    std::int64_t markTime_ = 0, markRendered_ = 0;
    int markCount_ = 0;  // 0: no callback yet
    std::int64_t eventTime_ = kNoTime;  // main thread only
};

}  // namespace core
