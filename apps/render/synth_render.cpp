// The offline renderer: runs a score of knob turns, button presses, notes and
// program operations on the real panel and synth, without SDL, and writes
// what the audio callback would have sent to the device.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "apps/render/AudioFileWriter.h"
#include "apps/render/MidiFileReading.h"
#include "apps/render/Score.h"
#include "apps/render/ScoreRunner.h"
#include "engine/FlushDenormals.h"
#include "gui/art/PngExport.h"
#include "gui/art/Artwork.h"
#include "panel/SynthGUI.h"
#include "platform/DecimalNumber.h"
#include "platform/FileReplacement.h"
#include "core/MidiControl.h"
#include "player/NotePlayer.h"
#include "programs/NotePlayerSettings.h"

using gui::art::kPanelHeight;
using gui::art::kPanelWidth;
using gui::art::PngPalette;
using gui::art::writePalettedPng;
using gui::PaletteEntry;
using panel::SynthGUI;
using player::NotePlayer;
using programs::NotePlayerSettings;
using render::AudioFileWriter;
using render::kMaxScoreBytes;
using render::parseScore;
using render::printableText;
using render::readMidiFile;
using render::Score;
using render::ScoreCommand;
using render::ScoreError;
using render::ScoreOp;
using render::ScoreRunner;

