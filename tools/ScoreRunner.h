// Runs a checked score on one panel and its synth, the way the shell would
// drive them: knobs and buttons through the panel's pointer operations, notes
// and parameters on the synth, audio rendered in calls of the block size and
// converted as the audio callback converts it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "fixed/Sample.h"
#include "panel/SynthGUI.h"
#include "tools/AudioFileWriter.h"
#include "tools/Score.h"

class ScoreRunner {
public:
    // scoreName names the score in messages ("SCORE:LINE: ...").
    ScoreRunner(SynthGUI& panel, AudioFileWriter& output, std::string scoreName);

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
    Outcome run(const Score& score);

    // After CommandFailed: "SCORE:LINE: what went wrong", escaped for a message.
    const std::string& failure() const { return failure_; }

    // Turns the knob as a user would: the pointer to its centre, then a nudge
    // by the difference, which the knob clamps and reports to the panel.
    static void turnKnob(SynthGUI& panel, int id, int position);
    // Clicks the button: the pointer to its centre, pressed and released.
    static void pressButton(SynthGUI& panel, int id);

private:
    bool render(std::int64_t count);
    Outcome fail(const ScoreCommand& command, const std::string& what);
    void warn(const ScoreCommand& command, const std::string& what);
    void showProgress(bool last);
    void endProgressLine();  // before a message, after an unfinished terminal progress line

    SynthGUI& panel_;
    AudioFileWriter& output_;
    std::string scoreName_;  // as messages show it
    std::string failure_;
    int blockSize_ = kMaxBlockSize;
    bool progress_ = false;
    bool progressLineOpen_ = false;
    std::int64_t rendered_ = 0;
    std::int64_t total_ = 0;
    std::chrono::steady_clock::time_point lastProgress_;
    Sample buffer_[kMaxBlockSize];
    // The converted samples of a render command, handed to the output when
    // full and at the command's end: written in pieces this large, they go
    // to the file without a copy through its stdio buffer.
    static constexpr int kPcmSamples = 16384;
    std::int16_t pcm_[kPcmSamples];
};
