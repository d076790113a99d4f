// The files synth-program writes (the OUT of convert and import), as a user
// meets them: write-protected files, links, standard output, modes, names at
// the file system's limit, what a killed run left, and the system's reason
// in every message about a write that failed.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "platform/FileReplacement.h"
#include "tests/support/FileInspection.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/Unprivileged.h"

using testsupport::validProgramBytes;

#ifndef SYNTH_PROGRAM_EXE
#error "SYNTH_PROGRAM_EXE must name the synth-program executable"
#endif

namespace {

using testsupport::modeOf;
using testsupport::linkOf;
using testsupport::Umask;

namespace fs = std::filesystem;
using testsupport::RunResult;

const std::string kTool = SYNTH_PROGRAM_EXE;

// Every test makes its own instance, so each starts with in.qrb as the directory's only entry, and
// the exact name lists checked later can rely on that.
class FilesDir : public testsupport::TempDirectory {
public:
    // A valid float program to convert, in.qrb.
    FilesDir() : TempDirectory("librarian-files-test-") { write("in.qrb", validProgramBytes()); }
};

RunResult tool(const FilesDir& dir, const std::vector<std::string>& args) {
    return testsupport::runProgram(dir, kTool, args);
}

// The paths are relative, so the tool's messages name OUT just as it is given here, which the
// tests of error text depend on.
RunResult convert(const FilesDir& dir, const std::string& out) { return tool(dir, {"convert", "--to", "fixed", "in.qrb", out}); }

// What convert writes for in.qrb to a file of its own.
std::vector<char> converted() {
    FilesDir dir;
    const RunResult r = convert(dir, "out.qrb");
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so compiles
    // only in a function returning void.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<char> bytes = dir.read("out.qrb");
    EXPECT_EQ(bytes.size(), 208u);
    return bytes;
}

TEST(LibrarianFiles, AWriteProtectedOutIsRefusedWithTheReason) {
    std::string whyNot;
    const std::vector<std::string> asUser = testsupport::unprivilegedCommand(&whyNot);
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    // Runs the tool through the command that drops privileges: its first word is the executable,
    // and its other words come before the tool's path and arguments. An empty command has no first
    // word to skip, so the tool is then run directly.
    const auto run = [&](const FilesDir& dir, const std::vector<std::string>& args) {
        if (asUser.empty()) return tool(dir, args);
        std::vector<std::string> all(asUser.begin() + 1, asUser.end());
        all.push_back(kTool);
        all.insert(all.end(), args.begin(), args.end());
        return testsupport::runProgram(dir, asUser[0], all);
    };
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"convert", {"convert", "--to", "fixed", "in.qrb", "out.qrb"}},
        {"import", {"import", "--to", "float", "in.txt", "out.qrb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilesDir dir;
        ASSERT_EQ(tool(dir, {"export", "in.qrb"}).status, 0);
        dir.writeText("in.txt", tool(dir, {"export", "in.qrb"}).out);
        dir.writeText("out.qrb", "what was there");
        // This loop gives every file mode 0644, so out.qrb must be made read-only after it, not
        // before.
        for (const std::string& name : dir.names()) {
            ASSERT_TRUE(testsupport::giveToUnprivileged(dir.file(name)));
            ASSERT_EQ(::chmod(dir.file(name).c_str(), 0644), 0);
        }
        ASSERT_EQ(::chmod(dir.file("out.qrb").c_str(), 0444), 0);
        // With the directory its own, the user may create and rename entries there. Replacing
        // out.qrb by a rename would therefore succeed despite mode 0444, so the refusal has to
        // come from the file's own permissions.
        ASSERT_TRUE(testsupport::giveToUnprivileged(dir.path()));
        if (run(dir, {"--help"}).status != 0) GTEST_SKIP() << "the unprivileged user cannot run " << kTool;

        const RunResult r = run(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("cannot write out.qrb: Permission denied; any file there is as it was"), std::string::npos)
            << r.err;
        EXPECT_EQ(dir.readText("out.qrb"), "what was there");
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.qrb", "in.txt", "out.qrb"}));
        if (::geteuid() == 0) {
            // Root may open it for writing, so root may replace it.
            EXPECT_EQ(tool(dir, c.args).status, 0);
            EXPECT_EQ(dir.read("out.qrb").size(), 208u);
            EXPECT_EQ(modeOf(dir.file("out.qrb")), 0444u);
        }
    }
}

TEST(LibrarianFiles, AnOutThatIsALinkWritesItsFile) {
    const std::vector<char> expected = converted();
    FilesDir dir;
    fs::create_directory(dir.file("library"));
    dir.writeText("library/bass.qrb", "what was there");
    // 0640 differs from the 0644 that a new file gets under the common umask 022, so a mode that
    // was not carried over is noticed.
    ASSERT_EQ(::chmod(dir.file("library/bass.qrb").c_str(), 0640), 0);
    // A relative target is resolved from the directory that holds the link, here the test's own.
    fs::create_symlink("library/bass.qrb", dir.file("PRG00.QRB"));
    fs::create_symlink("library/lead.qrb", dir.file("PRG01.QRB"));  // dangling: the file is made
    for (const char* out : {"PRG00.QRB", "PRG01.QRB"}) {
        SCOPED_TRACE(out);
        const RunResult r = convert(dir, out);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(dir.read("library/bass.qrb"), expected);
    EXPECT_EQ(modeOf(dir.file("library/bass.qrb")), 0640u);
    EXPECT_EQ(dir.read("library/lead.qrb"), expected);
    EXPECT_EQ(linkOf(dir.file("PRG00.QRB")), "library/bass.qrb");
    EXPECT_EQ(linkOf(dir.file("PRG01.QRB")), "library/lead.qrb");
    // Both links are still there, and no temporary is left beside them.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"PRG00.QRB", "PRG01.QRB", "in.qrb", "library"}));
}

// Standard output named as a file (through a link in the test's directory,
// as the renderer's tests do, so that a regression cannot touch the
// machine's /dev/stdout): the program goes to the descriptor, which the test
// has redirected to a file.
TEST(LibrarianFiles, StandardOutputNamedAsAFileGetsTheProgram) {
    const std::vector<char> expected = converted();
    FilesDir dir;
    fs::create_symlink("/dev/stdout", dir.file("stdout"));
    const RunResult r = convert(dir, "stdout");
    EXPECT_EQ(r.status, 0) << r.err;
    // Equality also requires that the tool prints nothing of its own on standard output, which
    // would corrupt the program.
    EXPECT_EQ(std::vector<char>(r.out.begin(), r.out.end()), expected);
    EXPECT_EQ(linkOf(dir.file("stdout")), "/dev/stdout");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.qrb", "stdout"}));
}

TEST(LibrarianFiles, ANewOutTakesTheUmaskAndAReplacedOneKeepsItsMode) {
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        FilesDir dir;
        // Declared after dir, so it is destroyed first and the directory is removed under the
        // original mask.
        Umask umask(mask);
        ASSERT_EQ(convert(dir, "out.qrb").status, 0);
        // 0666 without 022 is 0644, and without 077 is 0600.
        EXPECT_EQ(modeOf(dir.file("out.qrb")), 0666u & ~mask);
        // Neither mask yields 0604 from 0666, so finding it after the second write shows that it
        // was kept.
        ASSERT_EQ(::chmod(dir.file("out.qrb").c_str(), 0604), 0);
        ASSERT_EQ(convert(dir, "out.qrb").status, 0);
        EXPECT_EQ(modeOf(dir.file("out.qrb")), 0604u);
    }
}

TEST(LibrarianFiles, AnOutNearTheLimitOnNamesIsWrittenAndReplaced) {
    FilesDir dir;
    // Linux file systems commonly allow 255 bytes in a name. This one leaves 5, so a temporary
    // named by adding a longer suffix to OUT could not be created.
    const std::string out = std::string(246, 'o') + ".qrb";
    ASSERT_EQ(out.size(), 250u);
    // The first pass creates the file and the second replaces it.
    for (int run = 0; run < 2; ++run) {
        const RunResult r = convert(dir, out);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read(out).size(), 208u);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.qrb", out}));
    }
}

