/*
 * Turns the text of a score into a list of checked commands and stops at the first wrong line.
 * Each line is cut into tokens, the first token picks the command, and the rest are converted and
 * range-checked into a fresh ScoreCommand, which joins the list only when nothing is wrong. A
 * problem travels back as text, an empty string meaning success, and parseScore adds the line
 * number. Render counts are summed on the way, so the total is known and bounded before any audio
 * exists.
 */
#include "tools/Score.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "gui/GUIWidget.h"
#include "panel/SynthGUI.h"

namespace {

struct ParamName {
    const char* name;
    SynthParam param;
};

// Both the lookup and the list in the error message read this table, so a new row is accepted and
// listed at once. Names match exactly, case included.
constexpr ParamName kParamNames[] = {
    {"Lfo2ToCutoff", Lfo2ToCutoff}, {"Lfo1ToAmplitude", Lfo1ToAmplitude}, {"Env1ToWidth1", Env1ToWidth1},
    {"Env1ToWidth2", Env1ToWidth2}, {"OscillatorMix", OscillatorMix},     {"Volume", Volume},
    {"Cutoff", Cutoff},             {"Resonance", Resonance},             {"Env2ToCutoff", Env2ToCutoff},
};

// Everything from the first '#' is dropped, even inside a word, and blanks always separate, so a
// path can hold neither. "note 0 60 # low" gives note, 0 and 60.
std::vector<std::string> tokensOf(const std::string& line) {
    std::vector<std::string> tokens;
    const std::string text = line.substr(0, line.find('#'));
    std::size_t i = 0;
    // '\r' counts as a blank so that a score with CRLF line ends leaves no stray character on its
    // last token.
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (i < text.size()) {
        while (i < text.size() && space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        // Trailing blanks end the scan with i equal to start; without this test they would add an
        // empty token.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// A decimal integer with an optional sign, the whole token.
template <class Int> bool parseInteger(const std::string& token, Int* value) {
    const char* first = token.data();
    const char* last = first + token.size();
    // from_chars accepts a minus sign but no plus, so the plus is stepped over here.
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    const std::from_chars_result r = std::from_chars(first, last, *value, 10);
    // Both tests are needed: ec reports a number too large for Int, and ptr catches a tail, as in
    // "12x", where from_chars stops happily after 12.
    return r.ec == std::errc() && r.ptr == last;
}

// A decimal floating-point number: sign, digits with at most one point (at
// least one digit), an optional exponent. Names such as "nan" or "inf" and
// hexadecimal forms, which strtof would accept, are not.
bool isDecimalNumber(const std::string& t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    int digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    // Digits on both sides of the point share one count, so "5." and ".5" pass while "." and "-"
    // fail.
    if (digits == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        int exponentDigits = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++exponentDigits;
        // strtof would read "1e" as 1 and ignore the rest; here it is refused.
        if (exponentDigits == 0) return false;
    }
    return i == t.size();
}

std::string paramNameList() {
    std::string list;
    for (const ParamName& p : kParamNames) {
        if (!list.empty()) list += ", ";
        list += p.name;
    }
    return list;
}

// Checks one line; returns an empty string, or what is wrong.
std::string parseLine(const std::vector<std::string>& tokens, ScoreCommand* command) {
    const std::string& name = tokens[0];
    const int arguments = static_cast<int>(tokens.size()) - 1;
    // For "note 0" this gives "note takes 2 arguments (note I N), got 1".
    const auto wantArguments = [&](int n, const char* form) -> std::string {
        if (arguments == n) return "";
        return name + " takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments") + " (" + form +
               "), got " + std::to_string(arguments);
    };
    const auto integer = [&](int index, const char* what, int* value) -> std::string {
        if (parseInteger(tokens[index], value)) return "";
        return name + ": " + what + " '" + tokens[index] + "' is not a decimal integer in the range of int";
    };

    std::string problem;
    if (name == "render") {
        command->op = OpRender;
        if (!(problem = wantArguments(1, "render N")).empty()) return problem;
        // The count is 64 bits wide, so it bypasses the integer helper, which converts to int.
        // Zero is allowed.
        if (!parseInteger(tokens[1], &command->count))
            return "render: sample count '" + tokens[1] + "' is not a decimal integer";
        if (command->count < 0) return "render: sample count " + tokens[1] + " is negative";
    } else if (name == "block") {
        command->op = OpBlock;
        if (!(problem = wantArguments(1, "block B")).empty()) return problem;
        if (!(problem = integer(1, "block size", &command->a)).empty()) return problem;
        // The runner relies on both bounds: its sample buffer holds kMaxBlockSize samples, and a
        // block of 0 would keep its render loop from ever finishing.
        if (command->a < 1 || command->a > kMaxBlockSize)
            return "block: block size " + tokens[1] + " is outside 1..512";
    } else if (name == "note") {
        command->op = OpNote;
        if (!(problem = wantArguments(2, "note I N")).empty()) return problem;
        if (!(problem = integer(1, "oscillator index", &command->a)).empty()) return problem;
        if (!(problem = integer(2, "note", &command->b)).empty()) return problem;
        if (command->a != 0 && command->a != 1) return "note: oscillator index " + tokens[1] + " is not 0 or 1";
    } else if (name == "noteon") {
        command->op = OpNoteOn;
        if (!(problem = wantArguments(1, "noteon N")).empty()) return problem;
        if (!(problem = integer(1, "note", &command->a)).empty()) return problem;
    } else if (name == "off") {
        command->op = OpOff;
        if (!(problem = wantArguments(0, "off")).empty()) return problem;
    } else if (name == "param") {
        command->op = OpParam;
        if (!(problem = wantArguments(2, "param NAME V")).empty()) return problem;
        if (!synthParamByName(tokens[1], &command->param))
            return "param: '" + tokens[1] + "' is not a parameter (" + paramNameList() + ")";
        if (!isDecimalNumber(tokens[2])) return "param: value '" + tokens[2] + "' is not a decimal number";
        command->value = std::strtof(tokens[2].c_str(), nullptr);
        // strtof turns "1e50" into infinity, which is refused in either sign; a value too small
        // for float is let through.
        if (std::isinf(command->value)) return "param: value " + tokens[2] + " is beyond the range of float";
    } else if (name == "knob") {
        command->op = OpKnob;
        if (!(problem = wantArguments(2, "knob ID V")).empty()) return problem;
        if (!(problem = integer(1, "id", &command->a)).empty()) return problem;
        if (!(problem = integer(2, "position", &command->b)).empty()) return problem;
        // turnKnob uses the widget of this id without a null test, so an id that is no knob has to
        // stop here. The position may be any int.
        if (SynthGUI::controlKind(command->a) != KindTurn) return "knob: no knob has id " + tokens[1];
    } else if (name == "press") {
        command->op = OpPress;
        if (!(problem = wantArguments(1, "press ID")).empty()) return problem;
        if (!(problem = integer(1, "id", &command->a)).empty()) return problem;
        if (SynthGUI::controlKind(command->a) != KindButton) return "press: no button has id " + tokens[1];
    } else if (name == "program") {
        command->op = OpProgram;
        if (!(problem = wantArguments(1, "program N")).empty()) return problem;
        if (!(problem = integer(1, "slot", &command->a)).empty()) return problem;
    } else if (name == "save") {
        command->op = OpSave;
        if (!(problem = wantArguments(0, "save")).empty()) return problem;
    } else if (name == "load" || name == "savefile") {
        // The path is only stored; whether the file can be read or written shows when the command
        // runs.
        command->op = name == "load" ? OpLoad : OpSaveFile;
        if (!(problem = wantArguments(1, name == "load" ? "load PATH" : "savefile PATH")).empty()) return problem;
        command->path = tokens[1];
    } else if (name == "defaults") {
        command->op = OpDefaults;
        if (!(problem = wantArguments(0, "defaults")).empty()) return problem;
    } else {
        return "unknown command '" + name + "'";
    }
    return "";
}

}  // namespace

// Leaves *param untouched when the name is not found.
bool synthParamByName(const std::string& name, SynthParam* param) {
    for (const ParamName& p : kParamNames)
        if (name == p.name) {
            *param = p.param;
            return true;
        }
    return false;
}

// On failure *score still holds the commands before the bad line, so it is usable only after true.
// *error is written only on failure.
bool parseScore(std::istream& in, std::int64_t maxTotalSamples, Score* score, ScoreError* error) {
    score->commands.clear();
    score->totalSamples = 0;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        const std::vector<std::string> tokens = tokensOf(text);
        // Blank and comment lines are skipped after being counted, so reported numbers match the
        // file.
        if (tokens.empty()) continue;
        ScoreCommand command{};
        command.line = line;
        std::string problem = parseLine(tokens, &command);
        if (problem.empty() && command.op == OpRender) {
            // Compared by subtraction because the sum could overflow when the limit is INT64_MAX.
            // With a limit of 100 and 80 already counted, "render 20" passes and "render 21" is
            // refused.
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
        score->commands.push_back(std::move(command));
    }
    // getline also ends the loop on a read error; without this test a score cut short would pass
    // as complete.
    if (in.bad()) {
        error->line = line;
        error->message = "cannot read the score";
        return false;
    }
    return true;
}
