// synth-program run as a user runs it, on programs the renderers of both
// number types write, and the renderers playing what it converts.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LibrarianTestSupport.h"
#include "ProgramFixtures.h"
#include "apps/librarian/ProgramText.h"

using librarian::floatOfWord;
using librarian::programText;
using programs::FieldType;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::ProgramImage;
using programs::SampleFormat;
using testsupport::bytesOf;
using testsupport::FixtureLoads;
using testsupport::getLe;
using testsupport::ProgramFixture;
using testsupport::programFixtures;
using testsupport::readFile;
using testsupport::runProgram;
using testsupport::RunResult;
using testsupport::setInt;
using testsupport::TestDir;
using testsupport::truncatedValid;
using testsupport::validProgramBytes;

#ifndef SYNTH_PROGRAM_EXE
#error "SYNTH_PROGRAM_EXE must name the synth-program executable"
#endif

namespace {

const std::string kTool = SYNTH_PROGRAM_EXE;
// Index 0 is the float program and 1 the fixed-point one, here and in kTypeName. The tests call
// that index t, so 1 - t is the other type.
const std::string kRenderer[2] = {SYNTH_RENDER_FLOAT_EXE, SYNTH_RENDER_FIXED_EXE};
const char* const kTypeName[2] = {"float", "fixed"};

// Knobs and buttons away from the defaults: cutoff, resonance, envelope 2,
// delay time and wet level, tremolo, LFO 1 rate, pulse-width depth;
// oscillator 2 to Triangle, oscillator 1 an octave up, the second filter on.
const char* const kEditScore =
    "knob 33 40\nknob 34 100\nknob 35 30\nknob 4 20\nknob 5 60\nknob 6 40\nknob 40 30\nknob 42 90\n"
    "knob 38 -40\nknob 8 110\nknob 19 25\npress 20\npress 14\npress 30\n";

// ADD_FAILURE marks the test as failed but lets it run on, which a function returning a value
// needs, as the fatal assertions of GoogleTest only work in void functions. An unknown name
// therefore gives empty bytes to the caller.
std::vector<char> fixtureNamed(const std::string& name) {
    for (const ProgramFixture& f : programFixtures())
        if (f.name == name) return f.bytes;
    ADD_FAILURE() << "no fixture " << name;
    return {};
}

// Relative names in args end up in dir, where the tests write their inputs and read the results
// back.
RunResult tool(const TestDir& dir, const std::vector<std::string>& args) { return runProgram(dir, kTool, args); }

// Runs of spaces as one, so that lines compare without their columns.
std::string squeezed(const std::string& s) {
    // A run at the start of a line keeps one space too. Expected lines can therefore begin with a
    // space, and " 8 cutoff" cannot match inside an offset such as 168.
    std::string out;
    for (char c : s)
        if (c != ' ' || out.empty() || out.back() != ' ') out += c;
    return out;
}

// Renders score with the renderer of type t (0 float, 1 fixed) into out.wav.
RunResult render(const TestDir& dir, int t, const std::string& score) {
    // The output is headerless samples in out.raw. Each call uses the same two file names in dir,
    // so a caller has to read the samples before it renders again.
    dir.writeText("score.txt", score);
    return runProgram(dir, kRenderer[t], {"--raw", "-o", "out.raw", "score.txt"});
}

// Joins byte pairs, low byte first. Without the casts to unsigned char, a byte of 0x80 or more
// could be sign-extended and spoil the other half: 0x34, 0xFF must give 0xFF34, which is -204. An
// odd last byte is dropped.
std::vector<std::int16_t> samplesOf(const std::vector<char>& raw) {
    std::vector<std::int16_t> s(raw.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(static_cast<unsigned char>(raw[2 * i]) | static_cast<unsigned char>(raw[2 * i + 1]) << 8);
    return s;
}

// The programs of both number types that the tests start from, made once by
// the renderers: the defaults, and an edited sound after a note has played
// (so the render loop's fields hold what it last set).
class ProgramsFromTheRenderers : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the two renderers do not start again for
    // each test. The tests only read these files and write into a directory of their own.
    static void SetUpTestSuite() {
        dir_ = new TestDir;
        for (int t = 0; t < 2; ++t) {
            const std::string type = kTypeName[t];
            // The order in the score matters: the default program is saved before the edits, and
            // the edited one after the note has sounded for 3000 samples.
            const RunResult r = render(*dir_, t,
                                       "savefile default-" + type + ".qrb\n" + kEditScore +
                                           "noteon 48\nrender 3000\nsavefile edited-" + type + ".qrb\n");
            ASSERT_EQ(r.status, 0) << r.err;
        }
    }
    // The directory has to outlive the single tests, so it is held by a static pointer and deleted
    // when the suite ends.
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    // Gives the file's path in the shared directory, such as that of edited-fixed.qrb, because the
    // tests run the tool with another directory.
    static std::string program(const std::string& kind, int t) { return dir_->file(kind + "-" + kTypeName[t] + ".qrb"); }

    static TestDir* dir_;
};
TestDir* ProgramsFromTheRenderers::dir_ = nullptr;

// A converted program must be reported as written by the synth of its new type, with no trace of
// the old one and no problems.
TEST_F(ProgramsFromTheRenderers, ShowTellsTheNumberTypeOfDefaultEditedAndConvertedPrograms) {
    TestDir dir;
    for (int t = 0; t < 2; ++t) {
        // An assertion, since the last row below would otherwise show a missing file, or in the
        // second pass the one left from the first.
        ASSERT_EQ(tool(dir, {"convert", "--to", kTypeName[1 - t], program("edited", t), "converted.qrb"}).status, 0);
        const struct {
            std::string file;
            int type;
        } cases[] = {{program("default", t), t}, {program("edited", t), t}, {dir.file("converted.qrb"), 1 - t}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file);
            const RunResult r = tool(dir, {"show", c.file});
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            const std::string says = std::string("number type: ") + kTypeName[c.type] + ", written by synth-" + kTypeName[c.type] + ": ";
            EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("problems: none"), std::string::npos) << r.out;
        }
    }
}

