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
    // scoreName names the score in warnings ("SCORE:LINE: ...").
    ScoreRunner(SynthGUI& panel, AudioFileWriter& output, std::string scoreName);

    // A line on standard error now and then while rendering.
    void setProgress(bool on) { progress_ = on; }

    // Runs every command in order. False when the output could not be
    // written; a program file that cannot be read or written is only
    // warned about, as the panel itself carries on without it.
    bool run(const Score& score);

    // Turns the knob as a user would: the pointer to its centre, then a nudge
    // by the difference, which the knob clamps and reports to the panel.
    static void turnKnob(SynthGUI& panel, int id, int position);
    // Clicks the button: the pointer to its centre, pressed and released.
    static void pressButton(SynthGUI& panel, int id);

private:
    bool render(std::int64_t count);
    void warn(const ScoreCommand& command, const std::string& what) const;
    void showProgress(bool last);

    SynthGUI& panel_;
    AudioFileWriter& output_;
    std::string scoreName_;  // as messages show it
    int blockSize_ = kMaxBlockSize;
    bool progress_ = false;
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
