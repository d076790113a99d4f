// A score for the offline renderer: one command a line, checked as a whole
// before any of it runs, so that a bad line has no side effects.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "engine/Synth.h"

enum ScoreOp : int {
    OpRender,    // render N samples
    OpBlock,     // block B: samples per render call from now on
    OpNote,      // note I N: noteOnOscillator(I, N)
    OpNoteOn,    // noteon N
    OpOff,       // noteOff
    OpParam,     // param NAME V: setParam
    OpKnob,      // knob ID V: turn a panel knob to V as a user would
    OpPress,     // press ID: click a panel button
    OpProgram,   // program N: selectProgram
    OpSave,      // saveCurrentProgram
    OpLoad,      // load PATH: the synth's loadProgram, then refreshFromSynth
    OpSaveFile,  // savefile PATH: the synth's saveProgram
    OpDefaults,  // setDefaults, then refreshFromSynth
};

inline constexpr int kMaxBlockSize = 512;  // the audio callback's buffer

struct ScoreCommand {
    ScoreOp op;
    int line;                   // 1-based line in the score
    std::int64_t count = 0;     // render: samples
    int a = 0;                  // block size, oscillator index, note, knob or button id, program
    int b = 0;                  // note I N: the note; knob ID V: the position
    SynthParam param = Volume;  // param
    float value = 0.0f;         // param: the value as strtof reads it
    std::string path;           // load, savefile
};

struct Score {
    std::vector<ScoreCommand> commands;
    std::int64_t totalSamples = 0;  // sum of every render
};

struct ScoreError {
    int line = 0;
    std::string message;
};

// Reads and checks the whole score. A render total above maxTotalSamples is
// an error too (a WAV file cannot hold more than 2^31 samples or so). False,
// with the first bad line and what is wrong with it, when any line is bad.
bool parseScore(std::istream& in, std::int64_t maxTotalSamples, Score* score, ScoreError* error);

// The SynthParam of an enumerator name such as "Cutoff"; false when none.
bool synthParamByName(const std::string& name, SynthParam* param);
