// Runs a checked score on the instrument core, the way the shell would drive
// it: notes, parameters and programs on the instrument, knobs and buttons
// through the panel's pointer operations when there is a panel, audio
// rendered in calls of the block size and converted as the audio callback
// converts it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "apps/render/AudioFileWriter.h"
#include "apps/render/RenderInputPlatform.h"
#include "apps/render/Score.h"
#include "fixed/Sample.h"
#include "core/Instrument.h"
#include "core/MidiControl.h"
#include "midi/MidiFile.h"
#include "panel/SynthGUI.h"
#include "player/NotePlayer.h"

namespace render {

using fixed::Sample;
using panel::SynthGUI;
using player::NotePlayer;

class ScoreRunner {
public:
    // One input pass of the note player per millisecond of audio while a
    // MIDI file plays: pass k is due at sample floor(k x 44100 / 1000) of the
    // output, and runs, after the file's events due by then, at the first
    // control step that begins at or after it.
    static constexpr std::int64_t kPassSamplesTimesTen = 441;

    // scoreName names the score in messages ("SCORE:LINE: ..."). MIDI files
    // play on midiChannel (MidiControl's channels: 0 all, 1 .. 16 one).
    // panel: the panel over the instrument, or null for none; a score that
    // turns knobs or presses buttons needs one (needsPanel).
    ScoreRunner(core::Instrument& instrument, SynthGUI* panel, AudioFileWriter& output, std::string scoreName,
                int midiChannel = core::MidiControl::kAllChannels);

    // Whether the score turns knobs or presses buttons, which only a panel can.
    static bool needsPanel(const Score& score);

    // Whether a MIDI file's program changes select slots; off, they are skipped.
    void setMidiPrograms(bool on) { midiPrograms_ = on; }
    // Where every channel's pitch bend range starts, in semitones.
    void setBendRange(int semitones) { midi_.setBendRange(semitones); }

    // A line on standard error now and then while rendering.
    void setProgress(bool on) { progress_ = on; }

    enum Outcome {
        Done,           // every command ran
        OutputFailed,   // the output could not be written
        CommandFailed,  // a command could not do its work; failure() says which and why
    };

    // Runs the commands in order, up to the first that fails. A command
    // fails when a file it names cannot be written (save, savefile) or is
    // not there to be read (load: missing, unreadable, or not a regular
    // file). A file that load finds damaged is refused by the synth, which
    // stays as it was, as the panel would; that is only warned about.
    // Then, when thenMidi is given, plays it as playMidi does with tailSamples.
    Outcome run(const Score& score, const midi::MidiFile* thenMidi = nullptr, std::int64_t tailSamples = 0);

    // Plays the file from the current state through the MIDI layer and the
    // note player until tailSamples after the file's end: each event and
    // each input pass takes effect at the first control step that begins at
    // or after its sample, and the engine is called from one step's
    // beginning to another's in calls of at most 512 samples (the audio
    // callback's), whatever the score's block size. False when the output
    // could not be written.
    bool playMidi(const midi::MidiFile& file, std::int64_t tailSamples);

    // After CommandFailed: "SCORE:LINE: what went wrong", escaped for a message.
    const std::string& failure() const { return failure_; }

    // Turns the knob as a user would: the pointer to its centre, then a nudge
    // by the difference, which the knob clamps and reports to the panel.
    static void turnKnob(SynthGUI& panel, int id, int position);
    // Clicks the button: the pointer to its centre, pressed and released.
    static void pressButton(SynthGUI& panel, int id);

private:
    // count samples in calls of at most blockSize.
    bool render(std::int64_t count, int blockSize);
    bool render(std::int64_t count) { return render(count, blockSize_); }
    // Runs every input pass due at or before sample upTo.
    void runPassesDue(std::int64_t upTo);
    // Whether the next sample begins a control step; the first sample at or
    // after sample that does.
    bool atControlStep() const;
    std::int64_t controlStepAtOrAfter(std::int64_t sample) const;
    std::int64_t passSample(std::int64_t pass) const { return pass * kPassSamplesTimesTen / 10; }
    Outcome fail(const ScoreCommand& command, const std::string& what);
    void warn(const ScoreCommand& command, const std::string& what);
    void showProgress(bool last);
    void endProgressLine();  // before a message, after an unfinished terminal progress line

    core::Instrument& instrument_;
    SynthGUI* panel_;  // null: none
    AudioFileWriter& output_;
    std::string scoreName_;  // as messages show it
    std::string failure_;
    int blockSize_ = kMaxBlockSize;
    bool progress_ = false;
    bool progressLineOpen_ = false;
    std::int64_t rendered_ = 0;
    std::int64_t total_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
    // The note player and MIDI layer that MIDI files play through; the
    // clock counts the output's milliseconds, from the first sample.
    RenderInputPlatform platform_;
    NotePlayer player_;
    core::MidiControl midi_;
    bool midiPrograms_ = false;
    std::int64_t nextPass_ = 0;  // the next input pass, counted in milliseconds of output
    Sample buffer_[kMaxBlockSize];
    // The converted samples of a render command, handed to the output when
    // full and at the command's end: written in pieces this large, they go
    // to the file without a copy through its stdio buffer.
    static constexpr int kPcmSamples = 16384;
    std::int16_t pcm_[kPcmSamples];
};

}  // namespace render
