// Every reader of an outside file, run as a user runs it, on paths that are
// not regular files: a FIFO (with no writer, and with one that holds it open
// and never writes), devices and a directory. Each must refuse at once with
// a message that says what the path is; each run is killed at a deadline,
// so a read that blocks fails its test instead of hanging the suite. And
// import's text is bounded.
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "LibrarianTestSupport.h"
#include "ProgramFixtures.h"
#include "apps/librarian/ProgramReading.h"
#include "apps/librarian/ProgramText.h"

using librarian::programText;
using librarian::readProgram;
using programs::SampleFormat;
using testsupport::runProgramWithin;
using testsupport::TestDir;
using testsupport::TimedRun;
using testsupport::validProgramBytes;

namespace {

const std::string kTool = SYNTH_PROGRAM_EXE;
const std::string kRenderer[2] = {SYNTH_RENDER_FLOAT_EXE, SYNTH_RENDER_FIXED_EXE};
constexpr double kDeadline = 10.0;  // seconds; every run here takes a fraction of one

const char* const kFifoText = "Is a named pipe (FIFO), not a file";
const char* const kDeviceText = "Is a character device, not a file";
const char* const kDirectoryText = "Is a directory";

// A directory with the paths that are not files: "fifo" with no writer,
// "held" with a writer (this process) that never writes, and "dir".
class NonFiles : public TestDir {
public:
    NonFiles() {
        EXPECT_EQ(::mkfifo(file("fifo").c_str(), 0644), 0);
        EXPECT_EQ(::mkfifo(file("held").c_str(), 0644), 0);
        writer_ = ::open(file("held").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // never blocks, on Linux
        EXPECT_GE(writer_, 0);
        std::filesystem::create_directory(file("dir"));
    }
    ~NonFiles() {
        if (writer_ >= 0) ::close(writer_);
    }

    struct Path {
        std::string path;
        const char* says;
    };
    std::vector<Path> paths() const {
        return {{"fifo", kFifoText}, {"held", kFifoText}, {"/dev/zero", kDeviceText},
                {"/dev/null", kDeviceText}, {"dir", kDirectoryText}};
    }

private:
    int writer_ = -1;
};

TEST(OutsideFiles, EveryCommandRefusesAFifoADeviceOrADirectoryWithoutWaiting) {
    NonFiles dir;
    for (const NonFiles::Path& p : dir.paths()) {
        const std::vector<std::string> commands[] = {
            {"show", p.path},
            {"check", p.path},
            {"convert", "--to", "fixed", p.path, "out.qrb"},
            {"export", p.path},
            {"import", "--to", "float", p.path, "out.qrb"},
        };
        for (const auto& args : commands) {
            SCOPED_TRACE(::testing::PrintToString(args));
            const TimedRun r = runProgramWithin(kDeadline, dir, kTool, args);
            ASSERT_FALSE(r.timedOut) << "the read waited on " << p.path;
            EXPECT_EQ(r.status, 1);
            // check reports on standard output, as it reports a problem; the
            // others say it on standard error.
            if (args[0] == "check") {
                EXPECT_EQ(r.out, p.path + ": cannot be read: " + p.says + "\n");
            } else {
                EXPECT_EQ(r.err, "synth-program: cannot read " + p.path + ": " + p.says + "\n");
                EXPECT_EQ(r.out, "");
            }
            EXPECT_FALSE(dir.exists("out.qrb"));
        }
    }
}

TEST(OutsideFiles, ListSaysWhatEachSlotIs) {
    NonFiles dir;
    const std::string slots = dir.file("slots");
    std::filesystem::create_directory(slots);
    const auto slot = [&slots](const char* name) { return slots + "/" + name; };
    EXPECT_EQ(::mkfifo(slot("PRG00.QRB").c_str(), 0644), 0);
    std::filesystem::create_symlink(dir.file("held"), slot("PRG01.QRB"));
    std::filesystem::create_symlink("gone.qrb", slot("PRG02.QRB"));
    std::filesystem::create_directory(slot("PRG03.QRB"));
    std::filesystem::create_symlink("/dev/zero", slot("PRG04.QRB"));
    dir.write("slots/PRG05.QRB", validProgramBytes());
    std::filesystem::create_symlink("PRG05.QRB", slot("PRG06.QRB"));  // a link to a program is the program

    const TimedRun r = runProgramWithin(kDeadline, dir, kTool, {"list", "slots"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 1);
    const std::string program =
        "float   Pulse -1 oct, Triangle +1 oct (mix 0.75); filter 24 dB, cutoff 0.25, resonance -0.5; delay 0.25 s, "
        "wet 0.5, feedback 0.25\n";
    std::string expected = std::string("PRG00.QRB  UNREADABLE: ") + kFifoText + "\n" +
                           "PRG01.QRB  UNREADABLE: " + kFifoText + "\n" +
                           "PRG02.QRB  dangling link to gone.qrb\n" +
                           "PRG03.QRB  UNREADABLE: " + kDirectoryText + "\n" +
                           "PRG04.QRB  UNREADABLE: " + kDeviceText + "\n" +
                           "PRG05.QRB  " + program + "PRG06.QRB  " + program;
    for (int s = 7; s < 16; ++s) expected += "PRG" + std::string(s < 10 ? "0" : "") + std::to_string(s) + ".QRB  empty\n";
    EXPECT_EQ(r.out, expected);

    // A dangling link alone is a problem of the slot too; an empty slot is not.
    TestDir one;
    std::filesystem::create_directory(one.file("slots"));
    std::filesystem::create_symlink("elsewhere/PRG00.QRB", one.file("slots/PRG09.QRB"));
    const TimedRun dangling = runProgramWithin(kDeadline, one, kTool, {"list", "slots"});
    EXPECT_EQ(dangling.status, 1);
    EXPECT_NE(dangling.out.find("PRG09.QRB  dangling link to elsewhere/PRG00.QRB\n"), std::string::npos) << dangling.out;
    std::filesystem::remove(one.file("slots/PRG09.QRB"));
    EXPECT_EQ(runProgramWithin(kDeadline, one, kTool, {"list", "slots"}).status, 0);
}

TEST(OutsideFiles, RenderersLoadNoFifoDeviceOrDirectory) {
    // The slot the panel selects at start-up, slots selected later and the
    // score's load: none may hold the renderer. A slot that is no file is
    // an empty slot (the defaults), and a note plays after them; a load of
    // one is an error of the score, which stops there.
    for (const std::string& renderer : kRenderer) {
        SCOPED_TRACE(renderer);
        NonFiles dir;
        std::filesystem::create_symlink("held", dir.file("PRG00.QRB"));
        EXPECT_EQ(::mkfifo(dir.file("PRG01.QRB").c_str(), 0644), 0);
        std::filesystem::create_symlink("/dev/zero", dir.file("PRG02.QRB"));
        dir.writeText("slots.txt", "program 1\nprogram 2\nnoteon 40\nrender 4410\n");
        const TimedRun slots = runProgramWithin(kDeadline, dir, renderer, {"--raw", "-o", "out.raw", "slots.txt"});
        ASSERT_FALSE(slots.timedOut) << slots.err;
        EXPECT_EQ(slots.status, 0) << slots.err;
        const std::vector<char> audio = dir.read("out.raw");
        EXPECT_EQ(audio.size(), 8820u);
        EXPECT_NE(std::count(audio.begin(), audio.end(), '\0'), static_cast<std::ptrdiff_t>(audio.size()))
            << "the note plays with the defaults";

        for (const NonFiles::Path& p : dir.paths()) {
            SCOPED_TRACE(p.path);
            dir.writeText("load.txt", "load " + p.path + "\nnoteon 40\nrender 4410\n");
            const TimedRun r = runProgramWithin(kDeadline, dir, renderer, {"--raw", "-o", "loaded.raw", "load.txt"});
            ASSERT_FALSE(r.timedOut) << r.err;
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("load.txt:1: cannot load " + p.path), std::string::npos) << r.err;
            EXPECT_FALSE(dir.exists("loaded.raw"));
        }
    }
}

TEST(OutsideFiles, ImportReadsAtMostOneMebibyte) {
    // A text of exactly 1 MiB (a program padded with a comment) is read; a
    // byte more, or an input without end, is refused as a bad text is, and
    // nothing is written.
    constexpr std::size_t kBound = 1u << 20;
    const std::vector<char> valid = validProgramBytes();
    std::string text = programText(
        readProgram(valid.data(), static_cast<int>(valid.size()), SampleFormat::Float).written, SampleFormat::Float);
    text += "#" + std::string(kBound - text.size() - 2, 'x') + "\n";
    ASSERT_EQ(text.size(), kBound);

    TestDir dir;
    dir.writeText("bound.txt", text);
    dir.writeText("over.txt", text + "#");
    dir.writeText("big.txt", std::string(2 * kBound, '#'));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero"));
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* stdinName;
        const char* refusal;  // null: read and written
    } cases[] = {
        {"1 MiB", {"import", "--to", "float", "bound.txt", "out.qrb"}, "", nullptr},
        {"1 MiB on standard input", {"import", "--to", "float", "-", "out.qrb"}, "bound.txt", nullptr},
        {"a byte more", {"import", "--to", "float", "over.txt", "out.qrb"}, "", "over.txt is longer than 1 MiB"},
        {"2 MiB", {"import", "--to", "fixed", "big.txt", "out.qrb"}, "", "big.txt is longer than 1 MiB"},
        {"2 MiB on standard input", {"import", "--to", "fixed", "-", "out.qrb"}, "big.txt", "<stdin> is longer than 1 MiB"},
        {"/dev/zero on standard input", {"import", "--to", "float", "-", "out.qrb"}, "zero", "<stdin> is longer than 1 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("out.qrb"));
        const TimedRun r = runProgramWithin(kDeadline, dir, kTool, c.args, c.stdinName);
        ASSERT_FALSE(r.timedOut);
        if (!c.refusal) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(dir.read("out.qrb"), valid);
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(std::string(c.refusal) + ", far more than a program's text; nothing written"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(dir.exists("out.qrb"));
    }
}

}  // namespace
