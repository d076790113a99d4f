/*
 * Turns the text of a score into a list of commands, one for each line that holds words, and stops
 * at the first line that is wrong. parseScore cuts the text into lines, tokensOf cuts a line into
 * words, and parseLine checks those and fills one ScoreCommand, returning an empty string or the
 * message to show. parseScore then adds up the samples to render, a limit that no single line can
 * be checked against. Note-player values travel as an index that kPlayerValueNames,
 * ScoreCommand::a and playerValue must agree on.
 */
#include "apps/render/Score.h"

#include <cstdint>
#include <cmath>
#include <cstdlib>

#include "controls/PanelControls.h"
#include "platform/DecimalNumber.h"
#include "params/ParameterTable.h"
#include "programs/ProgramLayout.h"
#include "programs/ProgramSlots.h"

namespace render {

using controls::ControlKind;
using controls::findPanelControl;
using controls::PanelControl;
using programs::kArpModeFirst;
using programs::kArpModeLast;
using programs::kArpRangeFirst;
using programs::kArpRangeLast;
using programs::kArpStepMsFirst;
using programs::kArpStepMsLast;
using programs::kMaxFloatSampleMagnitude;
using programs::kProgramSlots;
using programs::kVoiceNoteFirst;
using programs::kVoiceNoteLast;
using programs::kVoiceOctaveFirst;
using programs::kVoiceOctaveLast;
using programs::NotePlayerSettings;
using platform::isDecimalNumber;
using platform::NumberReading;
using platform::numberProblem;
using platform::readDecimalInteger;

namespace {

// Each within the range the note player keeps it in, so that a program
// saved with it loads as it was saved.
struct PlayerValueName {
    const char* name;
    std::int32_t first, last;
};

// The position of a row is the index playerValueByName returns and playerValue switches on, so a
// row moved or inserted here needs the same change there. "arpRange" is row 2, for example, and
// case 2 returns settings.arpRange.
constexpr PlayerValueName kPlayerValueNames[kPlayerValueCount] = {
    {"arpMode", kArpModeFirst, kArpModeLast},
    {"arpStepMs", kArpStepMsFirst, kArpStepMsLast},
    {"arpRange", kArpRangeFirst, kArpRangeLast},
    {"voiceOctave[0]", kVoiceOctaveFirst, kVoiceOctaveLast},
    {"voiceOctave[1]", kVoiceOctaveFirst, kVoiceOctaveLast},
    {"voiceNote[0]", kVoiceNoteFirst, kVoiceNoteLast},
    {"voiceNote[1]", kVoiceNoteFirst, kVoiceNoteLast},
};

// An id that belongs to no control gives false, the same as one of the wrong kind, so callers need
// no separate check for unknown ids.
bool isControlOfKind(int id, ControlKind kind) {
    const PanelControl* c = findPanelControl(id);
    return c != nullptr && c->kind == kind;
}

// The newline is absent because parseScore has already split on it. The carriage return is present
// so that lines ending in CR LF leave no stray character on their last word.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The words of a line, up to a comment: a '#' where a word would start.
std::vector<std::string> tokensOf(std::string_view line) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        // Reached at the start of a word or at the end of trailing space. "note 0 60 # low" gives
        // three words, while in "load a#b" the '#' is inside a word and stays part of it.
        if (i == line.size() || line[i] == '#') break;
        const std::size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        tokens.emplace_back(line.substr(start, i - start));
    }
    return tokens;
}

// The parameters `param` sets: every knob with an engine value of its own
// (the delay time is a length, set by its knob).
bool settableByValue(const params::Parameter& p) {
    return params::isKnob(p) && p.mapping != params::Mapping::DelayLength;
}

// Filters as paramByName does, so the message offers exactly the names that would be accepted.
std::string paramNameList() {
    std::string list;
    for (const params::Parameter& p : params::kParameters) {
        if (!settableByValue(p)) continue;
        if (!list.empty()) list += ", ";
        list += p.name;
    }
    return list;
}

