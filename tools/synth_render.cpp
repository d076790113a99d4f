// The offline renderer: runs a score of knob turns, button presses, notes and
// program operations on the real panel and synth, without SDL, and writes
// what the audio callback would have sent to the device.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/FlushDenormals.h"
#include "engine/NotePlayerSettings.h"
#include "gui/PngExport.h"
#include "gui/art/Artwork.h"
#include "panel/SynthGUI.h"
#include "platform/FileReplacement.h"
#include "tools/AudioFileWriter.h"
#include "tools/Score.h"
#include "tools/ScoreRunner.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kOutputError = 1;

// Used in messages until main replaces it with the last part of argv[0], and kept when there is
// none.
const char* programName = "synth-render";

void printUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: %s [--dir DIR] [--raw] [--progress] [--snapshot PNG] -o OUT SCORE\n"
                 "\n"
                 "Runs SCORE (a file, or - for standard input) on the synth panel and writes\n"
                 "the audio to OUT: 44,100 Hz mono signed 16-bit little-endian, as a WAV file\n"
                 "or, with --raw, the bare samples.\n"
                 "\n"
                 "  --dir DIR        where the program slots PRG00.QRB .. PRG15.QRB are read\n"
                 "                   and written (default: the working directory)\n"
                 "  --raw            write the bare samples, without the WAV header\n"
                 "  --progress       show progress on standard error (the default when it is\n"
                 "                   a terminal)\n"
                 "  --snapshot PNG   after the score, write the panel as the screen shows it\n"
                 "  -o OUT           the output file\n"
                 "  --help           this text\n"
                 "\n"
                 "Score: one command a line; # starts a comment.\n"
                 "  render N         N samples\n"
                 "  block B          samples per render call from now on, 1..512 (512)\n"
                 "  note I N         note N on oscillator I (0 or 1) with its envelope\n"
                 "  noteon N         note N on both\n"
                 "  off              release both envelopes\n"
                 "  param NAME V     set a synth parameter (Volume, Cutoff, Resonance, ...)\n"
                 "  knob ID V        turn the panel knob ID to V with the pointer\n"
                 "  press ID         click the panel button ID\n"
                 "  program N        select program slot N\n"
                 "  save             save the current program slot\n"
                 "  load PATH        load a program file, then show it on the panel\n"
                 "  savefile PATH    save the program to a file\n"
                 "  defaults         the synth defaults, shown on the panel\n"
                 "\n"
                 "Exit status: 0 done, 2 bad usage or score (nothing written), 1 output not\n"
                 "written.\n",
                 programName);
}

// Returns the exit status so that main can report and leave in one statement.
int usageError(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", programName, message.c_str());
    std::fprintf(stderr, "Try '%s --help'.\n", programName);
    return kUsageError;
}

// What the command line asked for. An empty snapshot means that no picture is written, and a score
// of "-" means standard input.
struct Options {
    std::string directory;  // empty: the working directory
    bool raw = false;
    bool progress = false;
    std::string snapshot;
    std::string output;
    std::string score;
};

// Draws the panel as one palette index per byte, fetches the palette separately and hands both to
// the PNG writer. On false, main prints the text in *error.
bool writeSnapshot(SynthGUI& panel, const std::string& path, std::string* error) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kPanelWidth) * kPanelHeight);
    // The buffer is new and holds no earlier frame, so the panel is marked as changed to have it
    // drawn in full.
    panel.markDirty();
    panel.draw(pixels.data());
    // Entries the panel does not fill (132..237) stay black.
    PaletteEntry entries[256] = {};
    panel.fillPalette(entries);
    PngPalette palette{};
    // A pixel is one byte and can name any of 256 colours, so all entries are copied, the unfilled
    // ones included.
    for (int i = 0; i < 256; ++i) palette[i] = {entries[i].r, entries[i].g, entries[i].b};
    return writePalettedPng(path, pixels.data(), kPanelWidth, kPanelHeight, palette, error);
}

}  // namespace