// A writer of OUT killed part way (SIGKILL: no handler runs) leaves its
// temporary; the librarian's next write of OUT clears it.
TEST(LibrarianFiles, TheNextWriteClearsWhatAKilledWriterLeft) {
    FilesDir dir;
    dir.writeText("out.qrb", "what was there");
    const std::string out = dir.file("out.qrb");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        platform::FileReplacement r;
        // _exit ends the child without running the test program's exit handlers. A failure here
        // gives an ordinary exit status, which the parent's check for death by SIGKILL tells apart
        // from the intended end.
        if (r.begin(out) != 0 || r.write("half", 4) != 0) ::_exit(1);
        ::raise(SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Without this check the test would pass even if the killed writer had left nothing to clear.
    ASSERT_EQ(dir.names().size(), 3u) << "in.qrb, out.qrb and the killed writer's temporary";

    const RunResult r = convert(dir, "out.qrb");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out.qrb").size(), 208u);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.qrb", "out.qrb"}));
}

TEST(LibrarianFiles, EveryFailedWriteSaysTheSystemsReason) {
    FilesDir dir;
    dir.writeText("file", "x");
    fs::create_directory(dir.file("directory"));
    // One byte more than the usual limit of 255, so the system itself rejects the name.
    const std::string tooLong = std::string(256, 'n');
    const struct {
        std::string out;
        const char* reason;
    } cases[] = {
        {"missing/out.qrb", "No such file or directory"},
        {"file/out.qrb", "Not a directory"},
        {"directory", "Is a directory"},
        {tooLong, "File name too long"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const RunResult r = convert(dir, c.out);
        EXPECT_EQ(r.status, 1);
        // For the first case the text sought is "cannot write missing/out.qrb: No such file or
        // directory; any file there is as it was".
        EXPECT_NE(r.err.find("cannot write " + c.out + ": " + c.reason + "; any file there is as it was"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"directory", "file", "in.qrb"}));
        EXPECT_TRUE(fs::is_empty(dir.file("directory")));
    }
}

