/*
 * Renders a program reading that is already in memory as text, and opens no file itself. The long
 * report stacks the number type sentence, a layout line, a table of fields and the problem list,
 * while the one-line summary picks a few fields by their layout offset. Both take raw 32-bit words
 * from the written image and interpret them by the reading's format, so code that prints a Sample
 * field looks at typeKnown first. Problems pass through one formatter, which keeps their wording
 * alike in every output. No state is kept between calls.
 */
#include "apps/librarian/ProgramReport.h"

#include <cstdint>
#include <cstdio>

#include "apps/librarian/FieldMeaning.h"
#include "apps/librarian/KnobPosition.h"
#include "apps/librarian/SampleWord.h"
#include "controls/PanelControls.h"

using controls::kDelayLineCapacity;
using programs::blockNumber;
using programs::FieldType;
using programs::kMaxProgramFileBytes;
using programs::kNoWaveformCode;
using programs::kProgramBlocks;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::kProgramFileSize;
using programs::SampleFormat;

namespace librarian {

namespace {

// The help of check quotes these words for the first three classes and 'number type' for the last,
// so a change here needs one there. The switch has no default, which lets a compiler point out a
// class that was added but not named.
const char* className(ProblemClass kind) {
    switch (kind) {
    case ProblemClass::Damage: return "damaged";
    case ProblemClass::ChangedOnLoad: return "changed when loaded";
    case ProblemClass::OutOfRange: return "out of range";
    case ProblemClass::UnknownType: return "number type";
    }
    return "";
}

// The format must consume exactly one double. Results longer than 63 characters are cut.
std::string formatted(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

std::string countText(int n) { return n == 0 ? "none" : std::to_string(n); }

std::string transpositionText(std::int32_t t) {
    if (t == 0) return "not transposed";
    if (t == 1536) return "an octave up";
    if (t == -1536) return "an octave down";
    return formatted("%+.6g semitones", static_cast<double>(t) / 128.0);
}

// The value column of show: the value in engine units and what it means.
std::string valueColumn(const ProgramReading& r, int field) {
    // kFieldMeanings runs parallel to kProgramFields: the same index has to mean the same field in
    // both tables.
    const FieldMeaning& m = kFieldMeanings[field];
    const std::uint32_t word = wordAt(r.written, field);
    const std::int32_t v = intOfWord(word);
    switch (m.value) {
    case ValueCount: return std::to_string(v);
    case ValueSample:
        // With the type unknown both readings are printed: the word 0x3F800000 is 1 as float but
        // 1016 as fixed. A zero word is 0 either way and needs no such pair.
        if (r.typeKnown) return sampleText(word, r.format);
        if (word == 0) return "0";
        return "as float " + sampleText(word, SampleFormat::Float) + ", as fixed " +
               sampleText(word, SampleFormat::Q20);
    case ValueWaveform: return std::to_string(v) + " (" + (waveformName(v) ? waveformName(v) : "no waveform") + ")";
    case ValueTransposition: return std::to_string(v) + " (" + transpositionText(v) + ")";
    case ValueSwitch: return std::to_string(v) + (v == 0 ? " (off)" : " (on)");
    // Dividing by kDelayLineCapacity gives seconds, so a length equal to the capacity prints as 1
    // s.
    case ValueDelayLength: return std::to_string(v) + formatted(" samples (%.4g s)", static_cast<double>(v) / kDelayLineCapacity);
    case ValueNotePlayer: break;
    }
    // What is left is told apart by field name, so a field renamed in the layout would silently
    // lose its unit and print as a bare number.
    const std::string name = kProgramFields[field].name;
    if (name == "arpMode") return std::to_string(v) + (v == 0 ? " (off)" : "");
    if (name == "arpStepMs") return std::to_string(v) + " ms";
    if (name == "arpRange") return std::to_string(v) + (v == 1 ? " octave" : " octaves");
    return std::to_string(v);
}

std::string knobColumn(const ProgramReading& r, int field) {
    const std::uint32_t word = wordAt(r.written, field);
    // The position of a Sample field's knob depends on the number type, so none is shown while the
    // type is open. Integer fields and zero words read the same in both types and keep theirs.
    if (!r.typeKnown && kProgramFields[field].type == FieldType::Sample && word != 0) return "";
    const std::string knob = "knob " + std::to_string(kFieldMeanings[field].knob);
    int position = 0;
    // position is used only in the Position case; the other two return before it is read.
    switch (fieldKnobPosition(field, word, r.format, &position)) {
    case KnobShows::None: return "";
    case KnobShows::KeepsOld: return knob + " shows the delay's length from before";
    case KnobShows::Position: break;
    }
    return knob + " at " + std::to_string(position);
}

std::string layoutText(const ProgramReading& r) {
    // With a block missing the file ends early, so the byte accounts below would describe no whole
    // program.
    if (r.blocksPresent < kProgramBlocks) return "damaged: the programs refuse it (below)";
    // Reading stops one byte past kMaxProgramFileBytes, so a size above that limit is only a lower
    // bound and gets a plus sign.
    std::string text = std::to_string(r.size) + (r.size > kMaxProgramFileBytes ? "+ bytes" : " bytes");
    if (r.size == kProgramFileSize) text += ", as the programs write it";
    const int program = r.length > 0 ? r.length : r.size;
    // Two kinds of surplus are kept apart. With a layout of 208 bytes, a file of 220 whose program
    // takes 212 reports 4 skipped bytes inside the blocks and 8 after the program.
    if (r.length > kProgramFileSize)
        text += "; its blocks hold " + std::to_string(r.length - kProgramFileSize) +
                " bytes more than their state, which loading skips";
    if (r.length > 0 && r.size > r.length)
        text += "; " + std::to_string(r.size - program) + (r.size > kMaxProgramFileBytes ? "+" : "") +
                " bytes after the program, which loading ignores";
    // All blocks are there at this point, so the refusal comes from what the fields hold and not
    // from a file cut short.
    if (r.damaged) text += "; refused for the values below";
    return text;
}

}  // namespace

std::string numberTypeText(const ProgramReading& r) {
    const NumberTypeGuess& g = r.guess;
    // The four counts are added up to give the number of Sample fields that were looked at.
    const std::string evidence = "of its " + std::to_string(g.asFloat + g.asFixed + g.neither + g.zero) +
                                 " Sample fields " + countText(g.asFloat) + " fit only as float, " +
                                 countText(g.asFixed) + " only as fixed" +
                                 (g.neither > 0 ? ", " + countText(g.neither) + " neither" : "") +
                                 (g.zero > 0 ? ", " + countText(g.zero) + " are 0 (alike in both)" : "");
    if (r.typeGiven) {
        SampleFormat seen;
        // The order of the tests matters: seen has no initial value and is compared only after
        // guessedFormat returned true. An Either verdict is no agreement, but the next statement
        // does not report it as a contradiction either.
        const bool agrees = guessedFormat(g, &seen) && g.verdict != NumberTypeVerdict::Either && seen == r.format;
        return std::string(sampleFormatName(r.format)) + ", as given" +
               (agrees || g.verdict == NumberTypeVerdict::Either ? "" : "; the data says otherwise: " + evidence);
    }
    switch (g.verdict) {
    case NumberTypeVerdict::Float:
    case NumberTypeVerdict::Fixed:
        return std::string(sampleFormatName(r.format)) + ", written by synth-" + sampleFormatName(r.format) +
               (g.contested() ? " by most fields: " : ": ") + evidence;
    // Either covers two cases, fields that are all zero and no Sample field at all; the zero count
    // tells them apart.
    case NumberTypeVerdict::Either:
        return g.zero > 0 ? "cannot be told: every Sample field is 0, which both programs read alike"
                          : "cannot be told: the file holds no Sample field";
    case NumberTypeVerdict::Unknown: return "cannot be told: " + evidence + "; give --float or --fixed";
    }
    return "";
}

std::string problemText(const FileProblem& p) {
    // A problem of the whole file has field -1, which must not reach the index into kProgramFields
    // below.
    if (p.field < 0) return std::string(className(p.kind)) + ": " + p.what;
    return "offset " + std::to_string(p.offset) + ": " + kProgramFields[p.field].name + ": " + className(p.kind) +
           ": " + p.what;
}

std::string problemLine(const std::string& name, const FileProblem& p) { return name + ": " + problemText(p); }

// The name is printed as it comes in; runShow escapes it for the terminal beforehand.
std::string showReport(const std::string& name, const ProgramReading& r) {
    std::string text = name + "\n";
    text += "  number type: " + numberTypeText(r) + "\n";
    text += "  layout: " + layoutText(r) + "\n\n";
    char line[256];
    std::snprintf(line, sizeof line, "  %6s  %-28s %-34s %s\n", "offset", "field", "value", "panel");
    text += line;
    // A blank line goes in where the block number changes. Starting from 0 lets block 0 follow the
    // header directly.
    int block = 0;
    for (int i = 0; i < kProgramFieldCount; ++i) {
        if (kProgramFields[i].type == FieldType::Count) continue;
        // Blocks are present in order, so the first absent field means that the rest are absent
        // too. This test also has to precede fileOffset, which is defined for present blocks only.
        if (!r.present(i)) {
            text += "  (the fields from '" + std::string(kProgramFields[i].name) + "' on are not in the file)\n";
            break;
        }
        if (blockNumber(kProgramFields[i].block) != block) {
            text += "\n";
            block = blockNumber(kProgramFields[i].block);
        }
        std::snprintf(line, sizeof line, "  %6d  %-28s %-34s %s", r.fileOffset(i), kProgramFields[i].name,
                      valueColumn(r, i).c_str(), knobColumn(r, i).c_str());
        std::string s = line;
        // Fields without a knob leave the padding of the value column at the end of the row; it is
        // cut off here.
        s.erase(s.find_last_not_of(' ') + 1);
        text += s + "\n";
    }
    text += "\n";
    if (r.problems.empty()) {
        text += "  problems: none\n";
    } else {
        text += "  problems: " + std::to_string(r.problems.size()) + "\n";
        for (const FileProblem& p : r.problems) text += "    " + problemText(p) + "\n";
    }
    return text;
}

std::string summaryLine(const ProgramReading& r) {
    std::string type;
    // A file of zero fields has a usable format but no evidence for it, so it is listed as either
    // unless the user gave the type. The question mark marks a type that some fields contradict.
    if (r.typeKnown && (r.typeGiven || r.guess.verdict != NumberTypeVerdict::Either)) {
        type = sampleFormatName(r.format);
        if (!r.typeGiven && r.guess.contested()) type += "?";
    } else {
        type = r.typeKnown ? "either" : "unknown";
    }
    char head[16];
    // Seven columns fit 'unknown', the longest label, so the summaries line up under each other in
    // a listing.
    std::snprintf(head, sizeof head, "%-7s ", type.c_str());
    // A damaged file may lack the fields used below, so its first Damage problem is returned
    // before any of them is read.
    if (r.damaged) {
        for (const FileProblem& p : r.problems)
            if (p.kind == ProblemClass::Damage) return head + std::string("DAMAGED: ") + problemText(p);
    }

    // The numbers passed in are layout offsets, not file offsets, and each has to be the exact
    // start of a field: fieldAtOffset gives -1 otherwise, and wordAt uses the result as an index.
    const auto word = [&r](int offset) { return wordAt(r.written, fieldAtOffset(offset)); };
    const auto value = [&](int offset) {
        if (!r.typeKnown) return std::string("?");
        return formatted("%.3g", valueOfWord(word(offset), r.format));
    };
    const auto oscillator = [&](int waveformAt) {
        const std::int32_t w = intOfWord(word(waveformAt));
        // Each oscillator's transposition is the word right after its waveform, at 52 for the
        // waveform at 48 and at 72 for the one at 68.
        const std::int32_t t = intOfWord(word(waveformAt + 4));
        std::string s = waveformName(w)            ? waveformName(w)
                        : w == kNoWaveformCode ? "no waveform"
                                               : "wave " + std::to_string(w);
        if (t == 1536) s += " +1 oct";
        else if (t == -1536) s += " -1 oct";
        else if (t != 0) s += " transposed " + std::to_string(t);
        return s;
    };
    // Waveforms, filter switch and delay length are integers and print even when the number type
    // is unknown; only the Sample values turn into question marks.
    const std::int32_t length = intOfWord(word(168));
    std::string s = head + oscillator(48) + ", " + oscillator(68) + " (mix " + value(20) + "); filter " +
                    (intOfWord(word(40)) != 0 ? "24" : "12") + " dB, cutoff " + value(8) + ", resonance " + value(12) +
                    "; delay " + formatted("%.3g s", static_cast<double>(length) / kDelayLineCapacity) + ", wet " +
                    value(172) + ", feedback " + value(176);
    // An unknown type is already told by the label at the front, so it is left out of the count.
    int problems = 0;
    for (const FileProblem& p : r.problems)
        if (p.kind != ProblemClass::UnknownType) ++problems;
    if (problems > 0) s += "; " + std::to_string(problems) + (problems == 1 ? " problem" : " problems");
    return s;
}

}  // namespace librarian