namespace render {

namespace {

constexpr int kUsageError = 2;
constexpr int kOutputError = 1;

const char* programName = "synth-render";

// What the renderer is doing, for the message when memory runs out: "reading
// the score 'x'", "rendering". Set before each step that allocates, so that
// the message needs no memory of its own.
std::string doing = "starting";

// The help text; 0, or the errno of a write that failed (the text is larger
// than stdio's buffer, so a full output can fail here before the close).
int printUsage(std::FILE* to) {
    errno = 0;
    const int written = std::fprintf(to,
                 "usage: %s [--dir DIR] [--raw] [--progress] [--snapshot PNG] -o OUT SCORE\n"
                 "       %s [OPTIONS] --midi FILE.mid [--midi-channel N] [--tail SECONDS]\n"
                 "                 [--midi-programs] [--bend-range N] -o OUT [SCORE]\n"
                 "\n"
                 "Runs SCORE (a regular file of at most 16 MiB, or - for standard input) on\n"
                 "the synth panel and writes the audio to OUT: 44,100 Hz mono signed 16-bit\n"
                 "little-endian, as a WAV file or, with --raw, the bare samples. With --midi,\n"
                 "the score (if any) runs first and sets up the sound, then the MIDI file\n"
                 "plays through the MIDI layer; OUT ends --tail seconds after its last event.\n"
                 "\n"
                 "  --dir DIR        where the program slots PRG00.QRB .. PRG15.QRB are read\n"
                 "                   and written (default: the working directory)\n"
                 "  --raw            write the bare samples, without the WAV header\n"
                 "  --progress       show progress on standard error (the default when it is\n"
                 "                   a terminal)\n"
                 "  --snapshot PNG   after the score, write the panel as the screen shows it\n"
                 "  -o OUT           the output file\n"
                 "  --midi FILE      play the Standard MIDI File (format 0 or 1) after the score\n"
                 "  --midi-channel N take channel N (1..16) only (default: every channel)\n"
                 "  --tail SECONDS   audio after the file's last event (default 2)\n"
                 "  --midi-programs  let the files' program changes select slots (default:\n"
                 "                   they are ignored)\n"
                 "  --bend-range N   pitch bend of N semitones each way (0..24; default 2)\n"
                 "  --help           this text\n"
                 "\n"
                 "Score: one command a line. A # at the start of a line or after white space\n"
                 "starts a comment; inside a word it is part of it (savefile take#2.qrb).\n"
                 "  render N         N samples\n"
                 "  block B          samples per render call from now on, 1..512 (512)\n"
                 "  note I N         note N on oscillator I (0 or 1) with its envelope\n"
                 "  noteon N         note N on both\n"
                 "  off              release both envelopes\n"
                 "  param NAME V     set a synth parameter (Volume, Cutoff, Resonance, ...) to\n"
                 "                   V, -2048..2048, the values a program file can hold\n"
                 "  knob ID V        turn the panel knob ID to V with the pointer\n"
                 "  press ID         click the panel button ID\n"
                 "  program N        select program slot N, 0..15\n"
                 "  save             save the current program slot\n"
                 "  load PATH        load a program file, then show it on the panel; a damaged\n"
                 "                   file is refused with a warning and the synth stays as it was\n"
                 "  savefile PATH    save the program to a file\n"
                 "  defaults         the synth defaults, shown on the panel\n"
                 "  player NAME V    set a note-player value that programs carry: arpMode\n"
                 "                   0..7, arpStepMs 0..999, arpRange 1..5, voiceOctave[0] and\n"
                 "                   voiceOctave[1] 0..7, voiceNote[0] and voiceNote[1] 0..11\n"
                 "  midi PATH        play a MIDI file from here, as --midi does, without tail;\n"
                 "                   the score goes on after the file's last event\n"
                 "\n"
                 "A MIDI file plays through the note player: it runs one input pass per\n"
                 "millisecond of audio (pass k at sample k x 44100 / 1000, rounded down),\n"
                 "each event takes effect at its own sample, so the arpeggiator plays too.\n"
                 "A damaged file stops the renderer before anything is written, with\n"
                 "FILE: offset N: what is wrong.\n"
                 "\n"
                 "The whole score is checked before anything runs: a bad line runs nothing and\n"
                 "writes nothing. A save or savefile that cannot write its file, or a load\n"
                 "whose file is missing, unreadable or not a regular file, stops the run there:\n"
                 "OUT is not written (a file there before stays), files saved before stay.\n"
                 "\n"
                 "Exit status: 0 done; 1 a file not written or read (OUT, the snapshot, a\n"
                 "program file of save, savefile or load, or standard output); 2 bad usage or\n"
                 "a bad score or MIDI file, nothing written.\n"
                 "\n"
                 "%s",
                 programName, programName, core::midiControllerHelp());
    return written < 0 ? errno : 0;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::fprintf(stderr, "Try '%s --help'.\n", programName);
    return kUsageError;
}

// Closes standard output after the help text: 0, or 1 with a message when
// it could not be written (a full disk, > /dev/full).
// writeError: the errno of a write that already failed, or 0.
int closeStandardOutput(int writeError) {
    const bool failedBefore = std::ferror(stdout) != 0;
    errno = 0;
    const bool closeFailed = std::fclose(stdout) != 0;
    if (!failedBefore && !closeFailed) return 0;
    const int why = closeFailed && errno != 0 ? errno : writeError;
    std::fprintf(stderr, "%s: cannot write standard output%s%s\n", programName, why != 0 ? ": " : "",
                 why != 0 ? std::strerror(why) : "");
    return kOutputError;
}

// A command-line argument or a path, quoted, as messages show it.
std::string quoted(const std::string& text) { return "'" + printableText(text) + "'"; }

// What a file that is not a regular file is, for a message.
const char* fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISREG(mode)) return "a regular file";
    return "a special file";
}

enum class ScoreRead { Read, NotOpened, Refused };

// Reads the score: the regular file path, or standard input for "-". A
// directory, FIFO or device named as the score is refused without waiting
// on it (standard input may be anything), and so is a score larger than
// kMaxScoreBytes: an endless source is not read to the end of memory.
ScoreRead readScore(const std::string& path, std::string* text, std::string* error) {
    const bool fromStdin = path == "-";
    int fd = STDIN_FILENO;
    if (!fromStdin) {
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            *error = "cannot read the score " + quoted(path) + ": " + std::strerror(errno);
            return ScoreRead::NotOpened;
        }
        struct stat info;
        std::string problem;
        if (::fstat(fd, &info) != 0)
            problem = std::strerror(errno);
        else if (!S_ISREG(info.st_mode))
            problem = std::string("it is ") + fileKind(info.st_mode) + ", not a regular file (- reads standard input)";
        if (!problem.empty()) {
            *error = "cannot read the score " + quoted(path) + ": " + problem;
            ::close(fd);
            return ScoreRead::NotOpened;
        }
    }
    const std::string name = fromStdin ? "standard input" : quoted(path);
    text->clear();
    char chunk[65536];
    ScoreRead result = ScoreRead::Read;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "cannot read the score from " + name + ": " + std::strerror(errno);
            result = ScoreRead::Refused;
            break;
        }
        if (n == 0) break;
        if (static_cast<std::size_t>(n) > kMaxScoreBytes - text->size()) {
            *error = "the score in " + name + " is larger than " + std::to_string(kMaxScoreBytes >> 20) +
                     " MiB; not read further";
            result = ScoreRead::Refused;
            break;
        }
        text->append(chunk, static_cast<std::size_t>(n));
    }
    if (!fromStdin) ::close(fd);
    return result;
}