// Under a file-size limit smaller than a program (though not than the
// message, which goes to a file too), convert and import fail
// with the system's reason instead of SIGXFSZ ending the tool, and leave
// neither a temporary nor a changed OUT.
TEST(LibrarianFiles, AFileSizeLimitFailsTheWriteWithTheReason) {
    FilesDir dir;
    dir.writeText("out.qrb", "old");
    ASSERT_EQ(tool(dir, {"export", "in.qrb"}).status, 0);
    dir.writeText("in.txt", tool(dir, {"export", "in.qrb"}).out);
    const std::vector<std::string> commands[] = {
        {"convert", "--to", "fixed", "in.qrb", "out.qrb"},
        {"import", "--to", "float", "in.txt", "out.qrb"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command[0]);
        std::vector<std::string> args = {"--fsize=100", kTool};
        args.insert(args.end(), command.begin(), command.end());
        const RunResult r = testsupport::runProgram(dir, "/usr/bin/prlimit", args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("cannot write out.qrb: File too large"), std::string::npos) << r.err;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.qrb", "in.txt", "out.qrb"}));
        EXPECT_EQ(dir.readText("out.qrb"), "old");
    }
}

// Memory that runs out ends the librarian with a message naming the command
// and status 1, never an abort, and OUT stays as it was: import's 1 MiB
// buffer for the text is the allocation that fails.
TEST(LibrarianFiles, RunningOutOfMemorySaysSoAndLeavesOutAsItWas) {
#ifndef SYNTH_FAIL_ALLOCATIONS_LIB
    GTEST_SKIP() << "no preloaded allocator in this build (sanitizers or an emulator come first)";
#else
    FilesDir dir;
    dir.writeText("out.qrb", "old");
    dir.writeText("in.txt", tool(dir, {"export", "in.qrb"}).out);
    const RunResult r = testsupport::runProgram(
        dir, "/usr/bin/env",
        {std::string("LD_PRELOAD=") + SYNTH_FAIL_ALLOCATIONS_LIB, "SYNTH_TEST_FAIL_NEW_BYTES=1048576", kTool, "import",
         "--to", "float", "in.txt", "out.qrb"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("synth-program: out of memory while running import"), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.qrb", "in.txt", "out.qrb"}));
    EXPECT_EQ(dir.readText("out.qrb"), "old");
#endif
}

}  // namespace
