// Writing a program file: a failure says why (the errno value, for the
// librarian's and the renderer's messages), and a device is written in place.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"
#include "tests/support/TempDirectory.h"

using programs::kProgramFileSize;
using programs::NotePlayerSettings;
using programs::ProgramImage;
using programs::saveProgram;
using programs::writeProgramFile;

namespace {

namespace fs = std::filesystem;

class WritingDir : public testsupport::TempDirectory {
public:
    WritingDir() : TempDirectory("program-writing-test-") {}
};

TEST(ProgramWriting, AFailedWriteGivesItsReasonAndLeavesNothing) {
    WritingDir dir;
    dir.writeText("file", "x");
    fs::create_directory(dir.file("PRG01.QRB"));
    const ProgramImage image;
    const struct {
        const char* name;
        std::string path;
        int reason;
    } cases[] = {
        {"no such directory", dir.file("missing/PRG00.QRB"), ENOENT},
        {"below a regular file", dir.file("file/PRG00.QRB"), ENOTDIR},
        {"a directory", dir.file("PRG01.QRB"), EISDIR},
        {"a name too long", dir.file(std::string(256, 'n')), ENAMETOOLONG},
        {"a device that is full", "/dev/full", ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int reason = -1;
        errno = 0;
        EXPECT_EQ(writeProgramFile(c.path.c_str(), image.bytes(), kProgramFileSize, &reason), 1);
        EXPECT_EQ(reason, c.reason) << std::strerror(reason);
        EXPECT_EQ(errno, c.reason) << "errno holds it too, for callers that do not ask";
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"PRG01.QRB", "file"}));
        EXPECT_TRUE(fs::is_empty(dir.file("PRG01.QRB")));
    }
    int reason = -1;
    EXPECT_EQ(writeProgramFile(dir.file("PRG00.QRB").c_str(), image.bytes(), kProgramFileSize, &reason), 0);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(dir.read("PRG00.QRB"), std::vector<char>(image.bytes(), image.bytes() + kProgramFileSize));
}

// Renaming over a device would put a program file in its place; it is
// written as it is, as opening it for writing would.
TEST(ProgramWriting, ADeviceIsWrittenInPlace) {
    engine::Synth synth(64, 44100);
    EXPECT_EQ(saveProgram(synth, "/dev/null", NotePlayerSettings{}), 0);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
