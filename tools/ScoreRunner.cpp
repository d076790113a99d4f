/*
 * Plays a checked score command by command. Most commands are a single call on the panel or its
 * synth, while render produces audio block by block, converts it to 16-bit samples and gathers
 * them for the output. The block size carries over from one command to the next, and the counts of
 * rendered and total samples feed the progress line. A failed write of audio ends the run; a
 * program file that cannot be loaded or saved only causes a warning.
 */
#include "tools/ScoreRunner.h"

#include <climits>
#include <cstdio>

#include <unistd.h>

#include "engine/Pcm16.h"

ScoreRunner::ScoreRunner(SynthGUI& panel, AudioFileWriter& output, std::string scoreName)
    : panel_(panel), output_(output), scoreName_(printableText(scoreName)) {}

void ScoreRunner::turnKnob(SynthGUI& panel, int id, int position) {
    GUIWidget* knob = panel.widgetById(id);
    // The pointer has to be over the knob first, since the nudge names no widget and acts where
    // the pointer is.
    panel.pointerMove(knob->x() + 8, knob->y() + 8);
    // The difference of two ints may leave int; the knob clamps anyway.
    long long delta = static_cast<long long>(position) - knob->value();
    if (delta > INT_MAX) delta = INT_MAX;
    if (delta < INT_MIN) delta = INT_MIN;
    panel.nudgeAtPointer(static_cast<int>(delta));
}

void ScoreRunner::pressButton(SynthGUI& panel, int id) {
    GUIWidget* button = panel.widgetById(id);
    panel.pointerMove(button->x() + 8, button->y() + 4);
    panel.pointerDown();
    panel.pointerUp();
}

bool ScoreRunner::run(const Score& score) {
    total_ = score.totalSamples;
    rendered_ = 0;
    lastProgress_ = std::chrono::steady_clock::now();
    Synth& synth = *panel_.synth();
    for (const ScoreCommand& c : score.commands) {
        switch (c.op) {
        case OpRender:
            if (!render(c.count)) return false;
            break;
        case OpBlock: blockSize_ = c.a; break;
        case OpNote: synth.noteOnOscillator(c.a, c.b); break;
        case OpNoteOn: synth.noteOn(c.a); break;
        case OpOff: synth.noteOff(); break;
        case OpParam: synth.setParam(c.param, Sample(c.value)); break;
        case OpKnob: turnKnob(panel_, c.a, c.b); break;
        case OpPress: pressButton(panel_, c.a); break;
        case OpProgram: panel_.selectProgram(c.a); break;
        case OpSave:
            if (panel_.saveCurrentProgram() != 0)
                warn(c, "cannot write the file of program " + std::to_string(panel_.program()));
            break;
        case OpLoad:
            if (synth.loadProgram(c.path.c_str(), panel_.notePlayer()) != 0)
                warn(c, "cannot load " + printableText(c.path) + " (missing or damaged); the synth is unchanged");
            // Runs after a failed load too, so the panel shows what the synth holds in either
            // case.
            panel_.refreshFromSynth();
            break;
        case OpSaveFile:
            if (synth.saveProgram(c.path.c_str(), *panel_.notePlayer()) != 0)
                warn(c, "cannot write " + printableText(c.path));
            break;
        case OpDefaults:
            synth.setDefaults();
            panel_.refreshFromSynth();
            break;
        }
    }
    if (progress_) showProgress(true);
    return true;
}

bool ScoreRunner::render(std::int64_t count) {
    static_assert(kPcmSamples >= kMaxBlockSize, "a render call's samples fit");
    Synth& synth = *panel_.synth();
    int pending = 0;
    while (count > 0) {
        // With blocks of 512, a count of 1000 becomes calls of 512 and 488.
        const int n = count < blockSize_ ? static_cast<int>(count) : blockSize_;
        // Written out before the next block would overrun pcm_. 32 blocks of 512 fill it exactly,
        // and the 33rd triggers the write.
        if (pending + n > kPcmSamples) {
            if (!output_.write(pcm_, pending)) return false;
            pending = 0;
        }
        synth.render(buffer_, n);
        pcm16FromSamples(buffer_, pcm_ + pending, n);
        pending += n;
        count -= n;
        rendered_ += n;
        // True when this block reached or passed a whole second: after 87 blocks of 512, 44544 %
        // 44100 is 444, below 512. showProgress then limits the rate further.
        if (progress_ && rendered_ % 44100 < n) showProgress(false);
    }
    return output_.write(pcm_, pending);
}

void ScoreRunner::warn(const ScoreCommand& command, const std::string& what) const {
    std::fprintf(stderr, "%s:%s: warning: %s\n", scoreName_.c_str(), std::to_string(command.line).c_str(),
                 what.c_str());
}

void ScoreRunner::showProgress(bool last) {
    // At most a few lines a second; a terminal gets one line rewritten.
    const auto now = std::chrono::steady_clock::now();
    // The last line skips the time limit, so the final state is always shown.
    if (!last && now - lastProgress_ < std::chrono::milliseconds(250)) return;
    lastProgress_ = now;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const double seconds = static_cast<double>(rendered_) / AudioFileWriter::kSampleRate;
    const double totalSeconds = static_cast<double>(total_) / AudioFileWriter::kSampleRate;
    // A score without samples counts as complete, which avoids dividing by zero.
    const double percent = total_ > 0 ? 100.0 * static_cast<double>(rendered_) / static_cast<double>(total_) : 100.0;
    std::fprintf(stderr, "%srendered %.1f s of %.1f s (%.0f%%)%s", terminal ? "\r" : "", seconds, totalSeconds,
                 percent, terminal && !last ? "" : "\n");
    std::fflush(stderr);
}
