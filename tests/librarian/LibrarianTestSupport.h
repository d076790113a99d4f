// What the librarian's tests share: a private directory, running a program
// in it as a user would, and building program images field by field.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "apps/librarian/SampleWord.h"
#include "programs/ProgramImage.h"
#include "programs/ProgramLayout.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"

namespace testsupport {

using fixed::Q20;
using librarian::setWordAt;
using librarian::wordAt;
using librarian::wordOfFloat;
using librarian::wordOfInt;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::kProgramFileSize;
using programs::ProgramImage;

// A new empty directory; removed with everything in it at the end.
class TestDir : public testsupport::TempDirectory {
public:
    TestDir() : TempDirectory("librarian-test-") {}
};

inline std::vector<char> bytesOf(const ProgramImage& image) {
    return std::vector<char>(image.bytes(), image.bytes() + kProgramFileSize);
}

inline int fieldNamed(const std::string& name) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (name == kProgramFields[i].name) return i;
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// Sets a field by name: an integer, a float's bits or a Q20 raw value.
inline void setInt(ProgramImage& image, const std::string& name, std::int32_t v) {
    setWordAt(image, fieldNamed(name), wordOfInt(v));
}
inline void setFloat(ProgramImage& image, const std::string& name, float v) {
    setWordAt(image, fieldNamed(name), wordOfFloat(v));
}
inline void setQ20(ProgramImage& image, const std::string& name, float v) {
    setWordAt(image, fieldNamed(name), wordOfInt(Q20(v).raw()));
}
inline std::uint32_t wordNamed(const ProgramImage& image, const std::string& name) {
    return wordAt(image, fieldNamed(name));
}

// The first size bytes of the valid program of the program-file fixtures
// (float bits): a file that ends early.
inline std::vector<char> truncatedValid(std::size_t size) {
    std::vector<char> bytes = validProgramBytes();
    bytes.resize(size);
    return bytes;
}

struct TimedRun : RunResult {
    bool timedOut = false;  // killed at the deadline
};

// Runs exe as runProgram does, standard input from the file stdinName in dir
// (a link there to a device works too), but kills it when it has not ended
// within seconds: a read that blocks then fails its test instead of hanging
// the suite.
inline TimedRun runProgramWithin(double seconds, const TestDir& dir, const std::string& exe,
                                 const std::vector<std::string>& args, const std::string& stdinName = "") {
    const std::string in = stdinName.empty() ? "/dev/null" : dir.file(stdinName);
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    TimedRun result;
    const pid_t pid = testsupport::spawnProgramWithFiles(dir.path(), exe, args, in, out, err);
    if (pid == 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!result.timedOut && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = dir.readText(".stdout");
    result.err = dir.readText(".stderr");
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

}  // namespace testsupport
