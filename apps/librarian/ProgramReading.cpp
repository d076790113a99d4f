/*
 * Reads a program file into a report of its blocks, its number type and the problems found in its
 * fields. readProgram parses the bytes once without regard to the number type, puts back the words
 * the file held, finds where each block starts, and settles the type from the caller or from the
 * guess. Only then can it judge Sample values, first by the parser's findings and then by
 * rangeProblem for the fields those leave out. readProgramAt does the same for a path.
 */
#include "apps/librarian/ProgramReading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "apps/librarian/FieldMeaning.h"
#include "apps/librarian/SampleWord.h"
#include "controls/PanelControls.h"
#include "platform/RegularFileReading.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramParser.h"

using controls::kDelayLineCapacity;
using programs::blockNumber;
using programs::kMaxProgramFileBytes;
using programs::kNoWaveformCode;
using programs::kProgramBlocks;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::parseProgram;
using programs::ProgramBlock;
using programs::programBlockOffset;
using programs::ProgramField;
using programs::ProgramIssue;
using programs::ProgramParse;
using programs::ProgramProblem;
using programs::programProblemIsDamage;
using programs::programProblemText;
using programs::SampleFormat;

namespace librarian {

namespace {

// After one of these, readProgram counts the block of the issue and those behind it as not
// present.
bool isStructural(ProgramProblem p) {
    return p == ProgramProblem::EndsEarly || p == ProgramProblem::CountTooSmall || p == ProgramProblem::CountTooLarge;
}

std::string integerText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

std::string rangeText(const FieldMeaning& m) { return integerText(m.minimum) + " .. " + integerText(m.maximum); }

// Sample rows have a minimum of either 0 or -1 and a maximum of 1, so the minimum alone picks the
// text.
std::string sampleRangeText(const FieldMeaning& m) { return m.minimum == 0.0 ? "0 .. 1" : "-1 .. 1"; }

// The parser's finding, said with the value the file holds and, for a value
// made safe, the one it loads as (loaded, the word the parse's image holds).
FileProblem parserProblem(const ProgramIssue& issue, std::uint32_t loaded) {
    const FieldMeaning& m = kFieldMeanings[issue.field];
    const ProblemClass kind = programProblemIsDamage(issue.problem) ? ProblemClass::Damage : ProblemClass::ChangedOnLoad;
    FileProblem p{issue.offset, issue.field, kind, ""};
    // issue.bits is the word as the file has it, loaded the word that replaces it; the message
    // needs both.
    const std::int32_t v = intOfWord(issue.bits);
    const std::int32_t becomes = intOfWord(loaded);
    switch (issue.problem) {
    case ProgramProblem::EndsEarly: p.what = programProblemText(issue.problem); break;
    case ProgramProblem::CountTooSmall:
    case ProgramProblem::CountTooLarge:
        p.what = "byte count " + std::to_string(v) + ": " + programProblemText(issue.problem);
        break;
    // The text is written as a float because these two come from the checks that only the float
    // parse makes.
    case ProgramProblem::NotFinite:
    case ProgramProblem::SampleTooLarge:
        p.what = sampleText(issue.bits, SampleFormat::Float) + ": " + programProblemText(issue.problem);
        break;
    case ProgramProblem::MadeSafe:
        p.what = std::to_string(v) + " is outside " + rangeText(m) + "; loads as " + std::to_string(becomes);
        break;
    case ProgramProblem::UnknownCode:
        if (m.value == ValueWaveform) {
            p.what = std::to_string(v) + " is not a waveform (0 Pulse, 1 Triangle, 2 Saw); loads as " +
                     std::to_string(becomes) + ", no waveform: the oscillator is silent";
        } else {
            p.what = std::to_string(v) + " is neither 0 (off) nor 1 (on); loads as " + std::to_string(becomes) +
                     ": the second filter runs";
        }
        break;
    }
    return p;
}

// A value the parse accepts as it is, checked against what the programs
// write; false when it is one of those.
bool rangeProblem(const ProgramReading& r, int field, FileProblem* p) {
    // Needs r.written, r.blockStart and the number type to be set already. *p is filled in before
    // the verdict, so its content counts only when the result is true.
    const FieldMeaning& m = kFieldMeanings[field];
    const std::uint32_t word = wordAt(r.written, field);
    const std::int32_t v = intOfWord(word);
    *p = {r.fileOffset(field), field, ProblemClass::OutOfRange, ""};
    switch (m.value) {
    case ValueCount: return false;  // the parse has judged every count
    case ValueSample: {
        // Without a number type a Sample word has no value to judge; the integer fields are still
        // checked.
        if (!r.typeKnown) return false;
        const double value = valueOfWord(word, r.format);
        if (r.format == SampleFormat::Float) {
            const float f = floatOfWord(word);
            if (!std::isfinite(f)) return false;  // damage, which the parse reports
            // This has to come before the range test, which a subnormal would pass: Q20 0.5, word
            // 0x00080000, reads as a float of about 7.3e-40, well inside -1 .. 1.
            if (f != 0.0f && !std::isnormal(f)) {
                p->what = sampleText(word, r.format) +
                          " is a subnormal float, which no program writes (a Q20 value read as a float looks like this)";
                return true;
            }
        }
        if (value >= m.minimum && value <= m.maximum) return false;
        p->what = sampleText(word, r.format) + " is outside " + sampleRangeText(m);
        // A cutoff of 1.5, for example, is reported as changed on load and loading as 1, where a
        // field that is not clamped stays OutOfRange.
        if (m.clampedOnLoad) {
            p->kind = ProblemClass::ChangedOnLoad;
            p->what += value < m.minimum ? "; loads as -1" : "; loads as 1";
        } else if (r.format == SampleFormat::Q20 && fitsAsFloat(word, m)) {
            p->what += " (a float read as Q20 looks like this)";
        }
        return true;
    }
    case ValueWaveform:
        // The parse reports every code but these four, which load as written.
        if (v != kNoWaveformCode) return false;
        p->what = std::to_string(v) +
                  " is no waveform: the oscillator is silent (the panel never chooses it; a program writes it only "
                  "after loading an unknown code)";
        return true;
    case ValueTransposition:
        // Stricter than the row's range: 700 lies between -1536 and 1536 but is still reported.
        if (v == -1536 || v == 0 || v == 1536) return false;
        p->what = std::to_string(v) + " is not -1536, 0 or +1536 (an octave down, none, up)";
        return true;
    case ValueSwitch: return false;  // the parse reports every value but 0 and 1
    case ValueDelayLength:
        if (v >= 0 && v <= kDelayLineCapacity) return false;
        if (v > kDelayLineCapacity) {
            p->kind = ProblemClass::ChangedOnLoad;
            p->what = std::to_string(v) + " is beyond the delay line of " + std::to_string(kDelayLineCapacity) +
                      " samples; the delay keeps the length it had";
        } else {
            p->what = std::to_string(v) + " is outside " + rangeText(m);
        }
        return true;
    case ValueNotePlayer:
        if (v >= m.minimum && v <= m.maximum) return false;
        p->what = std::to_string(v) + " is outside " + rangeText(m);
        return true;
    }
    return false;
}

}  // namespace

// Adds the field's distance from its block's start in the layout to the block's start in this
// file, so it stays right when an earlier block has a different length here. It holds only for
// present blocks, after readProgram has filled blockStart.
int ProgramReading::fileOffset(int field) const {
    const ProgramField& f = kProgramFields[field];
    return blockStart[blockNumber(f.block)] + (f.offset - programBlockOffset(f.block));
}

// Nine significant digits tell any two floats apart. Q20 adds the raw integer, as in "0.5 (raw
// 524288)".
std::string sampleText(std::uint32_t word, SampleFormat format) {
    char text[64];
    if (format == SampleFormat::Float) {
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(floatOfWord(word)));
    } else {
        std::snprintf(text, sizeof text, "%.9g (raw %d)", valueOfWord(word, SampleFormat::Q20),
                      static_cast<int>(intOfWord(word)));
    }
    return text;
}

