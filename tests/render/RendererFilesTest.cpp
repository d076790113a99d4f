// The files the renderer writes, as a user meets them: standard output named
// as /dev/stdout (a file, a pipe, a terminal), write-protected outputs and
// slots, outputs and slots that are links, the modes of what it creates and
// replaces, names at the file system's limit and paths at the system's,
// and no temporary left behind
// by Ctrl-C, a kill, or (after the next run) a SIGKILL.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/FileInspection.h"
#include "tests/support/ProgramSpawn.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/Unprivileged.h"

#ifndef SYNTH_RENDER_EXE
#error "SYNTH_RENDER_EXE must name a renderer executable"
#endif

namespace {

using testsupport::directoryPart;
using testsupport::modeOf;
using testsupport::linkOf;
using testsupport::namesIn;
using testsupport::pathOfLength;
using testsupport::temporariesIn;
using testsupport::Umask;

namespace fs = std::filesystem;
using testsupport::RunResult;

const std::string kRenderer = SYNTH_RENDER_EXE;
const std::string kScore = "noteon 50\nrender 3000\n";
// Long enough to be interrupted: days of audio, one sample a render call.
const std::string kEndlessScore = "noteon 50\nblock 1\nrender 2000000000\n";

class FilesDir : public testsupport::TempDirectory {
public:
    FilesDir() : TempDirectory("render-files-test-") {}
};

RunResult render(const FilesDir& dir, const std::vector<std::string>& args) {
    return testsupport::runProgram(dir, kRenderer, args);
}

// Runs the renderer through the words asUser (see unprivilegedCommand), or
// as ourselves when there are none.
RunResult renderAs(const std::vector<std::string>& asUser, const FilesDir& dir, const std::vector<std::string>& args) {
    if (asUser.empty()) return render(dir, args);
    std::vector<std::string> all(asUser.begin() + 1, asUser.end());
    all.push_back(kRenderer);
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::runProgram(dir, asUser[0], all);
}

// What the renderer writes for kScore to a file of its own: what standard
// output must receive.
std::vector<char> referenceOutput(bool raw) {
    FilesDir dir;
    dir.writeText("score.txt", kScore);
    std::vector<std::string> args = {"-o", "out", "score.txt"};
    if (raw) args.insert(args.begin(), "--raw");
    const RunResult r = render(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    return dir.read("out");
}

// Everything a reader of fd gets until the writer's side is closed (EOF, or
// EIO from a terminal whose other side has gone).
std::vector<char> readAll(int fd) {
    std::vector<char> bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

// Standard output named as a file: -o /dev/stdout, which is a link to
// /proc/self/fd/1. The renderer is given a link to /dev/stdout in its own
// directory, which it must follow the same way: were it ever to rename over
// what it was given again, as root, it would replace that link and not the
// machine's /dev/stdout.
TEST(RendererFiles, StandardOutputNamedAsAFileGetsTheOutputItself) {
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "wav");
        const std::vector<char> expected = referenceOutput(raw);
        ASSERT_EQ(expected.size(), (raw ? 0u : 44u) + 6000u);
        std::vector<std::string> args = {"-o", "stdout", "score.txt"};
        if (raw) args.insert(args.begin(), "--raw");
        const std::vector<std::string> left = {"score.txt", "stdout"};

        {
            SCOPED_TRACE("redirected to a file");
            FilesDir dir;
            dir.writeText("score.txt", kScore);
            fs::create_symlink("/dev/stdout", dir.file("stdout"));
            const RunResult r = render(dir, args);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(std::vector<char>(r.out.begin(), r.out.end()), expected);
            EXPECT_EQ(dir.names(), left);
            EXPECT_EQ(linkOf(dir.file("stdout")), "/dev/stdout");
        }
        {
            SCOPED_TRACE("a pipe");
            FilesDir dir;
            dir.writeText("score.txt", kScore);
            fs::create_symlink("/dev/stdout", dir.file("stdout"));
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            std::vector<std::string> argv = {kRenderer};
            argv.insert(argv.end(), args.begin(), args.end());
            const int quiet = ::open("/dev/null", O_WRONLY);
            const pid_t pid = testsupport::spawnProgram(dir.path(), argv, fds[1], quiet);
            ::close(fds[1]);
            ::close(quiet);
            ASSERT_GT(pid, 0);
            const std::vector<char> heard = readAll(fds[0]);
            ::close(fds[0]);
            const int status = testsupport::waitFor(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_EQ(heard, expected);
            EXPECT_EQ(dir.names(), left);
            EXPECT_EQ(linkOf(dir.file("stdout")), "/dev/stdout");
        }
        {
            SCOPED_TRACE("a terminal");
            FilesDir dir;
            dir.writeText("score.txt", kScore);
            fs::create_symlink("/dev/stdout", dir.file("stdout"));
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(master, 0);
            ASSERT_EQ(::grantpt(master), 0);
            ASSERT_EQ(::unlockpt(master), 0);
            const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
            ASSERT_GE(terminal, 0);
            termios mode{};
            ASSERT_EQ(::tcgetattr(terminal, &mode), 0);
            ::cfmakeraw(&mode);  // bytes as they are, no newline translation
            ASSERT_EQ(::tcsetattr(terminal, TCSANOW, &mode), 0);
            std::vector<std::string> argv = {kRenderer};
            argv.insert(argv.end(), args.begin(), args.end());
            const int quiet = ::open("/dev/null", O_WRONLY);
            const pid_t pid = testsupport::spawnProgram(dir.path(), argv, terminal, quiet);
            ::close(terminal);
            ::close(quiet);
            ASSERT_GT(pid, 0);
            const std::vector<char> heard = readAll(master);
            ::close(master);
            const int status = testsupport::waitFor(pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
            EXPECT_EQ(heard, expected);
            EXPECT_EQ(dir.names(), left);
            EXPECT_EQ(linkOf(dir.file("stdout")), "/dev/stdout");
        }
    }
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

// Write-protected files in a directory the user may write: refused with the
// reason, as opening them would be; the user's files stay as they were.
TEST(RendererFiles, WriteProtectedOutputsAndSlotsAreRefusedWithTheReason) {
    std::string whyNot;
    const std::vector<std::string> asUser = testsupport::unprivilegedCommand(&whyNot);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    {
        FilesDir probe;
        ASSERT_TRUE(testsupport::giveToUnprivileged(probe.path()));
        const RunResult r = renderAs(asUser, probe, {"--help"});
        if (r.status != 0) GTEST_SKIP() << "the unprivileged user cannot run " << kRenderer << ": " << r.err;
    }
    const struct {
        const char* name;
        std::string score;
        std::vector<std::string> args;
        const char* protectedFile;
        const char* says;
    } cases[] = {
        {"the output", kScore, {"-o", "out.wav", "score.txt"}, "out.wav", "cannot write out.wav: Permission denied"},
        {"the snapshot", kScore, {"--snapshot", "panel.png", "-o", "new.wav", "score.txt"}, "panel.png",
         "panel.png: Permission denied"},
        {"a slot saved by the panel", kScore + "save\n", {"-o", "new.wav", "score.txt"}, "PRG00.QRB",
         "cannot write the file of program 0, PRG00.QRB: Permission denied"},
        {"a program saved to a file", kScore + "savefile saved.qrb\n", {"-o", "new.wav", "score.txt"}, "saved.qrb",
         "cannot write saved.qrb: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilesDir dir;
        dir.writeText("score.txt", c.score);
        dir.writeText(c.protectedFile, "previous");
        for (const std::string& name : dir.names()) {
            ASSERT_TRUE(testsupport::giveToUnprivileged(dir.file(name)));
            ASSERT_EQ(::chmod(dir.file(name).c_str(), 0644), 0);
        }
        ASSERT_EQ(::chmod(dir.file(c.protectedFile).c_str(), 0444), 0);
        ASSERT_TRUE(testsupport::giveToUnprivileged(dir.path()));
        // A refused output fails the run; so does a refused save, which stops
        // the score there.
        const RunResult r = renderAs(asUser, dir, c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(dir.readText(c.protectedFile), "previous");
        EXPECT_EQ(modeOf(dir.file(c.protectedFile)), 0444u);
        EXPECT_TRUE(temporariesIn(dir.path()).empty());
        EXPECT_FALSE(dir.exists("new.wav")) << "nothing is written when the run fails";

        // Root may open the file for writing, so root may replace it; it
        // stays write-protected.
        if (::geteuid() == 0) {
            const RunResult asRoot = render(dir, c.args);
            EXPECT_EQ(asRoot.status, 0) << asRoot.err;
            EXPECT_NE(dir.readText(c.protectedFile), "previous");
            EXPECT_EQ(modeOf(dir.file(c.protectedFile)), 0444u);
        }
    }
}

// A slot or an output that is a link into a library: the library's file is
// replaced in its own directory, and the link stays.
TEST(RendererFiles, OutputsAndSlotsThatAreLinksWriteTheirFiles) {
    FilesDir dir;
    fs::create_directory(dir.file("work"));
    fs::create_directory(dir.file("library"));
    for (const char* name : {"take.wav", "panel.png", "bass.QRB", "saved.qrb"}) dir.writeText(std::string("library/") + name, "previous");
    fs::create_symlink("../library/take.wav", dir.file("work/out.wav"));
    fs::create_symlink(dir.file("library/panel.png"), dir.file("work/panel.png"));
    fs::create_symlink("../library/bass.QRB", dir.file("work/PRG00.QRB"));
    fs::create_symlink("../library/saved.qrb", dir.file("work/saved.qrb"));
    fs::create_symlink("../library/new.QRB", dir.file("work/PRG01.QRB"));  // dangling: the file is made
    dir.writeText("work/score.txt", kScore + "save\nsavefile work/saved.qrb\nprogram 1\nsave\n");

    const RunResult r = testsupport::runProgram(dir, kRenderer,
                                                {"--dir", "work", "--snapshot", "work/panel.png", "-o", "work/out.wav",
                                                 "work/score.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("library/take.wav"), referenceOutput(false));
    EXPECT_EQ(dir.read("library/bass.QRB").size(), 208u);
    EXPECT_EQ(dir.read("library/saved.qrb").size(), 208u);
    EXPECT_EQ(dir.read("library/new.QRB").size(), 208u);
    EXPECT_EQ(dir.readText("library/panel.png").substr(1, 3), "PNG");
    EXPECT_EQ(linkOf(dir.file("work/out.wav")), "../library/take.wav");
    EXPECT_EQ(linkOf(dir.file("work/panel.png")), dir.file("library/panel.png"));
    EXPECT_EQ(linkOf(dir.file("work/PRG00.QRB")), "../library/bass.QRB");
    EXPECT_EQ(linkOf(dir.file("work/saved.qrb")), "../library/saved.qrb");
    EXPECT_EQ(linkOf(dir.file("work/PRG01.QRB")), "../library/new.QRB");
    EXPECT_TRUE(temporariesIn(dir.file("work")).empty());
    EXPECT_TRUE(temporariesIn(dir.file("library")).empty());
}

// What the renderer creates gets 0666 less the umask, as any new file; what
// it replaces keeps its mode.
TEST(RendererFiles, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    const std::vector<std::string> written = {"out.wav", "panel.png", "PRG00.QRB", "saved.qrb"};
    const std::vector<std::string> args = {"--snapshot", "panel.png", "-o", "out.wav", "score.txt"};
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        FilesDir dir;
        dir.writeText("score.txt", kScore + "save\nsavefile saved.qrb\n");
        Umask umask(mask);
        const RunResult r = render(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& name : written) EXPECT_EQ(modeOf(dir.file(name)), 0666u & ~mask) << name;

        for (const std::string& name : written) ASSERT_EQ(::chmod(dir.file(name).c_str(), 0604), 0);
        const RunResult again = render(dir, args);
        ASSERT_EQ(again.status, 0) << again.err;
        for (const std::string& name : written) EXPECT_EQ(modeOf(dir.file(name)), 0604u) << name;
        EXPECT_TRUE(temporariesIn(dir.path()).empty());
    }
}

// 250 characters is a name the file system takes (the limit is 255 bytes);
// the temporary beside it must fit too.
TEST(RendererFiles, NamesNearTheLimitAreWrittenAndReplaced) {
    FilesDir dir;
    const std::string out = std::string(246, 'o') + ".wav";
    const std::string png = std::string(246, 'p') + ".png";
    const std::string saved = std::string(246, 's') + ".qrb";
    ASSERT_EQ(out.size(), 250u);
    dir.writeText("score.txt", kScore + "savefile " + saved + "\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "created" : "replaced");
        const RunResult r = render(dir, {"--snapshot", png, "-o", out, "score.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read(out).size(), 44u + 6000u);
        EXPECT_EQ(dir.read(saved).size(), 208u);
        EXPECT_FALSE(dir.read(png).empty());
        EXPECT_EQ(dir.names(), (std::vector<std::string>{out, png, "score.txt", saved}));
    }
}

// An output path of 4,090 bytes through nested directories (each name
// within the limit on names), a snapshot beside it whose path is as long as
// the system takes (4,095 bytes), and the slots there too: all written, and
// replaced on the next run, with nothing else left beside them.
TEST(RendererFiles, PathsNearTheLimitOnPathsAreWrittenAndReplaced) {
    FilesDir dir;
    const std::string out = pathOfLength(dir.path(), 4090, ".wav");
    ASSERT_EQ(out.size(), 4090u);
    const std::string deep = directoryPart(out);
    const std::string png = deep + "/" + std::string(4095 - deep.size() - 1 - 4, 'p') + ".png";
    dir.writeText("score.txt", kScore + "save\n");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "created" : "replaced");
        const RunResult r = render(dir, {"--dir", deep, "--snapshot", png, "-o", out, "score.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(testsupport::readFile(out).size(), 44u + 6000u);
        EXPECT_EQ(testsupport::readFile(deep + "/PRG00.QRB").size(), 208u);
        EXPECT_FALSE(testsupport::readFile(png).empty());
        EXPECT_EQ(namesIn(deep), (std::vector<std::string>{"PRG00.QRB", out.substr(deep.size() + 1),
                                                           png.substr(deep.size() + 1)}));
    }
}

// Ctrl-C or a kill part way through a render: the unfinished output (it can
// be hundreds of MB) goes, the previous output stays, and the exit status
// says which signal ended the renderer.
// A slot saved before the signal is whole: no signal leaves a half-written
// slot or a temporary (SIGKILL aside, below).
TEST(RendererFiles, AnInterruptedRenderLeavesNoTemporaryAndThePreviousOutput) {
    FilesDir reference;
    reference.writeText("score.txt", "save\n");
    ASSERT_EQ(render(reference, {"-o", "out.wav", "score.txt"}).status, 0);
    const std::vector<char> savedSlot = reference.read("PRG00.QRB");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        FilesDir dir;
        dir.writeText("out.wav", "previous");
        dir.writeText("score.txt", "save\n" + kEndlessScore);
        const int quiet = ::open("/dev/null", O_WRONLY);
        const pid_t pid = testsupport::spawnProgram(dir.path(), {kRenderer, "-o", "out.wav", "score.txt"}, quiet, quiet);
        ::close(quiet);
        ASSERT_GT(pid, 0);
        // The slot is saved before the endless render begins.
        const bool started = testsupport::eventually(
            [&] { return dir.exists("PRG00.QRB") && temporariesIn(dir.path()).size() == 1; });
        ::kill(pid, sig);
        const int status = testsupport::waitFor(pid);
        ASSERT_TRUE(started) << "the renderer never made its temporary";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PRG00.QRB", "out.wav", "score.txt"}));
        EXPECT_EQ(dir.readText("out.wav"), "previous");
        EXPECT_EQ(dir.read("PRG00.QRB"), savedSlot);
    }
}

// The same deep below, the output's path 4,090 bytes long: the signal
// handler removes the temporary by its directory and name.
TEST(RendererFiles, AnInterruptedRenderAtTheLimitOnPathsLeavesNoTemporary) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        FilesDir dir;
        const std::string out = pathOfLength(dir.path(), 4090, ".wav");
        ASSERT_EQ(out.size(), 4090u);
        const std::string deep = directoryPart(out);
        {
            std::ofstream previous(out);
            previous << "previous";
        }
        dir.writeText("score.txt", kEndlessScore);
        const int quiet = ::open("/dev/null", O_WRONLY);
        const pid_t pid = testsupport::spawnProgram(dir.path(), {kRenderer, "-o", out, "score.txt"}, quiet, quiet);
        ::close(quiet);
        ASSERT_GT(pid, 0);
        const bool started = testsupport::eventually([&] { return temporariesIn(deep).size() == 1; });
        ::kill(pid, sig);
        const int status = testsupport::waitFor(pid);
        ASSERT_TRUE(started) << "the renderer never made its temporary";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        EXPECT_EQ(namesIn(deep), std::vector<std::string>{out.substr(deep.size() + 1)});
        EXPECT_EQ(testsupport::readTextFile(out), "previous");
    }
}

// SIGKILL leaves no chance to clean up; the next run writing the same output
// removes what the killed one left.
TEST(RendererFiles, TheNextRunClearsWhatAKilledRunLeft) {
    FilesDir dir;
    dir.writeText("out.wav", "previous");
    dir.writeText("endless.txt", kEndlessScore);
    dir.writeText("score.txt", kScore);
    const int quiet = ::open("/dev/null", O_WRONLY);
    const pid_t pid = testsupport::spawnProgram(dir.path(), {kRenderer, "-o", "out.wav", "endless.txt"}, quiet, quiet);
    ::close(quiet);
    ASSERT_GT(pid, 0);
    const bool started = testsupport::eventually([&] { return temporariesIn(dir.path()).size() == 1; });
    ::kill(pid, SIGKILL);
    const int status = testsupport::waitFor(pid);
    ASSERT_TRUE(started) << "the renderer never made its temporary";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(temporariesIn(dir.path()).size(), 1u) << "left by the killed run";
    EXPECT_EQ(dir.readText("out.wav"), "previous");

    const RunResult r = render(dir, {"-o", "out.wav", "score.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out.wav"), referenceOutput(false));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"endless.txt", "out.wav", "score.txt"}));
}

// A file-size limit (ulimit -f) stops the output part way: the write fails
// with the system's reason instead of SIGXFSZ ending the renderer, the
// unfinished output goes and the previous one stays, in WAV and raw alike.
TEST(RendererFiles, AFileSizeLimitEndsTheRenderWithTheReasonAndNoTemporary) {
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "WAV");
        FilesDir dir;
        dir.writeText("out.wav", "previous");
        dir.writeText("score.txt", "noteon 50\nrender 441000\n");  // 10 s, 882,000 bytes
        std::vector<std::string> args = {"-c", "ulimit -f 100 && exec \"$0\" \"$@\"", kRenderer, "-o", "out.wav",
                                          "score.txt"};
        if (raw) args.insert(args.begin() + 3, "--raw");
        const RunResult r = testsupport::runProgram(dir, "/bin/sh", args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write out.wav: File too large"), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.wav", "score.txt"}));
        EXPECT_EQ(dir.readText("out.wav"), "previous");
    }
}

