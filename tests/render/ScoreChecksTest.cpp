// The renderer on scores as they come: the text of a score file, the file
// itself, parameter values at the ends of their range, and program files a
// running score cannot write or read.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "fixed/Sample.h"

using fixed::kFixedPoint;
using fixed::Sample;
using fixed::sampleBits;
using testsupport::le32;
using testsupport::RenderDir;
using testsupport::renderScore;
using testsupport::runRenderer;
using testsupport::RunResult;
using testsupport::wavSamples;

namespace {

constexpr std::size_t kVolumeAt = 4, kCutoffAt = 8, kResonanceAt = 12;
constexpr std::size_t kMaxScoreBytes = std::size_t{16} << 20;

// The renderer's name as it calls itself in messages.
std::string rendererName() { return std::filesystem::path(SYNTH_RENDER_EXE).filename().string(); }

TEST(ScoreText, CommentsStartOnlyWhereAWordWould) {
    RenderDir dir;
    const RunResult r = renderScore(dir,
                                    "# a comment line\n"
                                    "\t  # an indented one\n"
                                    "savefile take#2.qrb   # after white space\n"
                                    "render 10\t# after a tab\n",
                                    "out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.wav", "score.txt", "take#2.qrb"}));
    EXPECT_EQ(wavSamples(dir.read("out.wav")).size(), 10u);
}

TEST(ScoreText, AByteOrderMarkIsSkippedAtTheStartOnly) {
    RenderDir dir;
    const RunResult r = renderScore(dir, "\xEF\xBB\xBFrender 10\nrender 5\n", "out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(wavSamples(dir.read("out.wav")).size(), 15u);

    // Anywhere else it is part of the line, and shown escaped: it is invisible.
    const RunResult later = renderScore(dir, "render 10\n\xEF\xBB\xBFrender 5\n", "later.wav");
    EXPECT_EQ(later.status, 2);
    EXPECT_EQ(later.err, "score.txt:2: unknown command '\\xef\\xbb\\xbfrender'\n");
    EXPECT_FALSE(dir.exists("later.wav"));
}

TEST(ScoreFile, ScoresThatAreNotRegularFilesAreRefusedWithoutWaiting) {
    struct Case {
        const char* score;
        const char* kind;
    };
    const Case cases[] = {
        {"sub", "a directory"},
        {"fifo", "a FIFO"},  // read, it would wait for a writer
        {"/dev/zero", "a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        RenderDir dir;
        std::filesystem::create_directory(dir.file("sub"));
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        const RunResult r = runRenderer(dir, {"-o", "out.wav", c.score});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, rendererName() + ": cannot read the score '" + c.score + "': it is " + c.kind +
                             ", not a regular file (- reads standard input)\n" + "Try '" + rendererName() +
                             " --help'.\n");
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"fifo", "sub"}));
    }

    // A name that cannot be read is shown escaped too.
    RenderDir dir;
    const RunResult r = runRenderer(dir, {"-o", "out.wav", "sc\x1b[2Jore"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(rendererName() + ": cannot read the score 'sc\\x1b[2Jore': No such file or directory\n", 0),
              0u)
        << r.err;
}

TEST(ScoreFile, AScoreBeyondSixteenMebibytesIsRefused) {
    RenderDir dir;
    // Comment lines up to exactly the limit: read, and nothing to render.
    std::string text;
    const std::string line = "# " + std::string(61, '-') + "\n";
    while (text.size() + line.size() < kMaxScoreBytes) text += line;
    text += std::string(kMaxScoreBytes - text.size() - 1, ' ') + "\n";
    ASSERT_EQ(text.size(), kMaxScoreBytes);
    dir.writeText("at-limit.txt", text);
    const RunResult atLimit = runRenderer(dir, {"-o", "at-limit.wav", "at-limit.txt"});
    EXPECT_EQ(atLimit.status, 0) << atLimit.err;
    EXPECT_EQ(dir.read("at-limit.wav").size(), 44u);

    dir.writeText("beyond.txt", text + " ");
    const RunResult beyond = runRenderer(dir, {"-o", "beyond.wav", "beyond.txt"});
    EXPECT_EQ(beyond.status, 2);
    EXPECT_EQ(beyond.err, rendererName() + ": the score in 'beyond.txt' is larger than 16 MiB; not read further\n");
    EXPECT_FALSE(dir.exists("beyond.wav"));

    // Standard input may be an endless source.
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    const RunResult endless = runRenderer(dir, {"-o", "endless.wav", "-"}, "zero");
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.err, rendererName() + ": the score in standard input is larger than 16 MiB; not read further\n");
    EXPECT_FALSE(dir.exists("endless.wav"));
}