ProgramReading readProgram(const char* data, int size, std::optional<SampleFormat> type) {
    ProgramReading r;
    r.size = size;
    // The structure and the values the loader makes safe do not depend on
    // the number type; reading as Q20 leaves out only the float checks.
    const ProgramParse structure = parseProgram(data, size, SampleFormat::Q20);
    // Assumes all blocks until a structural issue names the one where reading stopped. The guess
    // and the range checks both skip fields from there on.
    r.blocksPresent = kProgramBlocks;
    for (int i = 0; i < structure.issueCount; ++i)
        if (isStructural(structure.issues[i].problem))
            r.blocksPresent = blockNumber(kProgramFields[structure.issues[i].field].block);

    // The image holds what loads; the file held what the issues kept.
    r.written = structure.image;
    // If the loader replaced a waveform code of 7, the image holds the replacement and r.written
    // gets the 7 back, so that later checks and messages speak of the file. Words with a damage
    // issue stay as the image has them.
    for (int i = 0; i < structure.issueCount; ++i) {
        const ProgramIssue& issue = structure.issues[i];
        if (!programProblemIsDamage(issue.problem)) setWordAt(r.written, issue.field, issue.bits);
    }

    // The present blocks were checked by the parse, counts included.
    int position = 0;
    // position stands at the block's byte count. Each step moves by the count in the file, not by
    // the layout's size; the note player has no count, so its data starts at position itself and
    // the walk ends.
    for (int b = 0; b < r.blocksPresent; ++b) {
        if (b == blockNumber(ProgramBlock::NotePlayer)) {
            r.blockStart[b] = position;
            break;
        }
        std::uint32_t count = 0;
        // The count is little-endian: bytes 40, 0, 0, 0 give 40. Without the cast to unsigned
        // char, a byte of 0x80 or more could be sign-extended and set the higher bits.
        for (int k = 0; k < 4; ++k) count |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[position + k])) << (8 * k);
        r.blockStart[b] = position + 4;
        position += 4 + static_cast<int>(count);  // at most kMaxProgramBlockBytes, as the parse found
    }

    // Must follow the two steps above, as it votes on the file's own words in the present blocks,
    // and precede the second parse, which depends on the type. The guess is kept even when the
    // caller gives a type.
    r.guess = guessNumberType(r.written, r.blocksPresent);
    if (type) {
        r.typeGiven = true;
        r.typeKnown = true;
        r.format = *type;
    } else {
        r.typeKnown = guessedFormat(r.guess, &r.format);
    }

    // Only a float program needs a second parse, for the float checks left out of the first. For
    // Q20, or an unknown type, the first result stands.
    const ProgramParse parse =
        r.typeKnown && r.format == SampleFormat::Float ? parseProgram(data, size, SampleFormat::Float) : structure;
    r.damaged = parse.damaged;
    r.length = parse.length;

    // Marks the fields the parser has reported, so that rangeProblem does not report them a second
    // time.
    std::vector<bool> reported(kProgramFieldCount, false);
    for (int i = 0; i < parse.issueCount; ++i) {
        // The loaded word may come from the first parse, because parserProblem prints it only for
        // integer fields, which read the same in either type.
        r.problems.push_back(parserProblem(parse.issues[i], wordAt(structure.image, parse.issues[i].field)));
        reported[static_cast<std::size_t>(parse.issues[i].field)] = true;
    }
    if (!r.typeKnown) {
        const NumberTypeGuess& g = r.guess;
        // With no field to point at, the offset is -1, which the sort below places ahead of every
        // problem that has a place in the file.
        r.problems.push_back({-1, -1, ProblemClass::UnknownType,
                              "cannot tell which program wrote it: " + std::to_string(g.asFloat) +
                                  " Sample fields fit only as float, " + std::to_string(g.asFixed) +
                                  " only as fixed, " + std::to_string(g.neither) +
                                  " neither; give --float or --fixed"});
    }
    for (int i = 0; i < kProgramFieldCount; ++i) {
        if (!r.present(i) || reported[static_cast<std::size_t>(i)]) continue;
        FileProblem p;
        if (rangeProblem(r, i, &p)) r.problems.push_back(p);
    }
    // Puts the problems in file order; being stable, it keeps those at the same offset in the
    // order they were found.
    std::stable_sort(r.problems.begin(), r.problems.end(),
                     [](const FileProblem& a, const FileProblem& b) { return a.offset < b.offset; });
    return r;
}

bool readProgramAt(const std::string& path, std::optional<SampleFormat> type, ProgramReading* reading,
                   std::string* error) {
    // One byte more than the largest program tells a file that goes on
    // beyond it from one that ends there.
    const int capacity = kMaxProgramFileBytes + 1;
    const std::unique_ptr<char[]> buffer(new char[capacity]);
    const char* why = nullptr;
    const int size = platform::readRegularFile(path.c_str(), buffer.get(), capacity, &why);
    // On failure only *error is set and *reading keeps its old content; on success *error is left
    // alone.
    if (size < 0) {
        *error = why ? why : "cannot be read";
        return false;
    }
    *reading = readProgram(buffer.get(), size, type);
    return true;
}

}  // namespace librarian