// Knob positions are worked back from the stored values with the fraction dropped, so they can
// come out one lower than set. Envelope 2 attack was set at 20, but the float -0.685039401 lies
// just below 20 x 2 / 127 - 1 = -0.685039370 and reads as 19. The delay knob at 30 gives 44100 x
// 30 / 127 = 10417 samples, which is 29.999 steps and reads as 29.
TEST_F(ProgramsFromTheRenderers, ShowGivesValuesAndKnobPositionsInEachProgramsArithmetic) {
    TestDir dir;
    // Cutoff knob turned to 40: -0.37007874 in float, which reads back as 40;
    // raw -388056 (40 x 2^21 / 127 - 2^20) in Q20, which reads back one lower, as every position
    // between the ends does there.
    const struct {
        int type;
        std::vector<std::string> lines;
    } cases[] = {
        {0, {" 8 cutoff -0.370078743 knob 33 at 40\n", " 40 secondFilter 1 (on)\n",
             " 52 oscillator 1 transposition 1536 (an octave up)\n", " 68 oscillator 2 waveform 1 (Triangle)\n",
             " 108 envelope 2 attack -0.685039401 knob 4 at 19\n",
             " 168 delay length 10417 samples (0.2362 s) knob 40 at 29\n"}},
        {1, {" 8 cutoff -0.370079041 (raw -388056) knob 33 at 39\n",
             " 108 envelope 2 attack -0.68503952 (raw -718316) knob 4 at 19\n",
             " 168 delay length 10417 samples (0.2362 s) knob 40 at 29\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kTypeName[c.type]);
        const RunResult r = tool(dir, {"show", program("edited", c.type)});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string out = squeezed(r.out);
        // The expected lines end in a newline, so nothing may follow the knob position.
        for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "in\n" << out;
    }
}

// The files must be equal byte for byte, so the exported text has to carry enough digits to
// restore each float exactly, and each field of the file.
TEST_F(ProgramsFromTheRenderers, ExportThenImportGivesBackTheSameBytes) {
    TestDir dir;
    for (const char* kind : {"default", "edited"}) {
        for (int t = 0; t < 2; ++t) {
            SCOPED_TRACE(std::string(kind) + " " + kTypeName[t]);
            // The text comes on standard output and is saved by the test; anything on standard
            // error would mean that the export had something to complain about.
            const RunResult text = tool(dir, {"export", program(kind, t)});
            ASSERT_EQ(text.status, 0) << text.err;
            EXPECT_TRUE(text.err.empty()) << text.err;
            dir.writeText("sound.txt", text.out);
            ASSERT_EQ(tool(dir, {"import", "--to", kTypeName[t], "sound.txt", "back.qrb"}).status, 0);
            EXPECT_EQ(dir.read("back.qrb"), readFile(program(kind, t)));

            // Into the other program the text gives what convert gives.
            ASSERT_EQ(tool(dir, {"import", "--to", kTypeName[1 - t], "-"}).status, 2) << "import needs TEXT and OUT";
            // The single dash makes import read the text from standard input, which runProgram
            // takes from sound.txt.
            const RunResult other = runProgram(dir, kTool, {"import", "--to", kTypeName[1 - t], "-", "other.qrb"}, "sound.txt");
            ASSERT_EQ(other.status, 0) << other.err;
            ASSERT_EQ(tool(dir, {"convert", "--to", kTypeName[1 - t], program(kind, t), "converted.qrb"}).status, 0);
            // Importing a text into the other type and converting the program directly must round
            // alike, or these files would differ.
            EXPECT_EQ(dir.read("other.qrb"), dir.read("converted.qrb"));
        }
    }
}

TEST_F(ProgramsFromTheRenderers, ConvertingThereAndBackKeepsEveryIntegerAndEveryValueWithinOneStep) {
    TestDir dir;
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(kTypeName[t]);
        ASSERT_EQ(tool(dir, {"convert", "--to", kTypeName[1 - t], program("edited", t), "there.qrb"}).status, 0);
        ASSERT_EQ(tool(dir, {"convert", "--to", kTypeName[t], "there.qrb", "back.qrb"}).status, 0);
        const std::vector<char> original = readFile(program("edited", t));
        const std::vector<char> back = dir.read("back.qrb");
        // The loop below reads both files at the same offsets, so the sizes have to agree first.
        ASSERT_EQ(back.size(), original.size());
        if (t == 1) {
            EXPECT_EQ(back, original) << "Q20 to float is exact, and back again";
            continue;
        }
        for (int i = 0; i < kProgramFieldCount; ++i) {
            SCOPED_TRACE(kProgramFields[i].name);
            const std::uint32_t a = getLe(original, kProgramFields[i].offset), b = getLe(back, kProgramFields[i].offset);
            // Fields that are not samples are compared as 32-bit words and must not change at all.
            // A float sample passes through Q20, whose step is 1 / 1048576, so it may move by less
            // than that.
            if (kProgramFields[i].type != FieldType::Sample) EXPECT_EQ(a, b);
            else EXPECT_LT(std::fabs(floatOfWord(a) - floatOfWord(b)), 1.0f / 1048576.0f);
        }
    }
}

TEST_F(ProgramsFromTheRenderers, ConvertingToItsOwnTypeOrAProgramOfZerosKeepsTheBytes) {
    TestDir dir;
    // The two integers are not 0, which shows that only the Sample fields decide whether a program
    // counts as zeros. A 0 is the same word in float and in Q20, so there is nothing to convert.
    ProgramImage zeroValues;
    setInt(zeroValues, "arpRange", 4);
    setInt(zeroValues, "delay length", 10417);
    dir.write("zeros.qrb", bytesOf(zeroValues));
    const struct {
        std::string in;
        const char* to;
        const char* says;
    } cases[] = {
        {program("edited", 0), "float", "is already a float program"},
        {program("edited", 1), "fixed", "is already a fixed program"},
        {dir.file("zeros.qrb"), "fixed", "every Sample field is 0, which both programs read alike"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const RunResult r = tool(dir, {"convert", "--to", c.to, c.in, "out.qrb"});
        // Having nothing to convert is a success: the tool says so on standard error and still
        // writes the output file.
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(dir.read("out.qrb"), readFile(c.in));
    }
}

// Exit status 0 means that the program loads as written, even when its number type cannot be told.
// Values changed on loading and a damaged layout both give 1.
TEST(CommandLine, ShowSaysPlainlyWhatItCannotTellAndWhatIsWrong) {
    TestDir dir;
    ProgramImage zeroValues;
    setInt(zeroValues, "arpRange", 4);
    setInt(zeroValues, "delay length", 10417);
    dir.write("zeros.qrb", bytesOf(zeroValues));
    const RunResult zeros = tool(dir, {"show", "zeros.qrb"});
    EXPECT_EQ(zeros.status, 0) << "a program of zeros loads in either program as written";
    const std::string out = squeezed(zeros.out);
    EXPECT_NE(out.find("number type: cannot be told: every Sample field is 0, which both programs read alike\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find(" 4 volume 0 knob 37 at 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" 168 delay length 10417 samples (0.2362 s) knob 40 at 29\n"), std::string::npos) << out;

    dir.write("values.qrb", fixtureNamed("engine-values-out-of-range.qrb"));
    const RunResult values = tool(dir, {"show", "values.qrb"});
    EXPECT_EQ(values.status, 1);
    // The five are the offsets 40, 52, 68, 72 and 168, which the check test below looks for one by
    // one.
    EXPECT_NE(values.out.find("problems: 5\n"), std::string::npos) << values.out;
    EXPECT_NE(values.out.find("    offset 68: oscillator 2 waveform: changed when loaded: 99 is not a waveform"),
              std::string::npos)
        << values.out;

    // A cut at 102 bytes falls inside the field at offset 100, the release of envelope 1. The
    // report leaves out the fields from that envelope's attack on.
    dir.write("short.qrb", truncatedValid(102));
    const RunResult damaged = tool(dir, {"show", "short.qrb"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("layout: damaged: the programs refuse it"), std::string::npos) << damaged.out;
    EXPECT_NE(damaged.out.find("(the fields from 'envelope 1 attack' on are not in the file)"), std::string::npos)
        << damaged.out;
}

// The period of s[first, last) in samples: the lag of the highest
// autocorrelation between minLag and maxLag.
int periodOf(const std::vector<std::int16_t>& s, std::size_t first, std::size_t last, int minLag, int maxLag) {
    // The first lag is taken in any case, as no sum can be below the starting value of bestSum, so
    // silence gives minLag.
    int best = minLag;
    double bestSum = -1e300;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double sum = 0;
        // The condition keeps the second factor before last. A longer lag adds up fewer products,
        // which favours the shorter of two lags that fit equally well.
        for (std::size_t i = first; i + static_cast<std::size_t>(lag) < last; ++i) sum += double(s[i]) * s[i + static_cast<std::size_t>(lag)];
        if (sum > bestSum) bestSum = sum, best = lag;
    }
    return best;
}

// Needs first < last, with last no greater than the size: an empty range would divide 0 by 0 and
// give NaN.
double rmsOf(const std::vector<std::int16_t>& s, std::size_t first, std::size_t last) {
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(last - first));
}

TEST_F(ProgramsFromTheRenderers, AConvertedProgramSoundsTheSameInTheOtherProgram) {
    // The edited sound of each type, converted, played by the other program,
    // against the original in its own program. The two engines differ, most
    // here in the low, resonant cutoff through both filters, where the
    // fixed-point filter keeps 10 fraction bits of its coefficients (4.5 dB
    // in level, measured): the other program playing the same knob settings
    // of its own measures by how much. The converted sound must be no further
    // from the original.
    const std::string play = "noteon 45\nrender 44100\noff\nrender 22050\n";
    // Loads the program in renderer t, then holds note 45 for 44100 samples and lets it ring for
    // 22050, together 66150. The samples are returned before the next render replaces out.raw.
    const auto played = [&play](const TestDir& dir, int t, const std::string& file) {
        const RunResult r = render(dir, t, "load " + file + "\n" + play);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << "the program loads: " << r.err;
        const std::vector<std::int16_t> s = samplesOf(dir.read("out.raw"));
        // Not a fatal assertion, because the lambda returns a value. The size check after the
        // three renders is what stops the test before it reads beyond the end.
        EXPECT_EQ(s.size(), 66150u);
        return s;
    };
    // Level of b over a: twice the amplitude gives about 6 dB, half gives about -6 dB.
    const auto decibels = [](double a, double b) { return 20.0 * std::log10(b / a); };
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(std::string("from ") + kTypeName[t]);
        TestDir dir;
        ASSERT_EQ(tool(dir, {"convert", "--to", kTypeName[1 - t], program("edited", t), "converted.qrb"}).status, 0);
        const std::vector<std::int16_t> original = played(dir, t, program("edited", t));
        const std::vector<std::int16_t> converted = played(dir, 1 - t, "converted.qrb");
        // The other program's own version of the edited sound, which serves as the yardstick for
        // how far the two engines are apart.
        const std::vector<std::int16_t> native = played(dir, 1 - t, program("edited", 1 - t));
        if (converted.size() != 66150u || original.size() != 66150u || native.size() != 66150u) return;

        // The held note after the attack, and the release with its echoes.
        for (const auto& part : {std::pair<std::size_t, std::size_t>{4410, 44100}, {44100, 66150}}) {
            SCOPED_TRACE(part.first);
            const double levelOriginal = rmsOf(original, part.first, part.second);
            const double levelConverted = rmsOf(converted, part.first, part.second);
            const double levelNative = rmsOf(native, part.first, part.second);
            // Without this, silence could pass as a sound that stays the same.
            EXPECT_GT(levelOriginal, 1000.0) << "the sound plays";
            const double apart = std::fabs(decibels(levelOriginal, levelConverted));
            // The converted sound may be at most 0.25 dB further from the original than the other
            // engine's own version is.
            EXPECT_LE(apart, std::fabs(decibels(levelOriginal, levelNative)) + 0.25)
                << levelOriginal << " against " << levelConverted << ", the other's own " << levelNative;
            // A limit that does not depend on the yardstick, so a large distance of the native
            // sound cannot excuse an equally large one here.
            EXPECT_LT(apart, 5.0);
        }
        // A3 is 220 Hz: 200.45 samples a period.
        const int period = periodOf(original, 22050, 26460, 100, 400);
        EXPECT_NEAR(period, 200, 1);
        // The pitch must agree to the sample, unlike the level, which may differ between the
        // engines.
        EXPECT_EQ(periodOf(converted, 22050, 26460, 100, 400), period);
        EXPECT_EQ(periodOf(native, 22050, 26460, 100, 400), period);
    }
}