// Checks one line; returns an empty string, or what is wrong.
std::string parseLine(const std::vector<std::string>& tokens, ScoreCommand* command) {
    // parseScore passes no empty list, so the first word is there to read.
    const std::string& name = tokens[0];
    const int arguments = static_cast<int>(tokens.size()) - 1;
    const auto wantArguments = [&](int n, const char* form) -> std::string {
        // The count leaves out the command word: "note 0" has one argument and yields "note takes
        // 2 arguments (note I N), got 1".
        if (arguments == n) return "";
        return name + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments") + " (" + form +
               "), got " + std::to_string(arguments);
    };
    // A word of the line as a message shows it.
    const auto shown = [&](int index) { return printableText(tokens[index]); };
    // Word index as a decimal integer within low .. high (by default all
    // that an int holds) into *value; empty, or what is wrong with it.
    const auto integer = [&](int index, const char* what, int* value, int low = INT32_MIN,
                             int high = INT32_MAX) -> std::string {
        const NumberReading r = readDecimalInteger(tokens[index], low, high, value);
        if (r == NumberReading::Read) return "";
        return name + ": " + what + " " + numberProblem(r, "'" + shown(index) + "'", low, high);
    };

    // Each branch checks its argument count before it reads tokens[1] or tokens[2]; reading them
    // first would run past the end of a short line. The op is set ahead of the checks, which does
    // no harm because parseScore drops the command when a problem comes back.
    std::string problem;
    if (name == "render") {
        command->op = ScoreOp::Render;
        if (!(problem = wantArguments(1, "render N")).empty()) return problem;
        // Only the single count is checked here, in 64 bits; parseScore holds the sum of all
        // render lines to its limit.
        const NumberReading r = readDecimalInteger<std::int64_t>(tokens[1], 0, INT64_MAX, &command->count);
        if (r != NumberReading::Read)
            return "render: sample count " + numberProblem(r, "'" + shown(1) + "'", 0, INT64_MAX);
    } else if (name == "block") {
        command->op = ScoreOp::Block;
        if (!(problem = wantArguments(1, "block B")).empty()) return problem;
        if (!(problem = integer(1, "block size", &command->a, 1, kMaxBlockSize)).empty()) return problem;
    } else if (name == "note") {
        command->op = ScoreOp::Note;
        if (!(problem = wantArguments(2, "note I N")).empty()) return problem;
        if (!(problem = integer(1, "oscillator index", &command->a, 0, 1)).empty()) return problem;
        if (!(problem = integer(2, "note", &command->b)).empty()) return problem;
    } else if (name == "noteon") {
        command->op = ScoreOp::NoteOn;
        if (!(problem = wantArguments(1, "noteon N")).empty()) return problem;
        if (!(problem = integer(1, "note", &command->a)).empty()) return problem;
    } else if (name == "off") {
        command->op = ScoreOp::Off;
        if (!(problem = wantArguments(0, "off")).empty()) return problem;
    } else if (name == "param") {
        command->op = ScoreOp::Param;
        if (!(problem = wantArguments(2, "param NAME V")).empty()) return problem;
        const params::Parameter* named = params::findParameter(tokens[1]);
        // Comes before paramByName, which refuses the delay length as well but would lead to the
        // message that it is not a parameter, without pointing to the knob.
        if (named != nullptr && named->mapping == params::Mapping::DelayLength)
            return "param: " + tokens[1] + " is the delay line's length, which its knob sets (knob " +
                   std::to_string(named->control) + " V)";
        if (!paramByName(tokens[1], &command->param))
            return "param: '" + shown(1) + "' is not a parameter (" + paramNameList() + ")";
        // strtof is given no end pointer and reports nothing about bad text: it would read "abc"
        // as 0 and "1x" as 1. The word therefore has to be checked as a whole first.
        if (!isDecimalNumber(tokens[2])) return "param: value '" + shown(2) + "' is not a decimal number";
        // A number too large for a float comes back as infinity, which the magnitude check below
        // refuses.
        command->value = std::strtof(tokens[2].c_str(), nullptr);
        // A program saved with a value beyond this would be refused when
        // loaded (and the fixed engine's Q20 ends there), so both renderers
        // refuse it here, as the nearest float to what the line says.
        if (!(std::fabs(command->value) <= kMaxFloatSampleMagnitude)) {
            const std::string bound = std::to_string(static_cast<int>(kMaxFloatSampleMagnitude));
            return "param: value " + tokens[2] + " is outside -" + bound + ".." + bound +
                   ", the values a program file holds";
        }
    } else if (name == "knob") {
        command->op = ScoreOp::Knob;
        if (!(problem = wantArguments(2, "knob ID V")).empty()) return problem;
        if (!(problem = integer(1, "id", &command->a)).empty()) return problem;
        if (!(problem = integer(2, "position", &command->b)).empty()) return problem;
        // The id is known to be an integer by now, so the message can show the word as it was
        // typed.
        if (!isControlOfKind(command->a, ControlKind::Knob)) return "knob: no knob has id " + tokens[1];
    } else if (name == "press") {
        command->op = ScoreOp::Press;
        if (!(problem = wantArguments(1, "press ID")).empty()) return problem;
        if (!(problem = integer(1, "id", &command->a)).empty()) return problem;
        if (!isControlOfKind(command->a, ControlKind::Button)) return "press: no button has id " + tokens[1];
    } else if (name == "program") {
        command->op = ScoreOp::Program;
        if (!(problem = wantArguments(1, "program N")).empty()) return problem;
        if (!(problem = integer(1, "slot", &command->a, 0, kProgramSlots - 1)).empty()) return problem;
    } else if (name == "save") {
        command->op = ScoreOp::Save;
        if (!(problem = wantArguments(0, "save")).empty()) return problem;
    } else if (name == "midi") {
        command->op = ScoreOp::Midi;
        if (!(problem = wantArguments(1, "midi PATH")).empty()) return problem;
        // A path is a single word, so it cannot contain a space. The file is not opened while
        // parsing.
        command->path = tokens[1];
    } else if (name == "load" || name == "savefile") {
        command->op = name == "load" ? ScoreOp::Load : ScoreOp::SaveFile;
        if (!(problem = wantArguments(1, name == "load" ? "load PATH" : "savefile PATH")).empty()) return problem;
        command->path = tokens[1];
    } else if (name == "player") {
        command->op = ScoreOp::Player;
        if (!(problem = wantArguments(2, "player NAME V")).empty()) return problem;
        // Leaves the row's index in command->a, which selects the name and range used for the
        // value below.
        if (!playerValueByName(tokens[1], &command->a)) {
            std::string names;
            for (const PlayerValueName& p : kPlayerValueNames) names += std::string(names.empty() ? "" : ", ") + p.name;
            return "player: '" + shown(1) + "' is not a note-player value (" + names + ")";
        }
        const PlayerValueName& p = kPlayerValueNames[command->a];
        // The value must lie within the row's own first and last, both included.
        if (!(problem = integer(2, p.name, &command->b, p.first, p.last)).empty()) return problem;
    } else if (name == "defaults") {
        command->op = ScoreOp::Defaults;
        if (!(problem = wantArguments(0, "defaults")).empty()) return problem;
    } else {
        return "unknown command '" + printableText(name) + "'";
    }
    return "";
}

}  // namespace

