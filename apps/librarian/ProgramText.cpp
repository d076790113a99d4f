/*
 * Writes a program image as lines of text and reads such text back into an image. Both directions
 * take names and field types from kProgramFields, and both leave the counts out. The writer puts
 * the exact value before the '#' and a readable meaning after it; the parser drops everything from
 * the '#' on, so editing a meaning changes nothing. Parsing fills local copies and hands them to
 * the caller only when all checks have passed, so a refused text leaves the caller's image and
 * format as they were.
 */
#include "apps/librarian/ProgramText.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "apps/librarian/FieldMeaning.h"
#include "apps/librarian/SampleWord.h"
#include "platform/DecimalNumber.h"

using programs::blockNumber;
using programs::FieldType;
using programs::kNoWaveformCode;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::ProgramField;
using programs::ProgramImage;
using programs::SampleFormat;
using platform::NumberReading;
using platform::numberProblem;
using platform::readDecimalInteger;

namespace librarian {

namespace {

// What a value means, for the comment after it; empty when the value says it.
std::string meaningOf(int field, std::uint32_t word, SampleFormat format) {
    const std::int32_t v = intOfWord(word);
    switch (kFieldMeanings[field].value) {
    case ValueSample: {
        // A float value is already readable. A raw Q20 integer is not, so its decimal value goes
        // into the comment: 524288 gets 0.5.
        if (format == SampleFormat::Float) return "";
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", valueOfWord(word, SampleFormat::Q20));
        return text;
    }
    case ValueWaveform:
        if (waveformName(v)) return waveformName(v);
        return v == kNoWaveformCode ? "no waveform: silent" : "not a waveform";
    case ValueTransposition: return v == 0 ? "not transposed" : (v == 1536 ? "an octave up" : (v == -1536 ? "an octave down" : ""));
    case ValueSwitch: return v == 0 ? "off" : "on";
    case ValueDelayLength: return "samples";
    default: return "";
    }
}

// Integer fields and Q20 values share the integer path, which prints the word exactly. A float of
// 0.1 comes out as 0.100000001, which parseFloat rounds back to the same word.
std::string valueOf(int field, std::uint32_t word, SampleFormat format) {
    if (kProgramFields[field].type == FieldType::Sample && format == SampleFormat::Float) {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(floatOfWord(word)));
        return text;
    }
    return std::to_string(intOfWord(word));
}

// The carriage return counts as blank, so a text with CRLF line ends parses like one with plain
// newlines.
std::string trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const std::size_t last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// A finite float in decimal or hexadecimal notation (strtof's), rounded to
// the nearest float; out of the float range is an error.
bool parseFloat(const std::string& s, float* f) {
    // strtof converts nothing in an empty string and leaves end on its terminator, so without this
    // test a missing value would pass as 0.
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    // The first test refuses trailing characters, as in 1.5x; the second refuses inf and nan,
    // which strtof accepts as numbers.
    if (*end != '\0' || !std::isfinite(v)) return false;
    if (errno == ERANGE && std::fabs(v) > 1.0f) return false;  // overflow; a tiny value is kept as read
    *f = v;
    return true;
}

// Names match exactly, including case. The counts are found as well, so the caller can refuse them
// with a message of their own.
int fieldByName(const std::string& name) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (name == kProgramFields[i].name) return i;
    return -1;
}

}  // namespace

std::string programText(const ProgramImage& image, SampleFormat format) {
    std::string text = std::string("# synth-program text: a program of synth-") + sampleFormatName(format) +
                       ", one field a line\ntype " + sampleFormatName(format) + "\n";
    // No block has the number -1, so the first field also gets a blank line, which sets it off
    // from the type line.
    int block = -1;
    for (int i = 0; i < kProgramFieldCount; ++i) {
        const ProgramField& f = kProgramFields[i];
        if (f.type == FieldType::Count) continue;
        if (blockNumber(f.block) != block) {
            text += "\n";
            block = blockNumber(f.block);
        }
        const std::uint32_t word = wordAt(image, i);
        text += std::string(f.name) + " = " + valueOf(i, word, format);
        const std::string meaning = meaningOf(i, word, format);
        if (!meaning.empty()) text += "  # " + meaning;
        text += "\n";
    }
    return text;
}

