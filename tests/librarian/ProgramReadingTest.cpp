/*
 * Checks how the bytes of a program file are read: which number type its words are taken for, how
 * much of the file is present, and which problems are reported at which offsets. The tests start
 * from valid bytes, a fixture or a default image, change chosen words, and pass the result to
 * guessNumberType or readProgram. Expectations separate damage, which makes a file unloadable,
 * from values that load altered and values that load as written but are out of range. Offsets
 * count bytes in the file as given, so they shift when a block is oversized.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LibrarianTestSupport.h"
#include "ProgramFixtures.h"
#include "apps/librarian/ProgramConversion.h"
#include "apps/librarian/ProgramReading.h"
#include "apps/librarian/ProgramReport.h"

using librarian::convertedProgram;
using librarian::FileProblem;
using librarian::guessNumberType;
using librarian::intOfWord;
using librarian::NumberTypeGuess;
using librarian::numberTypeText;
using librarian::NumberTypeVerdict;
using librarian::ProblemClass;
using librarian::problemLine;
using librarian::ProgramReading;
using librarian::readProgram;
using librarian::setWordAt;
using programs::blockNumber;
using programs::kProgramBlocks;
using programs::kProgramFields;
using programs::ProgramBlock;
using programs::ProgramImage;
using programs::SampleFormat;
using testsupport::bytesOf;
using testsupport::fieldNamed;
using testsupport::FixtureLoads;
using testsupport::ProgramFixture;
using testsupport::programFixtures;
using testsupport::putLe;
using testsupport::putLeFloat;
using testsupport::setFloat;
using testsupport::setInt;
using testsupport::setQ20;
using testsupport::truncatedValid;
using testsupport::validProgramBytes;
using testsupport::wordNamed;

namespace {

// Without a type the reader goes by its guess from the data; with one, the given type decides.
ProgramReading read(const std::vector<char>& bytes, std::optional<SampleFormat> type = std::nullopt) {
    return readProgram(bytes.data(), static_cast<int>(bytes.size()), type);
}

// For complete files only: the check on the block count fails the test if the bytes end early, as
// the image would then not come wholly from the file.
ProgramImage imageOf(const std::vector<char>& bytes) {
    const ProgramReading r = read(bytes);
    EXPECT_EQ(r.blocksPresent, kProgramBlocks);
    return r.written;
}

// The saturated list is dropped, so this suits only images whose values fit Q20, as those of the
// valid program do.
ProgramImage toFixed(const ProgramImage& image) {
    std::vector<int> saturated;
    return convertedProgram(image, SampleFormat::Float, SampleFormat::Q20, &saturated);
}

std::string describe(const ProgramReading& r) {
    std::string s;
    for (const FileProblem& p : r.problems) s += problemLine("file", p) + "\n";
    return s;
}

// Gives the first problem at that offset, or null when there is none. The pointer goes into
// r.problems, so r must outlive it and stay unchanged.
const FileProblem* problemAt(const ProgramReading& r, int offset) {
    for (const FileProblem& p : r.problems)
        if (p.offset == offset) return &p;
    return nullptr;
}

TEST(NumberTypeGuess, TellsWhichProgramWroteEachKindOfFile) {
    const ProgramImage valid = imageOf(validProgramBytes());  // float bits, values differing from the defaults
    ProgramImage zeroValues;                                   // counts in place, every value 0
    // The bits of -0.0 are 0x80000000, not zero: read as Q20 they are -2048, out of range, so such
    // a word speaks for float.
    ProgramImage floatWithMinusZero = valid;                   // the render loop writes -0.0 widths
    setFloat(floatWithMinusZero, "oscillator 1 width", -0.0f);
    setFloat(floatWithMinusZero, "oscillator 2 width", -0.0f);
    ProgramImage onlyMinusZero;
    setFloat(onlyMinusZero, "oscillator 1 width", -0.0f);
    // The Q20 word for 0.5 is 0x00080000, a subnormal as a float, so it speaks for fixed against
    // all the others.
    ProgramImage floatWithAQ20Word = valid;  // one word pasted in from a fixed file
    setQ20(floatWithAQ20Word, "delay wet", 0.5f);
    ProgramImage fixedWithAFloatWord = toFixed(valid);
    setFloat(fixedWithAFloatWord, "cutoff", 0.25f);
    ProgramImage tied;
    setFloat(tied, "volume", 0.5f);
    setQ20(tied, "cutoff", 0.5f);
    ProgramImage outOfRangeBothWays;
    // 3.0 is too large for a volume, and its bits 0x40400000 read as Q20 are 1028, so the word
    // fits neither type.
    setFloat(outOfRangeBothWays, "volume", 3.0f);  // 1.0 read as Q20 is 1016
    ProgramImage smallValues;                      // the smallest steps of each type
    setFloat(smallValues, "lfo 1 rate", 1e-6f);
    ProgramImage smallQ20;
    setWordAt(smallQ20, fieldNamed("lfo 1 rate"), 1);  // raw 1, a subnormal as a float

    // A majority of words decides the verdict, and contested says that some word spoke for the
    // other type. A tie is therefore Unknown and contested, while a word that fits neither type
    // leaves the verdict Unknown with nothing to contest it.
    const struct {
        const char* name;
        ProgramImage image;
        NumberTypeVerdict verdict;
        bool contested;
    } cases[] = {
        {"float program", valid, NumberTypeVerdict::Float, false},
        {"the same converted to fixed", toFixed(valid), NumberTypeVerdict::Fixed, false},
        {"float with -0.0 widths", floatWithMinusZero, NumberTypeVerdict::Float, false},
        {"only a -0.0", onlyMinusZero, NumberTypeVerdict::Float, false},
        {"every value 0", zeroValues, NumberTypeVerdict::Either, false},
        {"float with one Q20 word", floatWithAQ20Word, NumberTypeVerdict::Float, true},
        {"fixed with one float word", fixedWithAFloatWord, NumberTypeVerdict::Fixed, true},
        {"one word each way", tied, NumberTypeVerdict::Unknown, true},
        {"out of range both ways", outOfRangeBothWays, NumberTypeVerdict::Unknown, false},
        {"a tiny float", smallValues, NumberTypeVerdict::Float, false},
        {"the smallest Q20 step", smallQ20, NumberTypeVerdict::Fixed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NumberTypeGuess g = guessNumberType(c.image, kProgramBlocks);
        EXPECT_EQ(g.verdict, c.verdict) << g.asFloat << " float, " << g.asFixed << " fixed, " << g.neither << " neither";
        EXPECT_EQ(g.contested(), c.contested);
        EXPECT_EQ(g.asFloat + g.asFixed + g.neither + g.zero, 29);  // every Sample field counted once
    }
}

TEST(NumberTypeGuess, OnlyTheBlocksInTheFileCount) {
    // A file that breaks inside envelope 1: the synth and oscillator blocks
    // (float here) decide, and the missing rest is not taken for zeros.
    const std::vector<char> truncated = truncatedValid(102);
    const ProgramReading r = read(truncated);
    EXPECT_TRUE(r.damaged);
    // Blocks are numbered from 0 in file order, so the number of the first incomplete block is
    // also the count of complete ones before it.
    EXPECT_EQ(r.blocksPresent, blockNumber(ProgramBlock::Envelope1));
    EXPECT_EQ(r.guess.verdict, NumberTypeVerdict::Float);
    // Nine Sample fields of the synth block and two of each oscillator. The envelope 1 sustain at
    // offset 96 is whole in these 102 bytes, but is not counted because its block is incomplete.
    EXPECT_EQ(r.guess.asFloat + r.guess.asFixed + r.guess.neither + r.guess.zero, 9 + 2 + 2);
}

TEST(ProgramReading, EachFixtureProblemIsReportedAtItsOffset) {
    for (const ProgramFixture& f : programFixtures()) {
        SCOPED_TRACE(f.name);
        const ProgramReading r = read(f.bytes);
        EXPECT_EQ(r.format, SampleFormat::Float) << "the fixtures are float files";
        EXPECT_EQ(r.damaged, f.outcome != FixtureLoads) << describe(r);
        if (f.outcome == FixtureLoads) continue;
        // A file may also have problems of other kinds, listed earlier, so the first one of the
        // Damage kind is sought; that is the one the fixture's offset and field describe.
        const FileProblem* first = nullptr;
        for (const FileProblem& p : r.problems)
            if (p.kind == ProblemClass::Damage && !first) first = &p;
        ASSERT_NE(first, nullptr) << describe(r);
        EXPECT_EQ(first->offset, f.offset) << describe(r);
        EXPECT_STREQ(kProgramFields[first->field].name, f.field);
    }
}

TEST(ProgramReading, ValuesTheProgramsNeverWriteAreNamedWithWhatLoadingDoes) {
    // engine-values-out-of-range.qrb, note-player-out-of-range.qrb and
    // negative-delay-length.qrb load, but not all as written.
    std::vector<char> b = validProgramBytes();
    putLe(b, 40, 7);                    // second filter
    putLe(b, 52, 0x7FFFFFFF);           // oscillator 1 transposition
    putLe(b, 48, 3);                    // oscillator 1 waveform: none, which loads as it is
    putLe(b, 68, 99);                   // oscillator 2 waveform
    putLe(b, 168, 1000000);             // delay length beyond the line
    putLeFloat(b, 4, 1.5f);             // volume
    putLeFloat(b, 96, 3.0f);            // envelope 1 sustain: clamped when loaded
    putLeFloat(b, 132, -2.0f);          // filter 1 resonance: clamped when loaded
    putLeFloat(b, 172, 1e-40f);         // delay wet, a subnormal
    putLe(b, 188, 0);                   // arpRange: 1 .. 5
    const ProgramReading r = read(b);
    ASSERT_FALSE(r.damaged) << describe(r);
    ASSERT_EQ(r.format, SampleFormat::Float);

    // OutOfRange marks a value that loads as written, such as the volume of 1.5; ChangedOnLoad
    // marks one that the loader replaces, such as the sustain of 3 that becomes 1.
    const struct {
        int offset;
        ProblemClass kind;
        const char* says;
    } expected[] = {
        {4, ProblemClass::OutOfRange, "1.5 is outside 0 .. 1"},
        {40, ProblemClass::ChangedOnLoad, "7 is neither 0 (off) nor 1 (on); loads as 1: the second filter runs"},
        {48, ProblemClass::OutOfRange, "3 is no waveform: the oscillator is silent"},
        {52, ProblemClass::OutOfRange, "2147483647 is not -1536, 0 or +1536"},
        {68, ProblemClass::ChangedOnLoad, "99 is not a waveform (0 Pulse, 1 Triangle, 2 Saw); loads as 3, no waveform"},
        {96, ProblemClass::ChangedOnLoad, "3 is outside -1 .. 1; loads as 1"},
        {132, ProblemClass::ChangedOnLoad, "-2 is outside -1 .. 1; loads as -1"},
        {168, ProblemClass::ChangedOnLoad, "the delay keeps the length it had"},
        {172, ProblemClass::OutOfRange, "subnormal"},
        {188, ProblemClass::ChangedOnLoad, "0 is outside 1 .. 5; loads as 1"},
    };
    // With the count equal and every distinct offset below found, there can be no problem beyond
    // those expected.
    EXPECT_EQ(r.problems.size(), std::size(expected)) << describe(r);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.offset);
        const FileProblem* p = problemAt(r, e.offset);
        ASSERT_NE(p, nullptr) << describe(r);
        EXPECT_EQ(p->kind, e.kind) << p->what;
        EXPECT_NE(p->what.find(e.says), std::string::npos) << p->what;
    }
}

TEST(ProgramReading, ProblemsAfterSkippedBytesAreAtTheirPlaceInTheFile) {
    // The delay block of oversized-delay-block.qrb holds 8 bytes more than
    // its state, so the note-player values start at 188, not 180.
    const std::vector<ProgramFixture> fixtures = programFixtures();
    std::vector<char> b;
    for (const ProgramFixture& f : fixtures)
        if (f.name == "oversized-delay-block.qrb") b = f.bytes;
    // Stops the test if no fixture has that name, as b would then be empty and the writes below
    // would have no bytes to change.
    ASSERT_EQ(b.size(), 216u);
    // In a file without the extra bytes this offset is arpRange; here it is arpMode, moved from
    // 180 by the 8 skipped bytes.
    putLe(b, 188, 99);      // arpMode
    putLe(b, 76, 0x1234);  // oscillator 2 width, before the delay block: raw 0x1234 is a subnormal float
    const ProgramReading r = read(b);
    ASSERT_FALSE(r.damaged) << describe(r);
    EXPECT_EQ(r.length, 216);
    ASSERT_EQ(r.problems.size(), 2u) << describe(r);
    // Problems come in file order: the one before the oversized block keeps its usual offset, the
    // one after it is shifted.
    EXPECT_EQ(r.problems[0].offset, 76);
    EXPECT_STREQ(kProgramFields[r.problems[0].field].name, "oscillator 2 width");
    EXPECT_EQ(r.problems[1].offset, 188);
    EXPECT_STREQ(kProgramFields[r.problems[1].field].name, "arpMode");
    EXPECT_EQ(intOfWord(wordNamed(r.written, "arpMode")), 99) << "shown as the file holds it";
}

TEST(ProgramReading, ATypeThatCannotBeToldIsAProblemOnlyWhenTheReadingsDiffer) {
    ProgramImage zeroValues;
    // A range within 1 .. 5, so that the range check adds no problem of its own to the list
    // expected to be empty.
    setInt(zeroValues, "arpRange", 4);
    const ProgramReading either = read(bytesOf(zeroValues));
    EXPECT_EQ(either.guess.verdict, NumberTypeVerdict::Either);
    EXPECT_TRUE(either.typeKnown);
    EXPECT_TRUE(either.problems.empty()) << describe(either);

    ProgramImage tied = zeroValues;
    setFloat(tied, "volume", 0.5f);
    setQ20(tied, "cutoff", 0.5f);
    const ProgramReading unknown = read(bytesOf(tied));
    EXPECT_FALSE(unknown.typeKnown);
    ASSERT_EQ(unknown.problems.size(), 1u) << describe(unknown);
    EXPECT_EQ(unknown.problems[0].kind, ProblemClass::UnknownType);
    // An offset of -1 marks a problem of the whole file, not of one field.
    EXPECT_EQ(unknown.problems[0].offset, -1);

    // Given the type, the word that does not fit it is out of range.
    const ProgramReading asFixed = read(bytesOf(tied), SampleFormat::Q20);
    ASSERT_EQ(asFixed.problems.size(), 1u) << describe(asFixed);
    // Offset 4 is the volume: the bits of 0.5f, 0x3F000000, are 1008 as Q20, far outside 0 .. 1.
    // The cutoff was written as Q20 and fits.
    EXPECT_EQ(asFixed.problems[0].offset, 4);
    EXPECT_EQ(asFixed.problems[0].kind, ProblemClass::OutOfRange);
}

TEST(ProgramReading, AFixedFileReadAsFloatIsRefusedForItsNaNs) {
    // Negative Q20 values are NaNs as floats: what the float program refuses.
    const std::vector<char> fixed = bytesOf(toFixed(imageOf(validProgramBytes())));
    EXPECT_FALSE(read(fixed).damaged);
    const ProgramReading asFloat = read(fixed, SampleFormat::Float);
    EXPECT_TRUE(asFloat.damaged);
    EXPECT_TRUE(asFloat.typeGiven);
    // The data is still judged when the type is given, so the text can tell the user that the two
    // disagree.
    EXPECT_NE(numberTypeText(asFloat).find("the data says otherwise"), std::string::npos) << numberTypeText(asFloat);
}

}  // namespace
