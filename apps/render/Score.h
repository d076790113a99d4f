// A score for the offline renderer: one command a line, checked as a whole
// before any of it runs, so that a bad line has no side effects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "midi/MidiFile.h"
#include "params/ParameterTable.h"
#include "platform/PrintableText.h"
#include "programs/NotePlayerSettings.h"

namespace render {

using programs::NotePlayerSettings;

enum class ScoreOp : int {
    Render,    // render N samples
    Block,     // block B: samples per render call from now on
    Note,      // note I N: noteOnOscillator(I, N)
    NoteOn,    // noteon N
    Off,       // noteOff
    Param,     // param NAME V: a knob parameter's engine value
    Knob,      // knob ID V: turn a panel knob to V as a user would
    Press,     // press ID: click a panel button
    Program,   // program N: selectProgram
    Save,      // saveCurrentProgram
    Load,      // load PATH: the file read and checked, applied to the synth (applyProgram), then refreshFromSynth
    SaveFile,  // savefile PATH: the synth's program (programImageOf) written to PATH
    Defaults,  // setDefaults, then refreshFromSynth
    Player,    // player NAME V: one of the note player's values that a program carries
    Midi,      // midi PATH: a MIDI file played through the MIDI layer from where the score is
};

inline constexpr int kMaxBlockSize = 512;  // the audio callback's buffer

// The largest score read: far more than any score written by hand or by a
// script needs, and little enough to hold in memory with its commands.
inline constexpr std::size_t kMaxScoreBytes = std::size_t{16} << 20;

struct ScoreCommand {
    ScoreOp op;
    std::uint64_t line;         // 1-based line in the score
    std::int64_t count = 0;     // render: samples
    int a = 0;                  // block size, oscillator index, note, knob or button id, program,
                                // note-player value (an index for notePlayerValue)
    int b = 0;                  // note I N: the note; knob ID V: the position; player NAME V: the value
    params::ParamId param = params::ParamId::Volume;  // param
    float value = 0.0f;         // param: the value as strtof reads it
    std::string path;           // load, savefile, midi
    // midi: the file, read by the renderer once the score is checked
    // (parseScore leaves it null); its events fill count samples.
    std::shared_ptr<const midi::MidiFile> midiFile;
};

struct Score {
    std::vector<ScoreCommand> commands;
    std::int64_t totalSamples = 0;  // sum of every render, and of every midi file once read
};

struct ScoreError {
    std::uint64_t line = 0;
    std::string message;  // score text in it is shown with printableText
};

// Checks the whole score, the text of a score file. Lines end at '\n'; a
// UTF-8 byte-order mark at the start is skipped; a comment starts at a '#'
// where a word would start (at the start of the line or after white space),
// so "savefile take#2.qrb" names take#2.qrb. A render total above
// maxTotalSamples is an error too (a WAV file cannot hold more than 2^31
// samples or so). False, with the first bad line and what is wrong with it,
// when any line is bad.
bool parseScore(std::string_view text, std::int64_t maxTotalSamples, Score* score, ScoreError* error);

// The knob parameter `param NAME V` sets by its engine value: by its name
// ("cutoff", "envelope1Attack") or, for the synth's own parameters, the
// engine's spelling ("Cutoff"); false when none has it or it has no engine
// value of its own (the delay time, a length).
bool paramByName(const std::string& name, params::ParamId* param);

// The note player's values that `player NAME V` sets, in the order and
// under the names of the program file's fields (arpMode, arpStepMs,
// arpRange, voiceOctave[0], voiceOctave[1], voiceNote[0], voiceNote[1]).
inline constexpr int kPlayerValueCount = 7;
// The index of a value by its name; false when none has it.
bool playerValueByName(const std::string& name, int* index);
// The value of settings at an index from playerValueByName.
std::int32_t& playerValue(NotePlayerSettings& settings, int index);

// Score text and paths in messages: shown as platform::printableText does.
using platform::printableText;

}  // namespace render
