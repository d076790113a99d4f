#include "apps/render/ScoreRunner.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Pcm16.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"

using fixed::Sample;

namespace {

// Whether path is a regular file that can be opened for reading; what is
// wrong with it when not. Opening does not wait: a FIFO is refused rather
// than read, which would wait for a writer.
bool readableProgramFile(const std::string& path, std::string* problem) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return false;
    }
    struct stat info;
    const bool statted = ::fstat(fd, &info) == 0;
    const int statError = errno;
    ::close(fd);
    if (!statted) *problem = std::strerror(statError);
    else if (S_ISDIR(info.st_mode)) *problem = "it is a directory";
    else if (!S_ISREG(info.st_mode)) *problem = "it is not a regular file";
    else return true;
    return false;
}

}  // namespace

ScoreRunner::ScoreRunner(SynthGUI& panel, AudioFileWriter& output, std::string scoreName, int midiChannel)
    : panel_(panel),
      output_(output),
      scoreName_(printableText(scoreName)),
      player_(panel, *panel.notePlayer(), platform_),
      midi_(panel, player_, midiChannel) {}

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
    engine::Synth& synth = *panel_.synth();
    for (const ScoreCommand& c : score.commands) {
        switch (c.op) {
        case OpRender:
            if (!render(c.count)) {
                endProgressLine();
                return OutputFailed;
            }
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
            if (panel_.saveCurrentProgram() != 0) {
                const int why = errno;  // the writer leaves its reason there
                char name[SynthGUI::kFileNameSize];
                SynthGUI::programFileName(name, panel_.program());
                std::string path = panel_.programDirectory();
                if (!path.empty() && path.back() != '/') path += '/';
                return fail(c, "cannot write the file of program " + std::to_string(panel_.program()) + ", " +
                                   printableText(path + name) + ": " + std::strerror(why));
            }
            break;
        case OpLoad: {
            std::string problem;
            if (!readableProgramFile(c.path, &problem))
                return fail(c, "cannot load " + printableText(c.path) + ": " + problem);
            // The file is read and checked whole before the synth takes it,
            // so a damaged one leaves the synth and the note player as they were.
            ProgramImage image;
            if (readProgramFile(c.path.c_str(), kSynthSampleFormat, &image) == 0)
                applyProgram(synth, image, panel_.notePlayer());
            else
                warn(c, printableText(c.path) + " is damaged: the synth refuses it and is unchanged");
            panel_.refreshFromSynth();
            break;
        }
        case OpSaveFile: {
            const ProgramImage image = programImageOf(synth, *panel_.notePlayer());
            int why = 0;
            if (writeProgramFile(c.path.c_str(), image.bytes(), kProgramFileSize, &why) != 0)
                return fail(c, "cannot write " + printableText(c.path) + ": " + std::strerror(why));
            break;
        }
        case OpDefaults:
            synth.setDefaults();
            panel_.refreshFromSynth();
            break;
        case OpPlayer: playerValue(*panel_.notePlayer(), c.a) = c.b; break;
        case OpMidi:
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

bool ScoreRunner::render(std::int64_t count) {
    static_assert(kPcmSamples >= kMaxBlockSize, "a render call's samples fit");
    engine::Synth& synth = *panel_.synth();
    int pending = 0;
    while (count > 0) {
        const int n = count < blockSize_ ? static_cast<int>(count) : blockSize_;
        if (pending + n > kPcmSamples) {
            if (!output_.write(pcm_, pending)) return false;
            pending = 0;
        }
        synth.render(buffer_, n);
        engine::pcm16FromSamples(buffer_, pcm_ + pending, n);
        pending += n;
        count -= n;
        rendered_ += n;
        if (progress_ && rendered_ % 44100 < n) showProgress(false);
    }
    return output_.write(pcm_, pending);
}

void ScoreRunner::runPassesDue() {
    while (passSample(nextPass_) <= rendered_) {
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
    for (;;) {
        while (next < events.size() && start + events[next].sample <= rendered_) {
            const midi::MidiMessage& m = events[next++].message;
            if (m.kind == midi::MessageKind::ProgramChange && !midiPrograms_) continue;
            midi_.apply(m);
        }
        runPassesDue();
        if (rendered_ >= end) break;
        std::int64_t until = end;
        if (next < events.size() && start + events[next].sample < until) until = start + events[next].sample;
        if (passSample(nextPass_) < until) until = passSample(nextPass_);
        if (!render(until - rendered_)) return false;
    }
    return true;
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
