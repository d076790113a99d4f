/*
 * Checks how the bytes of a program file turn into an image, a verdict of damaged or not, and a
 * list of issues. Except in the last test, bytes come from the fixtures, often with chosen offsets
 * overwritten, go through the parser, and the result is compared with what the case expects. A
 * refused file is marked damaged, while a value that can be mended loads changed and leaves an
 * issue with its place in the file and its old bits. The last test works on an image alone,
 * through its block setter. The tests share no state, but their literal offsets hold only while
 * the file layout stays as it is.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "programs/ProgramImage.h"
#include "programs/ProgramLayout.h"
#include "programs/ProgramParser.h"

using programs::blockNumber;
using programs::kArpRangeLast;
using programs::kProgramBlocks;
using programs::kProgramBlockSize;
using programs::kProgramCountedBlocks;
using programs::kProgramFields;
using programs::kProgramFileSize;
using programs::NotePlayerSettings;
using programs::parseProgram;
using programs::ProgramBlock;
using programs::ProgramImage;
using programs::ProgramIssue;
using programs::ProgramParse;
using programs::ProgramProblem;
using programs::programProblemText;
using programs::SampleFormat;
using testsupport::FixtureDamaged;
using testsupport::FixtureDamagedAsFloat;
using testsupport::getLe;
using testsupport::ProgramFixture;
using testsupport::programFixtures;
using testsupport::putLe;
using testsupport::putLeFloat;
using testsupport::validProgramBytes;

namespace validProgram = testsupport::validProgram;

namespace {

// The parser takes a pointer and an int size, so an empty vector reaches it as size 0 with a
// pointer that may be null.
ProgramParse parse(const std::vector<char>& bytes, SampleFormat format) {
    return parseProgram(bytes.data(), static_cast<int>(bytes.size()), format);
}

// Gives one line for each issue, such as "208 arpRange: " and the problem's text, and an empty
// string when there is none. The tests stream it into their failure messages.
std::string describe(const ProgramParse& p) {
    std::string s;
    for (int i = 0; i < p.issueCount; ++i) {
        const ProgramIssue& issue = p.issues[i];
        s += std::to_string(issue.offset) + " " + kProgramFields[issue.field].name + ": " +
             programProblemText(issue.problem) + "\n";
    }
    return s;
}

TEST(ProgramFile, EachFixtureParsesAsExpectedInBothSampleFormats) {
    for (const ProgramFixture& f : programFixtures()) {
        SCOPED_TRACE(f.name);
        for (SampleFormat format : {SampleFormat::Float, SampleFormat::Q20}) {
            SCOPED_TRACE(format == SampleFormat::Float ? "float" : "Q20");
            const ProgramParse p = parse(f.bytes, format);
            // The same bytes can have two outcomes: a NaN in a sample field refuses the file as
            // Float, but as Q20 those bits are an ordinary number.
            const bool refused =
                f.outcome == FixtureDamaged || (f.outcome == FixtureDamagedAsFloat && format == SampleFormat::Float);
            EXPECT_EQ(p.damaged, refused) << describe(p);
            if (!refused) {
                // Only an upper bound, because a file may go on after the program. The fixture's
                // problem, offset and field are placeholders here and are not compared.
                EXPECT_GE(static_cast<int>(f.bytes.size()), p.length);
                continue;
            }
            // A refused file reports length 0, so a caller cannot take it for a program that used
            // up some bytes.
            EXPECT_EQ(p.length, 0);
            // Stops the test before issues[0] is read from an empty list. Being an ASSERT, it also
            // skips the fixtures that are left.
            ASSERT_GE(p.issueCount, 1);
            // Only the first issue is compared, as a damaged file may report more than one.
            const ProgramIssue& first = p.issues[0];
            EXPECT_EQ(first.problem, f.problem) << describe(p);
            EXPECT_EQ(first.offset, f.offset) << describe(p);
            EXPECT_STREQ(kProgramFields[first.field].name, f.field);
        }
    }
}

TEST(ProgramFile, ValidFileGivesItsImageAndIgnoresWhatFollows) {
    std::vector<char> bytes = validProgramBytes();
    const ProgramParse plain = parse(bytes, SampleFormat::Float);
    ASSERT_FALSE(plain.damaged) << describe(plain);
    EXPECT_EQ(plain.issueCount, 0);
    EXPECT_EQ(plain.length, kProgramFileSize);
    // With no skipped bytes and no value made safe, the image is byte for byte the first
    // kProgramFileSize bytes of the file, counts included.
    EXPECT_EQ(0, std::memcmp(plain.image.bytes(), bytes.data(), kProgramFileSize));
    EXPECT_EQ(plain.image.notePlayer(), validProgram::kPlayer);

    // The 100 bytes of 0xFF would be NaN if read as floats, so reading past the program as samples
    // would show up as damage.
    bytes.resize(bytes.size() + 100, static_cast<char>(0xFF));
    const ProgramParse trailing = parse(bytes, SampleFormat::Float);
    ASSERT_FALSE(trailing.damaged);
    EXPECT_EQ(trailing.length, kProgramFileSize);
    EXPECT_EQ(0, std::memcmp(trailing.image.bytes(), plain.image.bytes(), kProgramFileSize));
}

TEST(ProgramFile, SkippedBlockBytesMoveEverythingAfterThem) {
    // Twelve extra bytes in the synth block and eight in the delay block: the
    // image is the same, and the issues name the places in this file.
    const std::vector<char> valid = validProgramBytes();
    // Bytes 0 to 43 are the synth block: its count and 40 bytes of state. The filler has to come
    // after them, since a block's skipped bytes follow its state.
    std::vector<char> bytes(valid.begin(), valid.begin() + 44);
    // 40 bytes of state and the 12 extra ones; the count does not include its own four bytes.
    putLe(bytes, 0, 52);
    bytes.insert(bytes.end(), 12, static_cast<char>(0x7F));
    bytes.insert(bytes.end(), valid.begin() + 44, valid.begin() + 180);
    // The delay count sits at 164 in the plain file and at 176 here, after the 12 inserted bytes.
    // It becomes 12 + 8 = 20.
    putLe(bytes, 164 + 12, 20);
    bytes.insert(bytes.end(), 8, static_cast<char>(0xFF));
    // The note-player values start at 180 + 12 + 8 = 200, which puts arpRange, two values further
    // on, at 208.
    bytes.insert(bytes.end(), valid.begin() + 180, valid.end());
    putLe(bytes, 208, 12);  // arpRange 12: out of range, the third value after the blocks

    const ProgramParse p = parse(bytes, SampleFormat::Float);
    ASSERT_FALSE(p.damaged) << describe(p);
    // The length counts bytes used in the file, so the 20 skipped ones are part of it although the
    // image leaves them out.
    EXPECT_EQ(p.length, kProgramFileSize + 20);
    // Compares up to 188, where arpRange lies in the image; that value was changed from 2 to 5 on
    // loading and is checked by itself.
    EXPECT_EQ(0, std::memcmp(p.image.bytes(), valid.data(), 188));
    EXPECT_EQ(p.image.notePlayer().arpRange, kArpRangeLast);
    ASSERT_EQ(p.issueCount, 1);
    EXPECT_EQ(p.issues[0].offset, 208);
    EXPECT_STREQ(kProgramFields[p.issues[0].field].name, "arpRange");
    EXPECT_EQ(p.issues[0].problem, ProgramProblem::MadeSafe);
    // The issue holds the 12 from the file, not the 5 that was loaded.
    EXPECT_EQ(p.issues[0].bits, 12u);
}

TEST(ProgramFile, FloatFilesMustHoldFiniteSamplesWithinTheQ20Range) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The next float above 2048, which is 2048 + 1/4096. Together with the 2048 cases it pins the
    // limit as inclusive on both sides.
    const float justOver = std::nextafter(2048.0f, 4096.0f);
    struct Case {
        int offset;
        float value;
        bool damaged;
        // Compared only when damaged is true; the MadeSafe in the other rows just fills the place.
        ProgramProblem problem;
    } cases[] = {
        {4, nan, true, ProgramProblem::NotFinite},         {60, inf, true, ProgramProblem::NotFinite},
        {96, -inf, true, ProgramProblem::NotFinite},       {152, 1e30f, true, ProgramProblem::SampleTooLarge},
        {172, -justOver, true, ProgramProblem::SampleTooLarge}, {176, 2048.0f, false, ProgramProblem::MadeSafe},
        {36, -2048.0f, false, ProgramProblem::MadeSafe},   {20, 1e-40f, false, ProgramProblem::MadeSafe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<char> bytes = validProgramBytes();
        putLeFloat(bytes, c.offset, c.value);
        const ProgramParse asFloat = parse(bytes, SampleFormat::Float);
        EXPECT_EQ(asFloat.damaged, c.damaged) << describe(asFloat);
        if (c.damaged) {
            ASSERT_EQ(asFloat.issueCount, 1);
            EXPECT_EQ(asFloat.issues[0].offset, c.offset);
            EXPECT_EQ(asFloat.issues[0].problem, c.problem);
            // The bits are compared as integers because a NaN never equals itself as a float.
            EXPECT_EQ(asFloat.issues[0].bits, getLe(bytes, c.offset));
        }
        // Every bit pattern is some Q20 value.
        EXPECT_FALSE(parse(bytes, SampleFormat::Q20).damaged);
    }

    // All of them at once: each one reported, in file order.
    std::vector<char> bytes = validProgramBytes();
    // The rows that load (176, 36 and 20) are written too, and must add no issue to the list.
    for (const Case& c : cases) putLeFloat(bytes, c.offset, c.value);
    const ProgramParse all = parse(bytes, SampleFormat::Float);
    EXPECT_TRUE(all.damaged);
    std::vector<int> offsets;
    for (int i = 0; i < all.issueCount; ++i) offsets.push_back(all.issues[i].offset);
    // The whole list is compared, so a parser that stopped at the first bad sample, giving only 4,
    // would fail.
    EXPECT_EQ(offsets, (std::vector<int>{4, 60, 96, 152, 172}));
}

// The note-player values in file order.
std::int32_t* playerValue(NotePlayerSettings& s, int k) {
    // This order has to match the field table from arpMode on, since k is found by name there and
    // then used as an index here. No check is made: k must be 0 to 6.
    std::int32_t* values[7] = {&s.arpMode,        &s.arpStepMs,    &s.arpRange,   &s.voiceOctave[0],
                               &s.voiceOctave[1], &s.voiceNote[0], &s.voiceNote[1]};
    return values[k];
}

TEST(ProgramFile, NotePlayerValuesOutsideTheirRangesLoadAtTheNearestEnd) {
    // The table lists counts as fields too: 11 entries for the synth, 5 for each oscillator and
    // envelope, 3 for each filter, 2 for each LFO and 4 for the delay make 45 before the note
    // player. The assertion below catches a table that has shifted.
    const int firstPlayerField = 45;
    ASSERT_STREQ(kProgramFields[firstPlayerField].name, "arpMode");
    struct Case {
        const char* field;
        std::int32_t value, loaded;
    } cases[] = {
        {"arpMode", -1, 0},          {"arpMode", 8, 7},           {"arpMode", 7, 7},
        {"arpStepMs", -5, 0},        {"arpStepMs", 1000, 999},    {"arpStepMs", 999, 999},
        {"arpRange", 0, 1},          {"arpRange", 6, 5},          {"arpRange", 1, 1},
        {"voiceOctave[0]", -1, 0},   {"voiceOctave[1]", 8, 7},    {"voiceOctave[0]", 0, 0},
        {"voiceNote[0]", 12, 11},    {"voiceNote[1]", -40, 0},    {"voiceNote[1]", 11, 11},
        {"voiceOctave[1]", std::numeric_limits<std::int32_t>::min(), 0},
        {"arpStepMs", std::numeric_limits<std::int32_t>::max(), 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        // The search has no end check, so a case's field must be spelled exactly like one of the
        // seven names in the table.
        int k = 0;  // the value's place among the seven note-player values
        while (std::string(kProgramFields[firstPlayerField + k].name) != c.field) ++k;
        const int offset = kProgramFields[firstPlayerField + k].offset;
        std::vector<char> bytes = validProgramBytes();
        putLe(bytes, offset, static_cast<std::uint32_t>(c.value));
        const ProgramParse p = parse(bytes, SampleFormat::Float);
        ASSERT_FALSE(p.damaged);
        // Starts from the valid settings and changes one value, so the comparison also shows that
        // the other six were left alone.
        NotePlayerSettings expected = validProgram::kPlayer;
        *playerValue(expected, k) = c.loaded;
        EXPECT_EQ(p.image.notePlayer(), expected);
        // A value already in its range, such as arpStepMs 999, loads unchanged and must not be
        // reported.
        EXPECT_EQ(p.issueCount, c.value == c.loaded ? 0 : 1);
        if (p.issueCount == 1) {
            EXPECT_EQ(p.issues[0].offset, offset);
            EXPECT_EQ(p.issues[0].problem, ProgramProblem::MadeSafe);
            EXPECT_EQ(p.issues[0].bits, static_cast<std::uint32_t>(c.value));  // what the file held
        }
    }
}

TEST(ProgramFile, NegativeDelayLengthLoadsAsZero) {
    // Far below 0 the delay's index arithmetic would overflow; a length above
    // any capacity is the delay's to ignore.
    struct Case {
        std::int32_t value, loaded;
        bool reported;
    } cases[] = {{-1, 0, true}, {std::numeric_limits<std::int32_t>::min(), 0, true}, {0, 0, false},
                 {1000000, 1000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::vector<char> bytes = validProgramBytes();
        // 168 is the delay length, the first value after the delay count at 164.
        putLe(bytes, 168, static_cast<std::uint32_t>(c.value));
        const ProgramParse p = parse(bytes, SampleFormat::Q20);
        ASSERT_FALSE(p.damaged);
        // Field 42 is the delay length: the delay count is field 41, and the note player starts at
        // 45.
        EXPECT_EQ(p.image.fieldBits(kProgramFields[42]), static_cast<std::uint32_t>(c.loaded));
        // An ASSERT, since issues[0] is read next. The length 1000000 must load as it is and
        // without an issue.
        ASSERT_EQ(p.issueCount, c.reported ? 1 : 0);
        if (c.reported) {
            EXPECT_STREQ(kProgramFields[p.issues[0].field].name, "delay length");
            EXPECT_EQ(p.issues[0].offset, 168);
            EXPECT_EQ(p.issues[0].problem, ProgramProblem::MadeSafe);
        }
    }
}

TEST(ProgramFile, EnumeratedFieldsOutsideTheirCodesLoadAsTheSafeOne) {
    // An unknown waveform loads as no waveform (3, silent), a second-filter
    // switch other than 0 or 1 as 1 (any value but 0 runs the filter); the
    // issue keeps what the file held. The same in either number type.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        int offset;
        const char* field;
        std::int32_t value, loaded;
    } cases[] = {
        {48, "oscillator 1 waveform", 99, 3},    {48, "oscillator 1 waveform", -1, 3},
        {48, "oscillator 1 waveform", kMin, 3},  {48, "oscillator 1 waveform", 4, 3},
        {68, "oscillator 2 waveform", kMax, 3},  {68, "oscillator 2 waveform", 3, 3},
        {68, "oscillator 2 waveform", 2, 2},     {48, "oscillator 1 waveform", 0, 0},
        {40, "secondFilter", 7, 1},              {40, "secondFilter", -1, 1},
        {40, "secondFilter", kMin, 1},           {40, "secondFilter", 1, 1},
        {40, "secondFilter", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        std::vector<char> bytes = validProgramBytes();
        putLe(bytes, c.offset, static_cast<std::uint32_t>(c.value));
        for (SampleFormat format : {SampleFormat::Float, SampleFormat::Q20}) {
            const ProgramParse p = parse(bytes, format);
            ASSERT_FALSE(p.damaged) << describe(p);
            std::int32_t loaded;
            // The image has the file's layout, so the file offset serves for both. Copying the
            // bytes into an int gives the stored number on a little-endian host.
            std::memcpy(&loaded, p.image.bytes() + c.offset, 4);
            EXPECT_EQ(loaded, c.loaded);
            // Known codes must pass without an issue, even waveform 3, which is also what an
            // unknown code becomes.
            ASSERT_EQ(p.issueCount, c.value == c.loaded ? 0 : 1) << describe(p);
            if (p.issueCount == 0) continue;
            EXPECT_EQ(p.issues[0].offset, c.offset);
            EXPECT_STREQ(kProgramFields[p.issues[0].field].name, c.field);
            EXPECT_EQ(p.issues[0].problem, ProgramProblem::UnknownCode);
            // For a waveform of 99 the image holds 3 and the issue 99, so the replaced code can
            // still be shown.
            EXPECT_EQ(p.issues[0].bits, static_cast<std::uint32_t>(c.value));
            // What loads is one of the field's codes: it parses back cleanly.
            EXPECT_EQ(parse(std::vector<char>(p.image.bytes(), p.image.bytes() + kProgramFileSize), format).issueCount, 0);
        }
    }

    // Beside other values made safe, in file order, past skipped block bytes.
    std::vector<char> bytes = validProgramBytes();
    putLe(bytes, 40, 5);
    putLe(bytes, 68, 12);
    putLe(bytes, 168, static_cast<std::uint32_t>(-3));  // delay length
    // Inserted only after the three values are written, so that those lines can use plain offsets.
    // Position 64 is the end of oscillator 1's state; what follows moves up by 8.
    bytes.insert(bytes.begin() + 64, 8, '\x55');        // 8 bytes more in oscillator 1's block
    // 16 bytes of state and 8 skipped ones. Without this the parser would take the filler for
    // oscillator 2's count.
    putLe(bytes, 44, 24);
    const ProgramParse p = parse(bytes, SampleFormat::Float);
    ASSERT_FALSE(p.damaged) << describe(p);
    ASSERT_EQ(p.issueCount, 3) << describe(p);
    EXPECT_EQ(p.issues[0].offset, 40);
    // Oscillator 2's waveform has moved from 68 to 76 and the delay length from 168 to 176, while
    // secondFilter at 40 lies before the insertion.
    EXPECT_EQ(p.issues[1].offset, 76);
    EXPECT_EQ(p.issues[1].problem, ProgramProblem::UnknownCode);
    EXPECT_EQ(p.issues[2].offset, 176);
    EXPECT_EQ(p.issues[2].problem, ProgramProblem::MadeSafe);
}

TEST(ProgramFile, ImageKeepsCountsAndTakesOnlyWholeBlocks) {
    ProgramImage image;
    // Where each counted block's count lies, in block order. Each offset is the one before plus 4
    // and that block's size, as in 0 + 4 + 40 = 44.
    const int counts[] = {0, 44, 64, 84, 104, 124, 136, 148, 156, 164};
    for (int b = 0; b < kProgramCountedBlocks; ++b) {
        std::int32_t count;
        std::memcpy(&count, image.bytes() + counts[b], 4);
        EXPECT_EQ(count, kProgramBlockSize[b]) << b;
    }
    const char state[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Refused for three reasons: 12 bytes are too few for an oscillator, 16 too many for an LFO,
    // and kProgramBlocks is one past the last block.
    EXPECT_FALSE(image.setBlock(blockNumber(ProgramBlock::Oscillator1), state, 12));
    EXPECT_FALSE(image.setBlock(blockNumber(ProgramBlock::Lfo1), state, 16));
    EXPECT_FALSE(image.setBlock(kProgramBlocks, state, 16));
    // A refused call must write nothing; a partial copy would have left the 1 from state here.
    EXPECT_EQ(image.block(ProgramBlock::Oscillator1)[0], 0);
    EXPECT_TRUE(image.setBlock(blockNumber(ProgramBlock::Oscillator2), state, 16));
    // The state goes in at 68, just behind the count at 64, which setBlock does not take from the
    // caller.
    EXPECT_EQ(0, std::memcmp(image.bytes() + 68, state, 16));
    // The bytes 1, 2, 3, 4 read as a little-endian number, the first being the lowest.
    EXPECT_EQ(image.fieldBits(kProgramFields[17]), 0x04030201u);  // oscillator 2 waveform
}

}  // namespace