struct Options {
    std::string directory;  // empty: the working directory
    bool raw = false;
    bool progress = false;
    std::string snapshot;
    std::string output;
    std::string score;
    std::string midi;  // empty: no --midi
    int midiChannel = core::MidiControl::kAllChannels;
    double tailSeconds = 2.0;
    bool midiPrograms = false;
    int bendRange = core::MidiControl::kDefaultBendRange;
};

constexpr double kMaxTailSeconds = 3600.0;

// An option's number into *number, within low .. high; empty, or what is
// wrong with it. what says what the option takes, for a value that is no
// number at all.
std::string optionInteger(const std::string& option, const std::string& text, int low, int high, const char* what,
                          int* number) {
    const platform::NumberReading r = platform::readDecimalInteger(text, low, high, number);
    if (r == platform::NumberReading::Read) return "";
    std::string problem = option + ": " + platform::numberProblem(r, quoted(text), low, high);
    if (r == platform::NumberReading::NotANumber)
        problem += std::string(" (") + what + ", " + std::to_string(low) + ".." + std::to_string(high) + ")";
    return problem;
}

bool writeSnapshot(SynthGUI& panel, const std::string& path, std::string* error) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPanelWidth) * kPanelHeight);
    panel.markDirty();
    panel.draw(pixels.data());
    // Entries the panel does not fill (132..237) stay black.
    PaletteEntry entries[256] = {};
    panel.fillPalette(entries);
    PngPalette palette{};
    for (int i = 0; i < 256; ++i) palette[i] = {entries[i].r, entries[i].g, entries[i].b};
    return writePalettedPng(path, pixels.data(), kPanelWidth, kPanelHeight, palette, error);
}

}  // namespace

}  // namespace render

using render::closeStandardOutput;
using render::kMaxTailSeconds;
using render::kOutputError;
using render::kUsageError;
using render::Options;
using render::optionInteger;
using render::printUsage;
using render::doing;
using render::fileKind;
using render::programName;
using render::quoted;
using render::readScore;
using render::ScoreRead;
using render::usageError;
using render::writeSnapshot;