// Leaves *param untouched when it returns false, which happens for an unknown name and also for a
// known parameter that only its knob can set.
bool paramByName(const std::string& name, params::ParamId* param) {
    const params::Parameter* p = params::findParameter(name);
    if (p == nullptr || !settableByValue(*p)) return false;
    *param = p->id;
    return true;
}

bool playerValueByName(const std::string& name, int* index) {
    for (int i = 0; i < kPlayerValueCount; ++i)
        if (name == kPlayerValueNames[i].name) {
            *index = i;
            return true;
        }
    return false;
}

// Returns a reference into settings, so the caller can read or assign the value, and it lasts only
// as long as settings does. Index 6 falls to the default, as would any index outside the table;
// indexes should come from playerValueByName.
std::int32_t& playerValue(NotePlayerSettings& settings, int index) {
    switch (index) {
    case 0: return settings.arpMode;
    case 1: return settings.arpStepMs;
    case 2: return settings.arpRange;
    case 3: return settings.voiceOctave[0];
    case 4: return settings.voiceOctave[1];
    case 5: return settings.voiceNote[0];
    default: return settings.voiceNote[1];
    }
}

// Starts from an empty score whatever *score held. On failure *error names the line, and *score
// still holds the commands and total of the lines before it, so it should be used only when this
// returns true.
bool parseScore(std::string_view text, std::int64_t maxTotalSamples, Score* score, ScoreError* error) {
    score->commands.clear();
    score->totalSamples = 0;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first word and make that command unknown.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    std::uint64_t line = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view content = text.substr(0, end);
        // Drops the line together with its newline. A last line without one takes the rest of the
        // text, and a final newline does not add an empty line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and comment lines are skipped, so the numbers match those in a text
        // editor.
        ++line;
        std::string problem;
        ScoreCommand command{};
        command.line = line;
        // Looks at the whole line before it is split, so a NUL inside a comment is refused too.
        // Columns count bytes from 1: a NUL right after "off" is at column 4.
        if (const std::size_t nul = content.find('\0'); nul != std::string_view::npos) {
            problem = "a NUL byte (\\x00) at column " + std::to_string(nul + 1) + "; a score is text";
        } else {
            const std::vector<std::string> tokens = tokensOf(content);
            if (tokens.empty()) continue;
            problem = parseLine(tokens, &command);
        }
        if (problem.empty() && command.op == ScoreOp::Render) {
            // Compares with what is left rather than adding first, since a count may be as large
            // as INT64_MAX and the sum could overflow. With a limit of 100 and 60 already taken,
            // "render 50" is refused because 50 > 40, and "render 40" just fits.
            if (command.count > maxTotalSamples - score->totalSamples)
                problem = "render: the score renders more than " + std::to_string(maxTotalSamples) +
                          " samples, more than the output file can hold";
            else
                score->totalSamples += command.count;
        }
        if (!problem.empty()) {
            error->line = line;
            error->message = problem;
            return false;
        }
        // Only a line that passed every check gets here, so the list keeps the order of the score.
        score->commands.push_back(std::move(command));
    }
    return true;
}

}  // namespace render