bool parseProgramText(const std::string& text, ProgramImage* image, SampleFormat* format, TextError* error) {
    ProgramImage result;
    bool haveType = false;
    SampleFormat type = SampleFormat::Float;
    // Holds the line each field was set on, with 0 for not yet. Lines count from 1, so the same
    // table finds repeated fields and, at the end, missing ones.
    std::vector<int> lineOf(kProgramFieldCount, 0);
    // Returns false so that a caller can record the fault and leave in one statement.
    const auto fail = [error](int line, const std::string& message) {
        *error = {line, message};
        return false;
    };

    std::istringstream in(text);
    std::string raw;
    // Blank and comment lines are counted too, so the number in a message matches the one an
    // editor shows.
    for (int line = 1; std::getline(in, raw); ++line) {
        // Without a '#', find gives npos and substr keeps the whole line.
        const std::string s = trimmed(raw.substr(0, raw.find('#')));
        if (s.empty()) continue;
        const std::size_t equals = s.find('=');
        // The equals sign alone decides the kind of line: 'type float' is handled here, while
        // 'type = float' is looked up as a field name.
        if (equals == std::string::npos) {
            const std::size_t space = s.find_first_of(" \t");
            const std::string word = s.substr(0, space);
            if (word != "type") return fail(line, "expected NAME = VALUE or a type line, found '" + s + "'");
            if (haveType) return fail(line, "a second type line");
            // substr would throw for npos, so a bare 'type' gets an empty name and falls into the
            // refusal below.
            const std::string name = space == std::string::npos ? "" : trimmed(s.substr(space));
            if (name == "float") type = SampleFormat::Float;
            else if (name == "fixed") type = SampleFormat::Q20;
            else return fail(line, "the type is float or fixed, not '" + name + "'");
            haveType = true;
            continue;
        }
        const std::string name = trimmed(s.substr(0, equals));
        const std::string value = trimmed(s.substr(equals + 1));
        const int field = fieldByName(name);
        if (field < 0) return fail(line, "no field is called '" + name + "'");
        const ProgramField& f = kProgramFields[field];
        if (f.type == FieldType::Count) return fail(line, "'" + name + "': the counts are not part of the text");
        // The type decides how a Sample value is read: '1' is 1.0 in a float text but a raw 1, or
        // 2^-20, in a fixed one. Reading fields first would mean guessing.
        if (!haveType) return fail(line, "the type line (type float or type fixed) must come before the fields");
        std::size_t seen = static_cast<std::size_t>(field);
        if (lineOf[seen] != 0) return fail(line, "'" + name + "' again (first on line " + std::to_string(lineOf[seen]) + ")");
        lineOf[seen] = line;

        std::uint32_t word = 0;
        if (f.type == FieldType::Sample && type == SampleFormat::Float) {
            float v;
            if (!parseFloat(value, &v)) return fail(line, "'" + name + "' needs a finite float, not '" + value + "'");
            word = wordOfFloat(v);
        } else {
            std::int32_t v = 0;
            // The full int32 range is accepted here. Whether a program would take the value is not
            // judged in this function; runImport checks that on the finished image.
            const NumberReading r = readDecimalInteger(value, INT32_MIN, INT32_MAX, &v);
            if (r != NumberReading::Read) {
                const std::string problem = numberProblem(r, "'" + value + "'", INT32_MIN, INT32_MAX);
                // A number out of range is described well enough by the problem itself. Only text
                // that is no number is also told which kind of value belongs there.
                if (r != NumberReading::NotANumber) return fail(line, "'" + name + "': " + problem);
                const char* what = f.type == FieldType::Sample ? "a Q20 raw value (1.0 is 1048576)" : "an integer";
                return fail(line, "'" + name + "' needs " + what + ": " + problem);
            }
            word = wordOfInt(v);
        }
        // Writes the four bytes of this field alone, so the counts keep what the new ProgramImage
        // started with.
        setWordAt(result, field, word);
    }
    // Reached when the text is empty or holds only comments, since a field before the type line
    // has been refused already.
    if (!haveType) return fail(0, "no type line (type float or type fixed)");
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (kProgramFields[i].type != FieldType::Count && lineOf[static_cast<std::size_t>(i)] == 0)
            return fail(0, std::string("no value for '") + kProgramFields[i].name + "'");
    *image = result;
    *format = type;
    return true;
}

}  // namespace librarian