TEST(CommandLine, CheckReportsEachFixtureProblemWithItsOffset) {
    TestDir dir;
    std::vector<std::string> args{"check"};
    // One run gets every fixture, so a damaged file must not keep check from going on to those
    // after it.
    for (const ProgramFixture& f : programFixtures()) args.push_back(std::string(PROGRAM_FIXTURE_DIR) + "/" + f.name);
    const RunResult r = tool(dir, args);
    // One file with a problem is enough for status 1, although others in the same run are fine.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.empty()) << r.err;
    for (const ProgramFixture& f : programFixtures()) {
        SCOPED_TRACE(f.name);
        const std::string file = std::string(PROGRAM_FIXTURE_DIR) + "/" + f.name + ": ";
        if (f.outcome == FixtureLoads) {
            // Loaded as written unless some value is out of range.
            const bool asWritten = f.name == "valid.qrb" || f.name == "trailing-bytes.qrb" ||
                                   f.name == "oversized-delay-block.qrb" || f.name == "count-at-limit.qrb";
            // check prints nothing for a file that loads as written, so the file's name must be
            // absent for the four listed fixtures and present for the other loadable ones. The
            // colon and space at the end of the searched text make sure that the whole name is
            // matched.
            EXPECT_EQ(r.out.find(file) == std::string::npos, asWritten) << r.out;
            continue;
        }
        // For a fixture that does not load, the offset and the field come from the fixture table,
        // so the tool has to point at the very place that was damaged.
        const std::string line = file + "offset " + std::to_string(f.offset) + ": " + f.field + ": damaged: ";
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
    }
    // Every value out of range gets its own line.
    const std::string valuesFile = std::string(PROGRAM_FIXTURE_DIR) + "/engine-values-out-of-range.qrb: offset ";
    for (const char* at : {"40: secondFilter", "52: oscillator 1 transposition", "68: oscillator 2 waveform",
                           "72: oscillator 2 transposition", "168: delay length: changed when loaded"})
        EXPECT_NE(r.out.find(valuesFile + at), std::string::npos) << at << "\nin\n" << r.out;
    // An enumerated field says what it loads as.
    EXPECT_NE(r.out.find(std::string(PROGRAM_FIXTURE_DIR) +
                         "/unknown-waveform.qrb: offset 48: oscillator 1 waveform: changed when loaded: 99 is not a "
                         "waveform (0 Pulse, 1 Triangle, 2 Saw); loads as 3, no waveform: the oscillator is silent\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(valuesFile + "40: secondFilter: changed when loaded: 7 is neither 0 (off) nor 1 (on); loads as 1: "
                                      "the second filter runs\n"),
              std::string::npos)
        << r.out;
    const std::string playerFile = std::string(PROGRAM_FIXTURE_DIR) + "/note-player-out-of-range.qrb: offset ";
    // Offsets 180 to 204 in steps of 4 are seven fields, and each needs a line of its own.
    for (int offset = 180; offset < 208; offset += 4)
        EXPECT_NE(r.out.find(playerFile + std::to_string(offset) + ": "), std::string::npos) << offset;

    const RunResult valid = tool(dir, {"check", std::string(PROGRAM_FIXTURE_DIR) + "/valid.qrb"});
    EXPECT_EQ(valid.status, 0);
    // With a single good file nothing at all is printed, so a script can rely on the status alone.
    EXPECT_EQ(valid.out, "");
}