// The order of the steps carries the guarantees: options and score are checked before the output
// is opened, and the output is committed only after the score and the optional snapshot have
// succeeded. Every failure returns before the commit.
int main(int argc, char** argv) {
    // Ctrl-C or a kill during a render removes the unfinished output (it can
    // be hundreds of MB) and the program slots being saved, then ends the
    // process by that signal.
    platform::removeTemporariesOnSignals();
    if (argc > 0 && argv[0] != nullptr) {
        // "/usr/bin/synth-render" becomes "synth-render"; a name without a slash is taken whole.
        const char* slash = std::strrchr(argv[0], '/');
        programName = slash ? slash + 1 : argv[0];
    }

    Options options;
    // --progress can only switch this on, which matters when standard error goes to a file or
    // pipe.
    options.progress = isatty(STDERR_FILENO) != 0;
    bool haveOutput = false;
    bool haveScore = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like, so "-o --raw" names a file "--raw".
        // Advancing i keeps the loop from reading the value again as an option; false means that
        // the arguments ran out.
        const auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        if (!optionsEnded && arg == "--help") {
            printUsage(stdout);
            return 0;
        } else if (!optionsEnded && arg == "--dir") {
            if (!value(&options.directory)) return usageError("--dir needs a directory");
        } else if (!optionsEnded && arg == "--raw") {
            options.raw = true;
        } else if (!optionsEnded && arg == "--progress") {
            options.progress = true;
        } else if (!optionsEnded && arg == "--snapshot") {
            if (!value(&options.snapshot)) return usageError("--snapshot needs a file name");
        } else if (!optionsEnded && arg == "-o") {
            if (!value(&options.output)) return usageError("-o needs a file name");
            haveOutput = true;
        } else if (!optionsEnded && arg == "--") {
            // From here on each argument is a score name, so a score whose name begins with '-'
            // can be given after "--".
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option '" + arg + "'");
        } else {
            if (haveScore) return usageError("more than one score ('" + options.score + "' and '" + arg + "')");
            options.score = arg;
            haveScore = true;
        }
    }
    if (!haveScore) return usageError("no score given");
    // An empty name after -o is treated like a missing option.
    if (!haveOutput || options.output.empty()) return usageError("no output file given (-o OUT)");
    // An empty --dir is not checked, because it means the working directory. stat follows symbolic
    // links, so a link to a directory is accepted.
    if (!options.directory.empty()) {
        struct stat info;
        if (stat(options.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return usageError("--dir: '" + options.directory + "' is not a directory");
    }

    // The whole score is checked before anything runs or is written.
    const bool fromStdin = options.score == "-";
    const std::string scoreName = fromStdin ? "<stdin>" : options.score;
    std::ifstream file;
    if (!fromStdin) {
        file.open(options.score);
        if (!file) return usageError("cannot read the score '" + options.score + "'");
    }
    Score score;
    ScoreError problem;
    // Bare samples have no header with a size field to overflow, so only the 64-bit count itself
    // limits them.
    const std::int64_t limit = options.raw ? INT64_MAX : AudioFileWriter::kMaxWavSamples;
    if (!parseScore(fromStdin ? std::cin : file, limit, &score, &problem)) {
        std::fprintf(stderr, "%s:%d: %s\n", scoreName.c_str(), problem.line, problem.message.c_str());
        return kUsageError;
    }

    AudioFileWriter output;
    std::string error;
    // The total is passed in before any sample is rendered, which is possible because parseScore
    // has already summed the whole score.
    if (!output.open(options.output, options.raw, score.totalSamples, &error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return kOutputError;
    }

    // Denormals are floats so close to zero that many processors handle them slowly, as in a
    // fading sound. The setting belongs to a thread, and all rendering below happens on this one.
    flushDenormalsOnThisThread();

    // As at start-up: the panel selects slot 0, then the shell sets its
    // voices back to octave 2, note 0, keeping the loaded arpeggiator values.
    NotePlayerSettings player;
    SynthGUI panel(kPanelWidth, kPanelHeight, &player, options.directory.empty() ? nullptr : options.directory.c_str());
    // This has to follow the panel's construction: values set earlier would be replaced when slot
    // 0 is loaded.
    for (int v = 0; v < 2; ++v) {
        player.voiceOctave[v] = 2;
        player.voiceNote[v] = 0;
    }

    ScoreRunner runner(panel, output, scoreName);
    runner.setProgress(options.progress);
    // False means only that audio could not be written. Failed loads and saves of programs are
    // warnings, so a run that has them can still end with status 0.
    if (!runner.run(score)) {
        std::fprintf(stderr, "%s: cannot write %s\n", programName, options.output.c_str());
        return kOutputError;
    }
    // Taken after the last command, so it shows the panel as the score left it. A failed snapshot
    // also keeps the audio from being committed.
    if (!options.snapshot.empty() && !writeSnapshot(panel, options.snapshot, &error)) {
        std::fprintf(stderr, "%s: cannot write the snapshot %s: %s\n", programName, options.snapshot.c_str(),
                     error.c_str());
        return kOutputError;
    }
    // The commit can fail as well, so success is reported only after it.
    if (!output.commit(&error)) {
        std::fprintf(stderr, "%s: %s\n", programName, error.c_str());
        return kOutputError;
    }
    return 0;
}