// The renderer's whole work; main adds what an allocation failure ends in.
int renderMain(int argc, char** argv) {

    Options options;
    options.progress = isatty(STDERR_FILENO) != 0;
    bool haveOutput = false;
    bool haveScore = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        if (!optionsEnded && arg == "--help") {
            return closeStandardOutput(printUsage(stdout));
        } else if (!optionsEnded && arg == "--dir") {
            if (!value(&options.directory)) return usageError("--dir needs a directory");
        } else if (!optionsEnded && arg == "--raw") {
            options.raw = true;
        } else if (!optionsEnded && arg == "--progress") {
            options.progress = true;
        } else if (!optionsEnded && arg == "--snapshot") {
            if (!value(&options.snapshot)) return usageError("--snapshot needs a file name");
        } else if (!optionsEnded && arg == "--midi") {
            if (!value(&options.midi) || options.midi.empty()) return usageError("--midi needs a MIDI file");
        } else if (!optionsEnded && arg == "--midi-channel") {
            std::string text;
            if (!value(&text)) return usageError("--midi-channel needs a channel, 1..16");
            const std::string problem = optionInteger(arg, text, 1, 16, "a channel", &options.midiChannel);
            if (!problem.empty()) return usageError(problem);
        } else if (!optionsEnded && arg == "--tail") {
            std::string text;
            if (!value(&text))
                return usageError("--tail needs seconds, 0.." + std::to_string(static_cast<int>(kMaxTailSeconds)));
            const platform::NumberReading r =
                platform::readDecimalNumber(text, 0.0, kMaxTailSeconds, &options.tailSeconds);
            if (r != platform::NumberReading::Read)
                return usageError("--tail: " +
                                  platform::decimalNumberProblem(r, quoted(text), 0.0, kMaxTailSeconds,
                                                                 "a decimal number of seconds"));
        } else if (!optionsEnded && arg == "--midi-programs") {
            options.midiPrograms = true;
        } else if (!optionsEnded && arg == "--bend-range") {
            std::string text;
            if (!value(&text)) return usageError("--bend-range needs semitones, 0..24");
            const std::string problem =
                optionInteger(arg, text, 0, core::MidiControl::kMaxBendRange, "semitones", &options.bendRange);
            if (!problem.empty()) return usageError(problem);
        } else if (!optionsEnded && arg == "-o") {
            if (!value(&options.output)) return usageError("-o needs a file name");
            haveOutput = true;
        } else if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + quoted(arg));
        } else {
            if (haveScore)
                return usageError("more than one score (" + quoted(options.score) + " and " + quoted(arg) + ")");
            options.score = arg;
            haveScore = true;
        }
    }
    if (!haveScore && options.midi.empty()) return usageError("no score given");
    if (!haveOutput || options.output.empty()) return usageError("no output file given (-o OUT)");
    if (!options.directory.empty()) {
        // The system's reason when there is one: a link loop, a name too
        // long, no permission say so rather than "not a directory".
        struct stat info;
        if (stat(options.directory.c_str(), &info) != 0)
            return usageError("--dir: " + quoted(options.directory) + ": " + std::strerror(errno));
        if (!S_ISDIR(info.st_mode))
            return usageError("--dir: " + quoted(options.directory) + " is " + fileKind(info.st_mode) +
                              ", not a directory");
    }

    // The whole score is checked before anything runs or is written.
    const bool fromStdin = options.score == "-";
    const std::string scoreName = fromStdin ? "<stdin>" : options.score;
    std::string text;
    std::string error;
    Score score;
    const std::int64_t limit = options.raw ? INT64_MAX : AudioFileWriter::kMaxWavSamples;
    if (haveScore) {
        doing = fromStdin ? "reading the score from standard input" : "reading the score " + quoted(options.score);
        switch (readScore(options.score, &text, &error)) {
        case ScoreRead::Read: break;
        case ScoreRead::NotOpened: return usageError(error);
        case ScoreRead::Refused: std::fprintf(stderr, "%s: %s\n", programName, error.c_str()); return kUsageError;
        }
        ScoreError problem;
        if (!parseScore(text, limit, &score, &problem)) {
            std::fprintf(stderr, "%s:%s: %s\n", printableText(scoreName).c_str(),
                         std::to_string(problem.line).c_str(), problem.message.c_str());
            return kUsageError;
        }
        text = std::string();
    }

    // Every MIDI file is read and checked before anything is written, and
    // its length counts in the output's.
    const auto addSamples = [&](std::int64_t samples) {
        if (samples > limit - score.totalSamples) return false;
        score.totalSamples += samples;
        return true;
    };
    const std::string tooLong = "the output would be longer than a WAV file holds";
    // Each file read and parsed once, however many lines name it: the
    // lines share it.
    std::map<std::string, std::shared_ptr<const midi::MidiFile>> readFiles;
    for (ScoreCommand& c : score.commands) {
        if (c.op != ScoreOp::Midi) continue;
        std::shared_ptr<const midi::MidiFile>& known = readFiles[c.path];
        if (known == nullptr) {
            doing = "reading the MIDI file " + quoted(c.path);
            auto file = std::make_shared<midi::MidiFile>();
            if (!readMidiFile(c.path, file.get(), &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return kUsageError;
            }
            known = std::move(file);
        }
        if (!addSamples(known->endSample())) return usageError(tooLong);
        c.midiFile = known;
    }
    midi::MidiFile midiFile;
    const std::int64_t tailSamples = std::llround(options.tailSeconds * AudioFileWriter::kSampleRate);
    if (!options.midi.empty()) {
        doing = "reading the MIDI file " + quoted(options.midi);
        if (!readMidiFile(options.midi, &midiFile, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kUsageError;
        }
        if (!addSamples(midiFile.endSample()) || !addSamples(tailSamples)) return usageError(tooLong);
    }

    doing = "rendering " + quoted(options.output);
    AudioFileWriter output;
    if (!output.open(options.output, options.raw, score.totalSamples, &error)) {
        std::fprintf(stderr, "%s: %s\n", programName, printableText(error).c_str());
        return kOutputError;
    }

    engine::flushDenormalsOnThisThread();

    // As at start-up: the panel selects slot 0, then the shell sets its
    // voices back to octave 2, note 0, keeping the loaded arpeggiator values.
    // Only a score that turns knobs or presses buttons, or a snapshot, needs
    // the panel; the sound is the instrument's either way.
    NotePlayerSettings player;
    const char* directory = options.directory.empty() ? nullptr : options.directory.c_str();
    std::unique_ptr<SynthGUI> panel;
    std::unique_ptr<core::Instrument> ownInstrument;
    if (ScoreRunner::needsPanel(score) || !options.snapshot.empty()) {
        panel = std::make_unique<SynthGUI>(kPanelWidth, kPanelHeight, &player, directory);
    } else {
        ownInstrument = std::make_unique<core::Instrument>(&player, directory);
        ownInstrument->selectProgram(0);
    }
    core::Instrument& instrument = panel ? panel->instrument() : *ownInstrument;
    NotePlayer::setVoicesToStart(player);

    ScoreRunner runner(instrument, panel.get(), output, scoreName, options.midiChannel);
    runner.setProgress(options.progress);
    runner.setMidiPrograms(options.midiPrograms);
    runner.setBendRange(options.bendRange);
    switch (runner.run(score, options.midi.empty() ? nullptr : &midiFile, tailSamples)) {
    case ScoreRunner::Done: break;
    case ScoreRunner::OutputFailed:
        // Said at the first write that failed, with the system's reason, as
        // at the final flush.
        std::fprintf(stderr, "%s: %s\n", programName, printableText(output.failure()).c_str());
        return kOutputError;
    case ScoreRunner::CommandFailed:
        std::fprintf(stderr, "%s; stopped there, %s not written\n", runner.failure().c_str(),
                     printableText(options.output).c_str());
        return kOutputError;
    }
    doing = "writing the snapshot " + quoted(options.snapshot);
    if (panel && !options.snapshot.empty() && !writeSnapshot(*panel, options.snapshot, &error)) {
        std::fprintf(stderr, "%s: cannot write the snapshot %s: %s\n", programName,
                     printableText(options.snapshot).c_str(), printableText(error).c_str());
        return kOutputError;
    }
    doing = "writing " + quoted(options.output);
    if (!output.commit(&error)) {
        std::fprintf(stderr, "%s: %s\n", programName, printableText(error).c_str());
        return kOutputError;
    }
    return 0;
}

int main(int argc, char** argv) {
    // Ctrl-C or a kill during a render removes the unfinished output (it can
    // be hundreds of MB) and the program slots being saved, then ends the
    // process by that signal.
    platform::removeTemporariesOnSignals();
    platform::ignoreFileSizeSignal();
    if (argc > 0 && argv[0] != nullptr) {
        const char* slash = std::strrchr(argv[0], '/');
        programName = slash ? slash + 1 : argv[0];
    }
    try {
        return renderMain(argc, argv);
    } catch (const std::bad_alloc&) {
        // Everything made on the way has been unwound: the unfinished output
        // is removed with its writer.
        std::fprintf(stderr, "%s: out of memory while %s\n", programName, doing.c_str());
        return 1;
    }
}