TEST_F(ProgramsFromTheRenderers, ListShowsEverySlotPresentOrEmpty) {
    TestDir dir;
    const std::vector<char> truncated = truncatedValid(102);
    ProgramImage zeroValues;
    setInt(zeroValues, "arpRange", 4);
    // The slots are filled with gaps between them, so that empty lines have to appear in the
    // middle as well as at the end.
    dir.write("PRG00.QRB", dir_->read("default-float.qrb"));
    dir.write("PRG02.QRB", dir_->read("edited-fixed.qrb"));
    dir.write("PRG03.QRB", truncated);
    dir.write("PRG05.QRB", bytesOf(zeroValues));
    dir.write("PRG09.QRB", fixtureNamed("engine-values-out-of-range.qrb"));
    // A directory under a slot's name exists but cannot be read as a file. It must be told from an
    // empty slot, and the slots after it must still be listed.
    std::filesystem::create_directory(dir.file("PRG12.QRB"));
    const RunResult r = tool(dir, {"list", dir.path()});
    EXPECT_EQ(r.status, 1) << "a damaged slot is a problem";

    // The whole output is compared, with its order and spacing. The edited program shows its knob
    // settings as rounded values: resonance at 100 is 100 x 2 / 127 - 1 = 0.575, and the wet level
    // at 90 is 90 / 127 = 0.709.
    const std::string expected =
        "PRG00.QRB  float   Saw, Saw (mix 0.5); filter 12 dB, cutoff 1, resonance -1; delay 0.5 s, wet 0, feedback 0.5\n"
        "PRG01.QRB  empty\n"
        "PRG02.QRB  fixed   Saw +1 oct, Triangle (mix 0.5); filter 24 dB, cutoff -0.37, resonance 0.575; delay 0.236 s, "
        "wet 0.709, feedback 0.5\n"
        "PRG03.QRB  float   DAMAGED: offset 100: envelope 1 release: damaged: the file ends before this field\n"
        "PRG04.QRB  empty\n"
        "PRG05.QRB  either  Pulse, Pulse (mix 0); filter 12 dB, cutoff 0, resonance 0; delay 0 s, wet 0, feedback 0\n"
        "PRG06.QRB  empty\nPRG07.QRB  empty\nPRG08.QRB  empty\n"
        "PRG09.QRB  float   Pulse transposed 2147483647, wave 99 transposed -2147483648 (mix 0.75); filter 24 dB, cutoff 0.25, resonance -0.5; "
        "delay 22.7 s, wet 0.5, feedback 0.25; 5 problems\n"
        "PRG10.QRB  empty\nPRG11.QRB  empty\n"
        "PRG12.QRB  UNREADABLE: Is a directory\n"
        "PRG13.QRB  empty\nPRG14.QRB  empty\nPRG15.QRB  empty\n";
    EXPECT_EQ(r.out, expected);
    // Naming a file where a directory belongs gives 1, the status of a failure, and not the 2 of
    // bad usage.
    EXPECT_EQ(tool(dir, {"list", dir.file("PRG00.QRB")}).status, 1) << "not a directory";
}