// The Sample field bits this build writes for value.
std::uint32_t fieldBits(float value) { return sampleBits(Sample(value)); }

TEST(ScoreValues, ParamValuesAtTheEndsOfTheRangeSaveProgramsThatLoadAgain) {
    RenderDir dir;
    const RunResult r = renderScore(dir,
                                    "param Cutoff 2048\n"
                                    "param Volume -2048\n"
                                    "param Resonance 2048.0001\n"  // the nearest float is 2048
                                    "savefile edge.qrb\n"
                                    "defaults\n"
                                    "load edge.qrb\n"
                                    "savefile again.qrb\n",
                                    "out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;  // loaded, not refused
    const std::vector<char> edge = dir.read("edge.qrb");
    EXPECT_EQ(dir.read("again.qrb"), edge);
    // In Q20, 2048 saturates to the largest value, 2048 - 2^-20.
    EXPECT_EQ(le32(edge, kCutoffAt), kFixedPoint ? 0x7FFFFFFFu : 0x45000000u);
    EXPECT_EQ(le32(edge, kCutoffAt), fieldBits(2048.0f));
    EXPECT_EQ(le32(edge, kVolumeAt), fieldBits(-2048.0f));
    EXPECT_EQ(le32(edge, kResonanceAt), fieldBits(2048.0f));
}

// A save, savefile or load that fails stops the run at its line: what came
// before has happened, nothing after does, and the output is not written.
TEST(ScoreProgramFiles, AFileThatCannotBeWrittenOrReadStopsTheRunWithStatusOne) {
    struct Case {
        const char* line;
        const char* message;  // after "score.txt:2: "
    };
    const Case cases[] = {
        {"savefile missing/a.qrb", "cannot write missing/a.qrb: No such file or directory"},
        {"savefile sub", "cannot write sub: Is a directory"},
        {"savefile missing/\x1b[2J.qrb", "cannot write missing/\\x1b[2J.qrb: No such file or directory"},
        {"save", "cannot write the file of program 0, PRG00.QRB: Is a directory"},  // a directory in its place
        {"load missing.qrb", "cannot load missing.qrb: No such file or directory"},
        {"load sub", "cannot load sub: Is a directory"},
        {"load fifo", "cannot load fifo: Is a named pipe (FIFO), not a file"},  // without waiting for a writer
        {"load sub/\x7f", "cannot load sub/\\x7f: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RenderDir dir;
        std::filesystem::create_directory(dir.file("sub"));
        std::filesystem::create_directory(dir.file("PRG00.QRB"));
        ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
        dir.writeText("out.wav", "previous");
        const RunResult r = renderScore(
            dir, std::string("savefile before.qrb\n") + c.line + "\nsavefile after.qrb\nrender 10\n", "out.wav");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("score.txt:2: ") + c.message + "; stopped there, out.wav not written\n");
        EXPECT_EQ(dir.names(),
                  (std::vector<std::string>{"PRG00.QRB", "before.qrb", "fifo", "out.wav", "score.txt", "sub"}));
        EXPECT_EQ(dir.readText("out.wav"), "previous");
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
    }

    // The slot's file in --dir is named with its directory.
    RenderDir dir, slots;
    std::filesystem::create_directory(slots.file("PRG03.QRB"));
    const RunResult r = renderScore(dir, "program 3\nsave\n", "out.wav", {"--dir", slots.path() + "/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "score.txt:2: cannot write the file of program 3, " + slots.path() +
                         "/PRG03.QRB: Is a directory; stopped there, out.wav not written\n");
}

}  // namespace
