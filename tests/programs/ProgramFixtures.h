// Program files for the tests and the fuzzer's seed corpus: one valid program
// as the float build writes it, and damaged or odd variants of it. The bytes
// are built here with the offsets written out, independently of the layout
// table under test; fixtures/ holds them as files (write-program-fixtures
// makes them, and a test checks that the two agree).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "programs/NotePlayerSettings.h"
#include "programs/ProgramImage.h"
#include "programs/ProgramLayout.h"
#include "programs/ProgramParser.h"

namespace testsupport {

using programs::NotePlayerSettings;
using programs::ProgramProblem;

enum FixtureOutcome : int {
    FixtureLoads = 0,           // accepted by both builds
    FixtureDamaged = 1,         // refused by both builds
    FixtureDamagedAsFloat = 2,  // a float field NaN, infinite or too large: refused by the float build only
};

struct ProgramFixture {
    std::string name;  // file name in fixtures/
    std::vector<char> bytes;
    FixtureOutcome outcome;
    // For a refused file, the first problem the parse reports and where.
    ProgramProblem problem;
    int offset;
    const char* field;
};

// The valid program every fixture starts from, in float bits. Its values are
// exact in float and in Q20 and differ from the synth's defaults.
namespace validProgram {
inline constexpr float kVolume = 1.0f, kCutoff = 0.25f, kResonance = -0.5f, kEnv2ToCutoff = 0.125f,
                       kOscillatorMix = 0.75f, kEnv1ToWidth1 = -0.25f, kEnv1ToWidth2 = 0.5f,
                       kLfo1ToAmplitude = -0.125f, kLfo2ToCutoff = 0.375f;
inline constexpr int kSecondFilter = 1;
inline constexpr int kWaveform[2] = {0, 1};
inline constexpr int kTranspose[2] = {-1536, 1536};
inline constexpr float kWidth[2] = {0.0f, -0.5f}, kAmplitude[2] = {0.5f, 0.25f};
inline constexpr float kAdsr[2][4] = {{-0.75f, -0.5f, 0.5f, -0.25f}, {0.25f, 0.5f, -0.5f, 0.75f}};
inline constexpr float kFilterCutoff[2] = {0.5f, -0.5f}, kFilterResonance[2] = {-0.75f, 0.25f};
inline constexpr float kLfoRate[2] = {0.625f, -0.375f};
inline constexpr int kDelayLength = 11025;
inline constexpr float kDelayWet = 0.5f, kDelayFeedback = 0.25f;
inline constexpr NotePlayerSettings kPlayer = {3, 350, 2, {1, 5}, {4, 9}};
}  // namespace validProgram

std::vector<char> validProgramBytes();
std::vector<ProgramFixture> programFixtures();

// Little-endian helpers for building and reading test files.
void putLe(std::vector<char>& bytes, int offset, std::uint32_t v);
void putLeFloat(std::vector<char>& bytes, int offset, float f);
std::uint32_t getLe(const std::vector<char>& bytes, int offset);

}  // namespace testsupport