TEST_F(ProgramsFromTheRenderers, RefusedOrFailedWritesLeaveWhatWasThere) {
    TestDir dir;
    dir.write("damaged.qrb", truncatedValid(100));
    dir.writeText("out.qrb", "what was there");
    dir.writeText("bad.txt", "type fixed\nvolume = 1\n");
    // Every field well formed, but a volume the float program refuses.
    std::string loud = programText(ProgramImage(), SampleFormat::Float);
    // The 10 is the length of "volume = 0", so only the number changes and the text remains well
    // formed.
    loud.replace(loud.find("volume = 0"), 10, "volume = 3000");
    dir.writeText("loud.txt", loud);
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"damaged input", {"convert", "--to", "fixed", "damaged.qrb", "out.qrb"}, "damaged.qrb is damaged"},
        {"faulty text", {"import", "--to", "fixed", "bad.txt", "out.qrb"}, "bad.txt: no value for 'cutoff'; nothing written"},
        {"refused values", {"import", "--to", "float", "loud.txt", "out.qrb"},
         "out.qrb: offset 4: volume: damaged: 3000: magnitude beyond 2048"},
        {"no such input", {"convert", "--to", "fixed", "missing.qrb", "out.qrb"}, "cannot read missing.qrb"},
        {"no such directory", {"convert", "--to", "fixed", program("default", 0), "no/such/dir.qrb"}, "cannot write no/such/dir.qrb"},
        {"export damaged", {"export", "damaged.qrb"}, "damaged.qrb is damaged"},
    };
    // The rows share one directory and run in order, so a row that wrote something would also show
    // in the rows after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = tool(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Checked for each row, also for those that name another output or none, as none of them
        // may touch this file.
        EXPECT_EQ(dir.readText("out.qrb"), "what was there");
        // Comparing the full list of names finds a temporary file whatever it is called.
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"bad.txt", "damaged.qrb", "loud.txt", "out.qrb"}))
            << "no temporary left";
    }
}

