/*
 * Checks that a program image survives being written as text and parsed back, and that a faulty
 * text is refused with a line number and a message. Inputs grow from one valid program: validImage
 * reads it as floats, fixedImage turns that into Q20, and two more builders overwrite its fields
 * with extremes. The tests export with programText, some then alter the text, and parseProgramText
 * reads it back; accepted images are compared as bytes. Altered texts are edits of a real export,
 * so the helpers lean on its layout of one newline-ended NAME = VALUE a line.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LibrarianTestSupport.h"
#include "ProgramFixtures.h"
#include "apps/librarian/ProgramConversion.h"
#include "apps/librarian/ProgramReading.h"
#include "apps/librarian/ProgramText.h"

using librarian::convertedProgram;
using librarian::parseProgramText;
using librarian::programText;
using librarian::readProgram;
using librarian::setWordAt;
using librarian::TextError;
using librarian::wordOfFloat;
using librarian::wordOfInt;
using programs::FieldType;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::ProgramImage;
using programs::SampleFormat;
using testsupport::bytesOf;
using testsupport::validProgramBytes;

namespace {

ProgramImage validImage() {
    const std::vector<char> b = validProgramBytes();
    return readProgram(b.data(), static_cast<int>(b.size()), SampleFormat::Float).written;
}

// The argument must hold float words, since the conversion is told its source is Float. The list
// of saturated fields is required by the call and dropped here.
ProgramImage fixedImage(const ProgramImage& floats) {
    std::vector<int> saturated;
    return convertedProgram(floats, SampleFormat::Float, SampleFormat::Q20, &saturated);
}

// Floats that need all nine digits, the ends of the range, -0.0, the
// smallest normal and a subnormal; every integer field at an extreme.
ProgramImage awkwardFloats() {
    ProgramImage image = validImage();
    // Bit patterns matter here, not just magnitudes: -2047.99988f is the float next to -2048, and
    // -0.0f equals 0.0f under == but differs from it in its bytes.
    const float values[] = {std::nextafter(0.1f, 1.0f), -0.0f, 1.0f / 3.0f, std::nextafter(1.0f, 0.0f),
                            std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(),
                            2048.0f, -2047.99988f, 64.0f / 127.0f - 1.0f};
    // One counter runs through both kinds of field, so the value a field gets depends on the
    // fields before it. At k = 9 a Sample field starts the nine values again, while an Int field
    // gets INT32_MIN because 9 is odd.
    int k = 0;
    for (int i = 0; i < kProgramFieldCount; ++i) {
        // A field of any other type keeps the word it has in the valid program.
        if (kProgramFields[i].type == FieldType::Sample)
            setWordAt(image, i, wordOfFloat(values[k++ % std::size(values)]));
        else if (kProgramFields[i].type == FieldType::Int)
            setWordAt(image, i, wordOfInt(k++ % 2 ? INT32_MIN : INT32_MAX));
    }
    return image;
}

ProgramImage extremeRawValues() {
    ProgramImage image = fixedImage(validImage());
    // As Q20 raw values, INT32_MIN is -2048, INT32_MAX lies one step below 2048, 1 and -1 are the
    // smallest steps from zero, and 0x100000 is 1.0.
    const std::int32_t raws[] = {INT32_MIN, INT32_MAX, -1, 1, 0x100000, -0x100000, 8256};
    int k = 0;
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (kProgramFields[i].type == FieldType::Sample) setWordAt(image, i, wordOfInt(raws[k++ % std::size(raws)]));
    return image;
}

TEST(ProgramText, ExportThenImportGivesBackTheSameBytes) {
    const struct {
        const char* name;
        ProgramImage image;
        SampleFormat format;
    } cases[] = {
        {"float program", validImage(), SampleFormat::Float},
        {"fixed program", fixedImage(validImage()), SampleFormat::Q20},
        {"awkward floats", awkwardFloats(), SampleFormat::Float},
        {"extreme Q20 raw values", extremeRawValues(), SampleFormat::Q20},
        {"every value 0", ProgramImage(), SampleFormat::Float},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = programText(c.image, c.format);
        ProgramImage back;
        SampleFormat format;
        TextError error;
        // Stops the test on failure, because the checks below use the format and image that a
        // successful parse fills in.
        ASSERT_TRUE(parseProgramText(text, &back, &format, &error)) << error.line << ": " << error.message << "\n" << text;
        EXPECT_EQ(format, c.format);
        // Comparing bytes rather than floats catches a lost sign on -0.0.
        EXPECT_EQ(bytesOf(back), bytesOf(c.image)) << text;
        EXPECT_EQ(programText(back, format), text);
    }
}

TEST(ProgramText, IsOneNamedFieldALineWithItsMeaning) {
    const std::string floats = programText(validImage(), SampleFormat::Float);
    // The newlines at both ends pin a whole line, so a longer name ending in the same words, or
    // extra digits after the value, would not match.
    for (const char* line : {"type float\n", "\nvolume = 1\n", "\ncutoff = 0.25\n", "\nsecondFilter = 1  # on\n",
                             "\noscillator 1 waveform = 0  # Pulse\n", "\noscillator 2 transposition = 1536  # an octave up\n",
                             "\ndelay length = 11025  # samples\n", "\nvoiceNote[1] = 9\n"})
        EXPECT_NE(floats.find(line), std::string::npos) << line << "in\n" << floats;
    EXPECT_EQ(floats.find("count"), std::string::npos) << "the counts are the block sizes, not part of the text";

    // The raw value is the number times 1048576, so -0.5 is written as -524288, with the plain
    // number kept as the remark.
    const std::string fixed = programText(fixedImage(validImage()), SampleFormat::Q20);
    for (const char* line : {"type fixed\n", "\nvolume = 1048576  # 1\n", "\nresonance = -524288  # -0.5\n"})
        EXPECT_NE(fixed.find(line), std::string::npos) << line << "in\n" << fixed;
}

TEST(ProgramText, OrderSpacingAndCommentsDoNotMatter) {
    const std::string text = programText(validImage(), SampleFormat::Float);
    // Reversed, indented, with comments and blank lines of its own.
    std::vector<std::string> lines;
    std::string type;
    // Each step starts just past the newline found, so the last line of the export must end in one
    // too.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The type line is held back from the reversal because it has to stand before the fields.
        // Searching with rfind from position 0 tests only the start of the line.
        if (line.rfind("type", 0) == 0) type = line;
        else if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    std::string shuffled = "# my favourite bass\n\n   " + type + "   # as exported\n";
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        std::string line = *it;
        // Only the first " = " is widened, the one between name and value; a kept line without it
        // would make replace throw.
        line.replace(line.find(" = "), 3, "\t=   ");
        shuffled += "  " + line + "\r\n\n";
    }
    ProgramImage image;
    SampleFormat format;
    TextError error;
    ASSERT_TRUE(parseProgramText(shuffled, &image, &format, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(bytesOf(image), bytesOf(validImage()));
}

// The text of the valid program with line `match` (a field's "NAME = "
// prefix, or the type line) replaced by `with`; empty `with` drops it.
std::string edited(const std::string& text, const std::string& match, const std::string& with) {
    // The leading newline ties the match to the start of a line, so the very first line of a text
    // cannot be edited this way.
    const std::size_t at = text.find("\n" + match);
    // EXPECT rather than ASSERT, as gtest's ASSERT macros work only in functions returning void.
    EXPECT_NE(at, std::string::npos) << match;
    const std::size_t end = text.find('\n', at + 1);
    // The newline before the match stays. An empty replacement also removes the line's own
    // newline, so later lines move up by one; any other keeps the numbering.
    return text.substr(0, at + 1) + with + (with.empty() ? "" : "\n") + text.substr(end + 1);
}

int lineNumberOf(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find("\n" + prefix);
    // The count stops short of the newline that ends the previous line, hence the start at 2. For
    // "a\nb\nvolume", at is 3, one newline lies before it, and the result is 3.
    int line = 2;
    for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
    return line;
}

TEST(ProgramText, RefusesAFaultyTextNamingTheLine) {
    const std::string floats = programText(validImage(), SampleFormat::Float);
    const std::string fixed = programText(fixedImage(validImage()), SampleFormat::Q20);
    // Also used for the Q20 cases, so volume must stand on the same line in both exports.
    const int volumeLine = lineNumberOf(floats, "volume = ");
    // Replacing a field's line often leaves that field without a value as well. These cases expect
    // the fault on the line to be reported, not the missing field.
    const struct {
        const char* name;
        std::string text;
        // 0 marks a fault that belongs to no single line, such as a missing field. Where the type
        // line is dropped from above, volume moves up, hence volumeLine - 1.
        int line;
        const char* says;
    } cases[] = {
        {"unknown field", edited(floats, "volume = ", "loudness = 1"), volumeLine, "no field is called 'loudness'"},
        {"a count", edited(floats, "volume = ", "synth count = 40"), volumeLine, "counts are not part"},
        {"field twice", edited(floats, "cutoff = ", "volume = 1"), volumeLine + 1, "'volume' again (first on line 4)"},
        {"field missing", edited(floats, "delay wet = ", ""), 0, "no value for 'delay wet'"},
        {"not a number", edited(floats, "volume = ", "volume = loud"), volumeLine, "needs a finite float"},
        {"NaN", edited(floats, "volume = ", "volume = nan"), volumeLine, "needs a finite float"},
        {"beyond float", edited(floats, "volume = ", "volume = 1e39"), volumeLine, "needs a finite float"},
        {"trailing junk", edited(floats, "volume = ", "volume = 1 2"), volumeLine, "needs a finite float"},
        {"fraction for an integer", edited(floats, "secondFilter = ", "secondFilter = 0.5"), lineNumberOf(floats, "secondFilter = "),
         "needs an integer"},
        {"beyond int32", edited(floats, "arpMode = ", "arpMode = 2147483648"), lineNumberOf(floats, "arpMode = "),
         "'arpMode': '2147483648' is too large (at most 2147483647)"},
        {"beyond int64", edited(floats, "arpMode = ", "arpMode = 9223372036854775808"), lineNumberOf(floats, "arpMode = "),
         "'arpMode': '9223372036854775808' is too large (at most 2147483647)"},
        {"below int32", edited(floats, "arpMode = ", "arpMode = -2147483649"), lineNumberOf(floats, "arpMode = "),
         "'arpMode': '-2147483649' is too small (at least -2147483648)"},
        {"a word for an integer", edited(floats, "arpMode = ", "arpMode = up"), lineNumberOf(floats, "arpMode = "),
         "'arpMode' needs an integer: 'up' is not a decimal integer"},
        {"Q20 beyond int32", edited(fixed, "volume = ", "volume = 2147483648"), volumeLine,
         "'volume': '2147483648' is too large (at most 2147483647)"},
        {"decimal in a fixed text", edited(fixed, "volume = ", "volume = 0.5"), volumeLine,
         "'volume' needs a Q20 raw value (1.0 is 1048576): '0.5' is not a decimal integer"},
        {"no value", edited(floats, "volume = ", "volume ="), volumeLine, "needs a finite float"},
        {"empty", "", 0, "no type line"},
        {"type after the fields", edited(floats, "type float", "") + "type float\n", volumeLine - 1, "must come before"},
        {"type twice", edited(floats, "volume = ", "type fixed"), volumeLine, "a second type line"},
        {"unknown type", edited(floats, "type float", "type double"), lineNumberOf(floats, "type "), "float or fixed, not 'double'"},
        {"not a field line", edited(floats, "volume = ", "volume 1"), volumeLine, "expected NAME = VALUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramImage image;
        SampleFormat format;
        TextError error;
        ASSERT_FALSE(parseProgramText(c.text, &image, &format, &error));
        EXPECT_EQ(error.line, c.line) << error.message;
        // Only a part of the message is matched, so the wording around it may change freely.
        EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    }
}

// The export spells this value 0.25, so the round trip above does not exercise the hexadecimal
// form.
TEST(ProgramText, HexadecimalFloatsAreAccepted) {
    const std::string text = edited(programText(validImage(), SampleFormat::Float), "cutoff = ", "cutoff = 0x1p-2");
    ProgramImage image;
    SampleFormat format;
    TextError error;
    ASSERT_TRUE(parseProgramText(text, &image, &format, &error)) << error.message;
    EXPECT_EQ(bytesOf(image), bytesOf(validImage()));  // 0x1p-2 is the 0.25 it replaced
}

}  // namespace
