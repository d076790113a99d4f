// What the librarian's tests share: a private directory, running a program
// in it as a user would, and building program images field by field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "engine/ProgramFile.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"
#include "tools/librarian/SampleWord.h"

using testsupport::readFile;
using testsupport::RunResult;
using testsupport::runProgram;  // exe with args in a TestDir, standard input from a file there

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