// A number in a text that is out of the field's range, of any size, is
// told from one that is no number at all; nothing is written either way.
TEST(CommandLine, ImportSaysWhetherANumberIsTooLargeTooSmallOrNoNumber) {
    TestDir dir;
    dir.writeText("out.qrb", "what was there");
    const std::string floats = programText(ProgramImage(), SampleFormat::Float);
    const std::string fixed = programText(ProgramImage(), SampleFormat::Q20);
    // The numbers lie just beyond the 32-bit range, as 2147483648 does, and beyond 64 bits, as
    // 9223372036854775808 = 2^63 does. The second kind would overflow a 64-bit parser and must
    // still be called too large, or too small when negative. The rows with the fixed text show
    // that the type of the text, not the target named by --to, decides how a Sample field is read.
    const struct {
        const std::string* text;
        const char* field;  // "FIELD = 0" at a line's start becomes "FIELD = value"
        const char* value;
        const char* says;
    } cases[] = {
        {&floats, "arpMode", "9223372036854775808", "'arpMode': '9223372036854775808' is too large (at most 2147483647)"},
        {&floats, "arpMode", "2147483648", "'arpMode': '2147483648' is too large (at most 2147483647)"},
        {&floats, "arpMode", "-2147483649", "'arpMode': '-2147483649' is too small (at least -2147483648)"},
        {&floats, "arpMode", "-99999999999999999999", "'arpMode': '-99999999999999999999' is too small (at least -2147483648)"},
        {&floats, "arpMode", "three", "'arpMode' needs an integer: 'three' is not a decimal integer"},
        {&floats, "arpMode", "0x10", "'arpMode' needs an integer: '0x10' is not a decimal integer"},
        {&fixed, "volume", "9223372036854775808", "'volume': '9223372036854775808' is too large (at most 2147483647)"},
        {&fixed, "volume", "1.0",
         "'volume' needs a Q20 raw value (1.0 is 1048576): '1.0' is not a decimal integer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        std::string text = *c.text;
        // The newline in front ties the match to the start of a line, so a field whose name merely
        // ends in the same word is not changed by mistake.
        const std::string line = std::string("\n") + c.field + " = 0";
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, line.size(), std::string("\n") + c.field + " = " + c.value);
        dir.writeText("edited.txt", text);
        const RunResult r = tool(dir, {"import", "--to", "float", "edited.txt", "out.qrb"});
        EXPECT_EQ(r.status, 1);
        // The searched text runs from the colon before the message to the end of its line, so
        // nothing may stand between the reason and the closing words.
        EXPECT_NE(r.err.find(std::string(": ") + c.says + "; nothing written\n"), std::string::npos) << r.err;
        EXPECT_EQ(dir.readText("out.qrb"), "what was there");
    }
}

