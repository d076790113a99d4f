#include "apps/render/ScoreRunner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "engine/Pcm16.h"
#include "platform/RegularFileReading.h"

namespace render {

using fixed::Sample;
using gui::GUIWidget;
using panel::SynthGUI;

namespace {

// Whether path is a regular file that can be read; what is wrong with it
// when not. Nothing that would wait (a FIFO) is read.
bool readableProgramFile(const std::string& path, std::string* problem) {
    char byte;
    const char* why = nullptr;
    if (platform::readRegularFile(path.c_str(), &byte, 1, &why) >= 0) return true;
    *problem = why != nullptr ? why : "it cannot be read";
    return false;
}

}  // namespace

ScoreRunner::ScoreRunner(core::Instrument& instrument, SynthGUI* panel, AudioFileWriter& output,
                         std::string scoreName, int midiChannel)
    : instrument_(instrument),
      panel_(panel),
      output_(output),
      scoreName_(printableText(scoreName)),
      player_(panel, instrument, instrument.notePlayer(), platform_),
      midi_(instrument, player_, midiChannel) {}

bool ScoreRunner::needsPanel(const Score& score) {
    for (const ScoreCommand& c : score.commands)
        if (c.op == ScoreOp::Knob || c.op == ScoreOp::Press) return true;
    return false;
}

void ScoreRunner::turnKnob(SynthGUI& panel, int id, int position) {
    GUIWidget* knob = panel.widgetById(id);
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

ScoreRunner::Outcome ScoreRunner::run(const Score& score, const midi::MidiFile* thenMidi, std::int64_t tailSamples) {
    total_ = score.totalSamples;
    rendered_ = 0;
    lastProgress_ = std::chrono::steady_clock::now();
    core::Instrument& in = instrument_;
    for (const ScoreCommand& c : score.commands) {
        switch (c.op) {
        case ScoreOp::Render:
            if (!render(c.count)) {
                endProgressLine();
                return OutputFailed;
            }
            break;
        case ScoreOp::Block: blockSize_ = c.a; break;
        case ScoreOp::Note: in.noteOnOscillator(c.a, c.b); break;
        case ScoreOp::NoteOn: in.noteOn(c.a); break;
        case ScoreOp::Off: in.noteOff(); break;
        case ScoreOp::Param: in.setValue(c.param, Sample(c.value)); break;
        case ScoreOp::Knob:
            if (panel_ == nullptr) return fail(c, "knob: there is no panel to turn a knob on");
            turnKnob(*panel_, c.a, c.b);
            break;
        case ScoreOp::Press:
            if (panel_ == nullptr) return fail(c, "press: there is no panel to press a button on");
            pressButton(*panel_, c.a);
            break;
        case ScoreOp::Program:
            if (panel_ != nullptr) panel_->selectProgram(c.a);
            else in.selectProgram(c.a);
            break;
        case ScoreOp::Save:
            if ((panel_ != nullptr ? panel_->saveCurrentProgram() : in.saveCurrentProgram()) != 0) {
                const int why = errno;  // the writer leaves its reason there
                return fail(c, "cannot write the file of program " + std::to_string(in.program()) + ", " +
                                   printableText(in.programPath(in.program())) + ": " + std::strerror(why));
            }
            break;
        case ScoreOp::Load: {
            std::string problem;
            if (!readableProgramFile(c.path, &problem))
                return fail(c, "cannot load " + printableText(c.path) + ": " + problem);
            // A damaged file leaves the synth and the note player as they were.
            if (in.loadProgram(c.path.c_str()) != 0)
                warn(c, printableText(c.path) + " is damaged: the synth refuses it and is unchanged");
            break;
        }
        case ScoreOp::SaveFile: {
            int why = 0;
            if (in.saveProgram(c.path.c_str(), &why) != 0)
                return fail(c, "cannot write " + printableText(c.path) + ": " + std::strerror(why));
            break;
        }
        case ScoreOp::Defaults: in.setDefaults(); break;
        case ScoreOp::Player: playerValue(in.notePlayer(), c.a) = c.b; break;
        case ScoreOp::Midi:
            // The renderer reads every file before the score runs.
            if (c.midiFile != nullptr && !playMidi(*c.midiFile, 0)) {
                endProgressLine();
                return OutputFailed;
            }
            break;
        }
    }
    if (thenMidi != nullptr && !playMidi(*thenMidi, tailSamples)) {
        endProgressLine();
        return OutputFailed;
    }
    if (progress_) showProgress(true);
    return Done;
}

bool ScoreRunner::render(std::int64_t count, int blockSize) {
    static_assert(kPcmSamples >= kMaxBlockSize, "a render call's samples fit");
    int pending = 0;
    while (count > 0) {
        const int n = count < blockSize ? static_cast<int>(count) : blockSize;
        if (pending + n > kPcmSamples) {
            if (!output_.write(pcm_, pending)) return false;
            pending = 0;
        }
        instrument_.render(buffer_, n);
        engine::pcm16FromSamples(buffer_, pcm_ + pending, n);
        pending += n;
        count -= n;
        rendered_ += n;
        if (progress_ && rendered_ % 44100 < n) showProgress(false);
    }
    return output_.write(pcm_, pending);
}

void ScoreRunner::runPassesDue(std::int64_t upTo) {
    while (passSample(nextPass_) <= upTo) {
        platform_.setTicks(static_cast<std::uint32_t>(nextPass_));
        player_.pass();
        ++nextPass_;
    }
}

bool ScoreRunner::playMidi(const midi::MidiFile& file, std::int64_t tailSamples) {
    const std::int64_t start = rendered_;
    const std::int64_t end = start + file.endSample() + tailSamples;
    // Passes run only while a file plays; the first one is the first due
    // from here, and the arpeggiator's step time counts from it.
    nextPass_ = (rendered_ * 10 + kPassSamplesTimesTen - 1) / kPassSamplesTimesTen;
    player_.startTimers(static_cast<std::uint32_t>(nextPass_));
    const std::vector<midi::MidiFileEvent>& events = file.events();
    std::size_t next = 0;
    // Every event, and every pass, takes effect at the first control step
    // that begins at or after its sample, as the live program applies what
    // comes between two audio buffers at the next one: the engine is called
    // only from one step's beginning to another's, so envelopes and LFOs
    // step once a control step, as they do live. An event lands at most one
    // step (63 samples) late.
    const auto applyDue = [&](std::int64_t upTo) {
        while (next < events.size() && start + events[next].sample <= upTo) {
            const midi::MidiMessage& m = events[next++].message;
            if (m.kind == midi::MessageKind::ProgramChange && !midiPrograms_) continue;
            midi_.apply(m);
        }
        runPassesDue(upTo);
    };
    for (;;) {
        if (atControlStep()) applyDue(rendered_);
        if (rendered_ >= end) break;
        std::int64_t due = passSample(nextPass_);
        if (next < events.size() && start + events[next].sample < due) due = start + events[next].sample;
        std::int64_t stop = controlStepAtOrAfter(due > rendered_ ? due : rendered_);
        if (stop == rendered_) stop = controlStepAtOrAfter(rendered_ + 1);
        if (stop > end) stop = end;
        if (!render(stop - rendered_, kMaxBlockSize)) return false;
    }
    // What is due at the very end, which need not begin a step: a note-off
    // on the file's last tick still ends its note before the score goes on.
    applyDue(end);
    return true;
}

bool ScoreRunner::atControlStep() const {
    const engine::Synth& synth = instrument_.synth();
    return synth.countdown() == synth.controlPeriod();
}

std::int64_t ScoreRunner::controlStepAtOrAfter(std::int64_t sample) const {
    const engine::Synth& synth = instrument_.synth();
    const int period = synth.controlPeriod();
    const std::int64_t first = rendered_ + (synth.countdown() == period ? 0 : synth.countdown());
    if (sample <= first) return first;
    return first + (sample - first + period - 1) / period * period;
}

ScoreRunner::Outcome ScoreRunner::fail(const ScoreCommand& command, const std::string& what) {
    endProgressLine();
    failure_ = scoreName_ + ":" + std::to_string(command.line) + ": " + what;
    return CommandFailed;
}

void ScoreRunner::warn(const ScoreCommand& command, const std::string& what) {
    endProgressLine();
    std::fprintf(stderr, "%s:%s: warning: %s\n", scoreName_.c_str(), std::to_string(command.line).c_str(),
                 what.c_str());
}

void ScoreRunner::endProgressLine() {
    if (!progressLineOpen_) return;
    std::fputc('\n', stderr);
    progressLineOpen_ = false;
}

void ScoreRunner::showProgress(bool last) {
    // At most a few lines a second; a terminal gets one line rewritten.
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - lastProgress_ < std::chrono::milliseconds(250)) return;
    lastProgress_ = now;
    const bool terminal = isatty(STDERR_FILENO) != 0;
    const double seconds = static_cast<double>(rendered_) / AudioFileWriter::kSampleRate;
    const double totalSeconds = static_cast<double>(total_) / AudioFileWriter::kSampleRate;
    const double percent = total_ > 0 ? 100.0 * static_cast<double>(rendered_) / static_cast<double>(total_) : 100.0;
    progressLineOpen_ = terminal && !last;
    std::fprintf(stderr, "%srendered %.1f s of %.1f s (%.0f%%)%s", terminal ? "\r" : "", seconds, totalSeconds,
                 percent, progressLineOpen_ ? "" : "\n");
    std::fflush(stderr);
}

}  // namespace render