// A device that takes nothing: the message names the system's reason whether
// the first write fails while rendering (a long render, past stdio's
// buffer) or only at the final flush (a short one).
TEST(RendererFiles, AFullDeviceIsReportedWithTheReasonAtTheFirstFailedWrite) {
    for (const char* samples : {"1000", "100000"}) {
        SCOPED_TRACE(samples);
        FilesDir dir;
        dir.writeText("score.txt", std::string("noteon 50\nrender ") + samples + "\n");
        const RunResult r = render(dir, {"-o", "/dev/full", "score.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write /dev/full: No space left on device"), std::string::npos) << r.err;
    }
}

// Memory that runs out ends the renderer with a message saying what it was
// doing and status 1, never an abort; the output it had begun is removed and
// the previous one stays.
TEST(RendererFiles, RunningOutOfMemorySaysWhatWasBeingDoneAndWritesNothing) {
#ifndef SYNTH_FAIL_ALLOCATIONS_LIB
    GTEST_SKIP() << "no preloaded allocator in this build (sanitizers or an emulator come first)";
#else
    const struct {
        const char* what;
        std::string score;
        std::vector<std::string> options;
        const char* doing;
    } cases[] = {
        // A score of 2 MiB is read into a string that outgrows 1 MiB.
        {"a long score", std::string(2 << 20, '#') + "\nrender 10\n", {}, "reading the score 'score.txt'"},
        // The panel, made for the snapshot after the output has begun, holds
        // its screen and artwork in blocks of more than 64 KiB.
        {"the panel", "noteon 50\nrender 10\n", {"--snapshot", "panel.png"}, "rendering 'out.wav'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilesDir dir;
        dir.writeText("out.wav", "previous");
        dir.writeText("score.txt", c.score);
        std::vector<std::string> args = {std::string("LD_PRELOAD=") + SYNTH_FAIL_ALLOCATIONS_LIB,
                                         std::string("SYNTH_TEST_FAIL_NEW_BYTES=") +
                                             (c.options.empty() ? "1048576" : "65536"),
                                         kRenderer};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-o", "out.wav", "score.txt"});
        const RunResult r = testsupport::runProgram(dir, "/usr/bin/env", args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string(": out of memory while ") + c.doing + "\n"), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.wav", "score.txt"}));
        EXPECT_EQ(dir.readText("out.wav"), "previous");
    }
#endif
}

// A bad --dir is refused with the system's reason, or with what it is when
// it is there but no directory; nothing is written.
TEST(RendererFiles, ABadDirectoryIsRefusedWithTheSystemsReason) {
    FilesDir dir;
    dir.writeText("score.txt", kScore);
    dir.writeText("file", "x");
    ASSERT_EQ(::symlink("loop", dir.file("loop").c_str()), 0);
    const struct {
        std::string given;
        std::string said;
    } cases[] = {
        {"loop", "'loop': Too many levels of symbolic links"},
        {std::string(5000, 'd'), ": File name too long"},
        {"missing", "'missing': No such file or directory"},
        {"file/sub", "'file/sub': Not a directory"},
        {"file", "'file' is a regular file, not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const RunResult r = render(dir, {"--dir", c.given, "-o", "out.wav", "score.txt"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("--dir: '"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"file", "loop", "score.txt"}));
    }
}

}  // namespace
