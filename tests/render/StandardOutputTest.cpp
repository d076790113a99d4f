// The command-line tools with a standard output that takes nothing (a full
// disk, as > /dev/full gives it): what they print there is lost, so they
// must say so on standard error and exit 1, not 0.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"

namespace {

using testsupport::RunResult;

class OutputDir : public testsupport::TempDirectory {
public:
    OutputDir() : TempDirectory("standard-output-test-") {}
};

// Runs exe with args in dir, standard output to the file or device
// outPath, standard error read back.
RunResult runWithOutput(const OutputDir& dir, const std::string& exe, const std::vector<std::string>& args,
                        const std::string& outPath) {
    const std::string err = dir.file(".stderr");
    RunResult result;
    const pid_t pid = testsupport::spawnProgramWithFiles(dir.path(), exe, args, "/dev/null", outPath, err);
    if (pid == 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.err = dir.readText(".stderr");
    return result;
}

struct ToolRun {
    const char* exe;
    std::vector<std::string> args;
    const char* name;  // as the program calls itself
};

TEST(StandardOutput, AFullStandardOutputIsAFailureWithAMessage) {
    OutputDir dir;
    dir.writeText("score.txt", "savefile program.qrb\n");
    ASSERT_EQ(testsupport::runProgram(dir, SYNTH_RENDER_FLOAT_EXE, {"-o", "out.wav", "score.txt"}).status, 0);
    dir.writeText("short.qrb", std::string(100, '\x10'));  // damaged: check reports it
    const std::vector<ToolRun> runs = {
        {SYNTH_RENDER_FLOAT_EXE, {"--help"}, "synth-render-float"},
        {SYNTH_RENDER_FIXED_EXE, {"--help"}, "synth-render-fixed"},
        {SYNTH_PROGRAM_EXE, {"--help"}, "synth-program"},
        {SYNTH_PROGRAM_EXE, {"show", "--help"}, "synth-program"},
        {SYNTH_PROGRAM_EXE, {"show", "program.qrb"}, "synth-program"},
        {SYNTH_PROGRAM_EXE, {"show", "program.qrb", "program.qrb", "program.qrb"}, "synth-program"},
        {SYNTH_PROGRAM_EXE, {"list", "."}, "synth-program"},
        {SYNTH_PROGRAM_EXE, {"check", "short.qrb"}, "synth-program"},
        {SYNTH_PROGRAM_EXE, {"export", "program.qrb"}, "synth-program"},
    };
    for (const ToolRun& run : runs) {
        std::string shown = run.name;
        for (const std::string& a : run.args) shown += " " + a;
        SCOPED_TRACE(shown);
        // Into a file the same run succeeds (check exits 1 for the damage it finds).
        const bool checking = run.args[0] == "check";
        const RunResult written = runWithOutput(dir, run.exe, run.args, dir.file("out.txt"));
        EXPECT_EQ(written.status, checking ? 1 : 0) << written.err;
        EXPECT_FALSE(dir.readText("out.txt").empty());

        const RunResult full = runWithOutput(dir, run.exe, run.args, "/dev/full");
        EXPECT_EQ(full.status, 1);
        if (run.args[0] == "export") {
            // export reports its own writes: one message, not a second one.
            EXPECT_EQ(full.err.find('\n'), full.err.size() - 1) << full.err;
        } else {
            EXPECT_EQ(full.err, std::string(run.name) + ": cannot write standard output: No space left on device\n");
        }
    }
}

}  // namespace