// Usage errors give status 2, which sets them apart from the 1 given for files that are damaged or
// cannot be read. The rows cover missing commands, unknown commands and options, options that
// exclude each other, a missing or unknown type, and too few or too many names.
TEST(CommandLine, BadUsageExitsWithTwoAndEveryCommandHasHelp) {
    TestDir dir;
    const std::vector<std::string> bad[] = {
        {},
        {"frobnicate"},
        {"show"},
        {"show", "--bogus", "x.qrb"},
        {"show", "--float", "--fixed", "x.qrb"},
        {"convert", "a.qrb", "b.qrb"},
        {"convert", "--to", "double", "a.qrb", "b.qrb"},
        {"convert", "--to"},
        {"convert", "--to", "fixed", "a.qrb"},
        {"export", "a.qrb", "b.qrb"},
        {"import", "--fixed", "--to", "fixed", "a.txt", "b.qrb"},
        {"list"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const RunResult r = tool(dir, args);
        EXPECT_EQ(r.status, 2);
        // The complaint goes to standard error only, so a redirected output stays empty.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Try 'synth-program "), std::string::npos) << r.err;
    }
    const RunResult top = tool(dir, {"--help"});
    EXPECT_EQ(top.status, 0);
    for (const char* command : {"show", "check", "convert", "export", "import", "list"}) {
        SCOPED_TRACE(command);
        EXPECT_NE(top.out.find(std::string("  ") + command + " "), std::string::npos) << top.out;
        const RunResult r = tool(dir, {command, "--help"});
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 can only match at the very start, so this tests that the help
        // begins with the usage line.
        EXPECT_EQ(r.out.rfind(std::string("usage: synth-program ") + command + " ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// A name from outside is shown with its control characters and the bytes
// that are not UTF-8 as \xNN, in every command, on standard output and in
// messages alike: a file name with an escape sequence cannot clear the
// terminal. Once for a name that does not exist, once for a file of that
// name that does.
TEST(LibrarianCommandLine, NamesFromOutsideAreShownWithTheirControlBytesEscaped) {
    // A hex escape in a literal goes on for as long as hex digits follow; the bracket and the dot
    // end the two used here.
    const std::string name = "no\x1b[2Jsuch\n\xff.qrb";
    // The doubled backslashes stand for single ones: this is the text as a terminal should show
    // it, with the line break written as \x0a.
    const std::string shown = "no\\x1b[2Jsuch\\x0a\\xff.qrb";
    const std::vector<std::vector<std::string>> commands = {
        {"show", name},     {"check", name},           {"export", name}, {"convert", "--to", "fixed", name, "out.qrb"},
        {"list", name},     {"import", "--to", "float", name, "out.qrb"}, {"show", "--to", name},
    };
    for (const bool exists : {false, true}) {
        // A new directory for each pass, so that no out.qrb is left over from the commands of the
        // first.
        TestDir dir;
        if (exists) dir.write(name, validProgramBytes());
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command[0] + (exists ? " of an existing file" : " of a missing name"));
            const RunResult r = tool(dir, command);
            const std::string all = r.out + r.err;
            // Only the escape byte and the byte 0xff are searched for, since the output has line
            // breaks of its own. The line break in the name is covered by the search for the shown
            // form below.
            EXPECT_EQ(all.find_first_of("\x1b\xff"), std::string::npos) << all;
            if (command[0] == "show" && command.size() == 3) continue;  // the usage message names no file
            // What names the file: a message, the report's heading, or (check
            // and export of a good file, convert) nothing at all.
            const bool quiet = exists && (command[0] == "check" || command[0] == "export" || command[0] == "convert");
            // The remaining commands must name the file even when it exists: show in its heading,
            // list because it is no directory, and import because a program is no text.
            if (!quiet) {
                EXPECT_NE(all.find(shown), std::string::npos) << all;
            }
        }
    }
}

}  // namespace
