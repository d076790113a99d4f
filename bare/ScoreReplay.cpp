/*
 * Turns score text into commands and plays them on a synth, handing 16-bit samples to the caller's
 * output. check and run walk the text through forEachCommand, which cuts it into lines, splits
 * each into words, parses them into a Command and passes that to the caller's function. check only
 * adds up sample counts and reports the first bad line. run acts on each command as soon as it is
 * parsed, so it would have played everything before a bad line: check has to come first. The synth
 * and block size carry over between commands and between runs.
 */
#include "bare/ScoreReplay.h"

#include <string_view>

#include "bare/DecimalFloat.h"
#include "controls/PanelControls.h"
#include "core/EngineFields.h"
#include "engine/Pcm16.h"
#include "engine/StoredValue.h"
#include "params/ParameterTable.h"

namespace bare {

namespace {

constexpr int kControlPeriod = 64;
constexpr int kDelayCapacity = 44100;

enum class Op { Render, Block, Note, NoteOn, Off, Param, Press, Defaults };

struct Token {
    const char* text = nullptr;
    std::size_t size = 0;
    bool is(const char* word) const { return std::string_view(text, size) == word; }
};

// The words of a line up to a comment (a '#' where a word would start); the
// first kMaxTokens kept, all counted.
constexpr int kMaxTokens = 4;
struct Words {
    Token token[kMaxTokens];
    int count = 0;
};

// No '\n' here: forEachCommand has already cut the lines there. '\r' counts, so a line ending in
// CR LF leaves no stray byte on its last word.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

Words wordsOf(const char* line, std::size_t size) {
    Words words;
    std::size_t i = 0;
    while (i < size) {
        while (i < size && isSpace(line[i])) ++i;
        // A '#' inside a word belongs to it: "60#x" is one word, while "60 #x" is 60 and a
        // comment.
        if (i == size || line[i] == '#') break;
        const std::size_t start = i;
        while (i < size && !isSpace(line[i])) ++i;
        // Words past the fourth are counted but not kept, so parseLine can still say how many
        // arguments it got.
        if (words.count < kMaxTokens) words.token[words.count] = {line + start, i - start};
        ++words.count;
    }
    return words;
}

enum class IntegerRead { Read, NotInteger, TooSmall, TooLarge };

// A decimal integer with an optional '+' and then, as from_chars reads it,
// an optional '-': the whole token, within [lowest, highest].
IntegerRead readInteger(const Token& t, std::int64_t lowest, std::int64_t highest, std::int64_t* value) {
    const char* p = t.text;
    const char* end = t.text + t.size;
    // One sign at most, then digits only.
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (p == end) return IntegerRead::NotInteger;
    // The whole token is vetted before its value is, so a long digit string with a letter at the
    // end is not an integer rather than too large, and "+-5" fails on its second sign.
    for (const char* q = p; q != end; ++q)
        if (*q < '0' || *q > '9') return IntegerRead::NotInteger;
    // The magnitude, held at 2^63 + 1 once beyond every int64.
    constexpr std::uint64_t kBeyond = (std::uint64_t{1} << 63) + 1;
    std::uint64_t m = 0;
    for (; p != end; ++p) {
        const auto d = static_cast<std::uint64_t>(*p - '0');
        // m * 10 + d passes kBeyond exactly when m > (kBeyond - d) / 10, so the test comes before
        // a product that could wrap. For 9223372036854775808 the last step has m =
        // 922337203685477580 and d = 8; the limit is that same m, so 2^63 is reached exactly. One
        // more digit gives kBeyond, and it stays there.
        m = m > (kBeyond - d) / 10 ? kBeyond : m * 10 + d;
    }
    if (negative) {
        if (m > (std::uint64_t{1} << 63)) return IntegerRead::TooSmall;
        // 2^63 has no positive int64 to negate, so INT64_MIN is named directly; smaller magnitudes
        // convert first and then change sign.
        const std::int64_t v = m == (std::uint64_t{1} << 63) ? INT64_MIN : -static_cast<std::int64_t>(m);
        if (v < lowest) return IntegerRead::TooSmall;
        if (v > highest) return IntegerRead::TooLarge;
        *value = v;
        return IntegerRead::Read;
    }
    if (m > static_cast<std::uint64_t>(INT64_MAX) || static_cast<std::int64_t>(m) > highest) return IntegerRead::TooLarge;
    if (static_cast<std::int64_t>(m) < lowest) return IntegerRead::TooSmall;
    *value = static_cast<std::int64_t>(m);
    return IntegerRead::Read;
}

// The renderer's number form: sign, digits with at most one point (at
// least one digit), an optional exponent; no "nan", "inf" or hex.
bool isDecimalNumber(const Token& t) {
    std::size_t i = 0;
    const char* s = t.text;
    const auto digit = [&](std::size_t k) { return k < t.size && s[k] >= '0' && s[k] <= '9'; };
    if (i < t.size && (s[i] == '+' || s[i] == '-')) ++i;
    int digits = 0;
    while (digit(i)) ++i, ++digits;
    if (i < t.size && s[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < t.size && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < t.size && (s[i] == '+' || s[i] == '-')) ++i;
        int exponentDigits = 0;
        while (digit(i)) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == t.size;
}

bool settableByValue(const params::Parameter& p) {
    return params::isKnob(p) && p.mapping != params::Mapping::DelayLength;
}

const params::Parameter* parameterNamed(const Token& t) {
    return params::findParameter(std::string_view(t.text, t.size));
}

}  // namespace

// One parsed line: op tells which other fields mean something, and those it does not use keep the
// values below.
struct ScoreReplay::Command {
    Op op = Op::Off;
    std::int64_t count = 0;  // render
    int a = 0;               // block size, oscillator index, note
    int b = 0;               // note I N: the note
    params::ParamId param = params::ParamId::Volume;
    float value = 0.0f;
};

namespace {

using Command = ScoreReplay::Command;

// Checks one line's words as the renderer does; false with what is wrong.
bool parseLine(const Words& w, Command* c, MessageText* problem) {
    // forEachCommand skips lines without words, so token 0 is set; tokens 1 and 2 may be read only
    // after wantArguments has accepted the count.
    const Token& name = w.token[0];
    const int arguments = w.count - 1;
    const auto shown = [&](int index) -> MessageText& {
        return problem->printable(w.token[index].text, w.token[index].size);
    };
    // Copies the bytes as they stand, for words already recognised as a name or a number; shown
    // escapes the others.
    const auto raw = [&](int index) -> MessageText& {
        return problem->text(w.token[index].text, w.token[index].size);
    };
    const auto wantArguments = [&](int n, const char* form) {
        if (arguments == n) return true;
        problem->text(name.text, name.size).text(" takes ").number(n).text(n == 1 ? " argument" : " arguments");
        problem->text(" (").text(form).text("), got ").number(arguments);
        return false;
    };
    // An int argument, with the renderer's words for one that is not.
    const auto integer = [&](int index, const char* what, std::int64_t lowest, std::int64_t highest,
                             std::int64_t* value, const char* label) {
        // value is written only when this returns true. "block 600" gives "block: block size '600'
        // is too large (at most 512)".
        const IntegerRead r = readInteger(w.token[index], lowest, highest, value);
        if (r == IntegerRead::Read) return true;
        problem->text(label).text(" ").text(what).text(" '");
        shown(index).text("'");
        if (r == IntegerRead::TooSmall) problem->text(" is too small (at least ").number(lowest).text(")");
        else if (r == IntegerRead::TooLarge) problem->text(" is too large (at most ").number(highest).text(")");
        else problem->text(" is not a decimal integer");
        return false;
    };
    constexpr std::int64_t kIntMin = -2147483647 - 1, kIntMax = 2147483647;
    constexpr std::int64_t kInt64Max = INT64_MAX;
    std::int64_t v = 0;

    if (name.is("render")) {
        c->op = Op::Render;
        if (!wantArguments(1, "render N")) return false;
        if (!integer(1, "sample count", 0, kInt64Max, &c->count, "render:")) return false;
    } else if (name.is("block")) {
        c->op = Op::Block;
        if (!wantArguments(1, "block B")) return false;
        if (!integer(1, "block size", 1, ScoreReplay::kMaxBlockSize, &v, "block:")) return false;
        c->a = static_cast<int>(v);
    } else if (name.is("note")) {
        c->op = Op::Note;
        if (!wantArguments(2, "note I N")) return false;
        if (!integer(1, "oscillator index", 0, 1, &v, "note:")) return false;
        c->a = static_cast<int>(v);
        if (!integer(2, "note", kIntMin, kIntMax, &v, "note:")) return false;
        c->b = static_cast<int>(v);
    } else if (name.is("noteon")) {
        c->op = Op::NoteOn;
        if (!wantArguments(1, "noteon N")) return false;
        if (!integer(1, "note", kIntMin, kIntMax, &v, "noteon:")) return false;
        c->a = static_cast<int>(v);
    } else if (name.is("off")) {
        c->op = Op::Off;
        if (!wantArguments(0, "off")) return false;
    } else if (name.is("param")) {
        c->op = Op::Param;
        if (!wantArguments(2, "param NAME V")) return false;
        const params::Parameter* named = parameterNamed(w.token[1]);
        if (named != nullptr && named->mapping == params::Mapping::DelayLength) {
            problem->text("param: ");
            raw(1).text(" is the delay line's length, which its knob sets (knob ").number(named->control).text(" V)");
            return false;
        }
        if (named == nullptr || !settableByValue(*named)) {
            problem->text("param: '");
            shown(1).text("' is not a parameter (");
            bool first = true;
            for (const params::Parameter& p : params::kParameters) {
                if (!settableByValue(p)) continue;
                if (!first) problem->text(", ");
                problem->text(p.name.data(), p.name.size());
                first = false;
            }
            problem->text(")");
            return false;
        }
        c->param = named->id;
        if (!isDecimalNumber(w.token[2])) {
            problem->text("param: value '");
            shown(2).text("' is not a decimal number");
            return false;
        }
        c->value = floatFromDecimal(w.token[2].text, w.token[2].size);
        // Beyond this a program file could not hold the value (and Q20 ends
        // there): refused as the nearest float to what the line says.
        const float magnitude = c->value < 0.0f ? -c->value : c->value;
        // Text such as 1e99 becomes infinity, which fails this test like any other value past the
        // limit; the negated form would refuse a NaN as well.
        if (!(magnitude <= engine::kMaxFloatSampleMagnitude)) {
            problem->text("param: value ");
            raw(2).text(" is outside -").number(static_cast<int>(engine::kMaxFloatSampleMagnitude)).text("..");
            problem->number(static_cast<int>(engine::kMaxFloatSampleMagnitude));
            problem->text(", the values a program file holds");
            return false;
        }
    } else if (name.is("defaults")) {
        c->op = Op::Defaults;
        if (!wantArguments(0, "defaults")) return false;
    } else if (name.is("press")) {
        c->op = Op::Press;
        if (!wantArguments(1, "press ID")) return false;
        if (!integer(1, "id", kIntMin, kIntMax, &v, "press:")) return false;
        const controls::PanelControl* row = controls::findPanelControl(static_cast<int>(v));
        // This test and the next are what pressChoice rests on: it looks the id up again and
        // dereferences the row and its parameter without checking.
        if (row == nullptr || row->kind != controls::ControlKind::Button) {
            problem->text("press: no button has id ");
            raw(1);
            return false;
        }
        if (row->parameter() == nullptr) {
            problem->text("press: button ");
            raw(1).text(" works on program slots, which this player does not have (it steps waveforms,"
                        " transpositions and the second filter)");
            return false;
        }
        c->a = static_cast<int>(v);
    } else if (name.is("knob") || name.is("program") || name.is("save") || name.is("load") ||
               name.is("savefile") || name.is("player") || name.is("midi")) {
        problem->text(name.text, name.size);
        problem->text(": not an engine command; this player has the synth alone, without panel, program files,"
                      " note player or MIDI (render, block, note, noteon, off, param, press, defaults)");
        return false;
    } else {
        problem->text("unknown command '");
        shown(0).text("'");
        return false;
    }
    return true;
}

// Calls f(line, command) for each command line of the score, in order, up
// to the first bad one; false with its line and problem then.
template <class F>
bool forEachCommand(const char* text, std::size_t size, std::uint64_t* badLine, MessageText* problem, F&& f) {
    std::size_t i = 0;
    // Column numbers on the first line then count from after the mark.
    if (size >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF') i = 3;  // a byte-order mark
    std::uint64_t line = 0;
    while (i < size) {
        std::size_t end = i;
        while (end < size && text[end] != '\n') ++end;
        ++line;
        // The whole line is searched, its comment included, before any word is split. With "off"
        // and then a NUL, nul - i is 3 and the column 4.
        std::size_t nul = i;
        while (nul < end && text[nul] != '\0') ++nul;
        if (nul < end) {
            *badLine = line;
            problem->text("a NUL byte (\\x00) at column ").number(static_cast<std::int64_t>(nul - i + 1));
            problem->text("; a score is text");
            return false;
        }
        const Words words = wordsOf(text + i, end - i);
        // Moved on before the continue below, or a blank line would be read forever.
        i = end < size ? end + 1 : end;
        if (words.count == 0) continue;
        Command command;
        // f can refuse a line as well: check when the samples add up to too many, run when output
        // fails. Both then end the walk at this line.
        if (!parseLine(words, &command, problem) || !f(command, problem)) {
            *badLine = line;
            return false;
        }
    }
    return true;
}

// A click on a stepping button, as the panel takes it: the next of the three
// waveforms (saw, triangle, pulse) or transpositions (down, none, up) after
// the one its LEDs show, which is the synth's (none lit, for a waveform no
// button gives, steps to the first); the slope button switches the second
// filter in when the 12 dB LED (the switch at 0) is lit, else out.
void pressChoice(engine::Synth& s, int control) {
    const params::Parameter& p = *controls::findPanelControl(control)->parameter();
    const bool second = p.id == params::ParamId::Oscillator2Waveform || p.id == params::ParamId::Oscillator2Octave;
    engine::Oscillator& o = *s.oscillator(second ? 1 : 0);
    // Wraps 2 to 0, and takes -1, the value for no lit LED, to 0.
    const auto after = [](int shown) { return shown + 1 > 2 ? 0 : shown + 1; };
    switch (p.mapping) {
    case params::Mapping::Slope: s.setSecondFilter(s.secondFilter() == 0 ? 1 : 0); break;
    case params::Mapping::Waveform: {
        const int w = o.waveform();
        const int shown = w == engine::Saw ? 0 : w == engine::Triangle ? 1 : w == engine::Pulse ? 2 : -1;
        // Positions and setWaveform's numbers run in opposite directions, hence 2 - position: from
        // saw, shown 0, after gives 1 and 2 - 1 = 1 is set; from pulse, shown 2, after gives 0 and
        // 2 is set.
        o.setWaveform(2 - after(shown));
        break;
    }
    case params::Mapping::Octave: {
        const int t = o.transpose();
        // The sign of t becomes position 0, 1 or 2, is stepped, and minus 1 turns it back into
        // octaves: down (0) steps to 1 and sets 0, none (1) steps to 2 and sets +kOctave, up (2)
        // wraps to 0 and sets -kOctave.
        o.setTranspose((after(t < 0 ? 0 : (t == 0 ? 1 : 2)) - 1) * engine::Oscillator::kOctave);
        break;
    }
    default: break;
    }
}

}  // namespace

ScoreReplay::ScoreReplay() : synth_(new engine::Synth(kControlPeriod, kDelayCapacity)) {
    // The renderer's instrument then selects slot 0, which without a file
    // gives the defaults once more.
    synth_->setDefaults();
}

bool ScoreReplay::check(const char* text, std::size_t size, std::uint64_t* line, MessageText* problem) {
    // Samples of the render lines so far. It is never negative, as parseLine takes no count below
    // 0, so INT64_MAX - total cannot overflow and the sum is tested before it is formed. With
    // total at INT64_MAX - 5, render 6 is refused and render 5 accepted.
    std::int64_t total = 0;
    return forEachCommand(text, size, line, problem, [&](const Command& c, MessageText* p) {
        if (c.op != Op::Render) return true;
        // Raw output has no length field; only the counter's range limits it.
        if (c.count > INT64_MAX - total) {
            p->text("render: the score renders more than ").number(INT64_MAX);
            p->text(" samples, more than the output file can hold");
            return false;
        }
        total += c.count;
        return true;
    });
}

bool ScoreReplay::run(const char* text, std::size_t size, Output output, void* context) {
    std::uint64_t line = 0;
    MessageText ignored;
    engine::Synth& s = *synth_;
    return forEachCommand(text, size, &line, &ignored, [&](const Command& c, MessageText*) {
        switch (c.op) {
        case Op::Render: return render(c.count, output, context);
        case Op::Block: blockSize_ = c.a; break;
        case Op::Note: s.noteOnOscillator(c.a, c.b); break;
        case Op::NoteOn: s.noteOn(c.a); break;
        case Op::Off: s.noteOff(); break;
        // The float becomes a fixed-point sample here; parseLine has kept its magnitude within
        // kMaxFloatSampleMagnitude.
        case Op::Param: core::engineField(c.param)->set(s, fixed::Sample(c.value)); break;
        case Op::Press: pressChoice(s, c.a); break;
        case Op::Defaults: s.setDefaults(); break;
        }
        return true;
    });
}

bool ScoreReplay::render(std::int64_t count, Output output, void* context) {
    static_assert(kPcmSamples >= kMaxBlockSize, "a render call's samples fit");
    int pending = 0;
    while (count > 0) {
        // The cast is made only when count is below blockSize_, at most 512, so a count beyond int
        // is never narrowed. render 1000 at block 512 makes calls of 512 and 488.
        const int n = count < blockSize_ ? static_cast<int>(count) : blockSize_;
        // Blocks are not split between pieces. At block 512, 32 blocks fill pcm_ to 16384 and the
        // 33rd sends them first; at block 500, 32 blocks make 16000, 16500 would not fit, and
        // 16000 are sent.
        if (pending + n > kPcmSamples) {
            if (!output(context, pcm_, static_cast<std::size_t>(pending))) return false;
            pending = 0;
        }
        synth_->render(buffer_, n);
        engine::pcm16FromSamples(buffer_, pcm_ + pending, n);
        pending += n;
        count -= n;
    }
    // The remainder goes out before the command ends, so no samples wait between commands; render
    // 0 never calls output.
    return pending == 0 || output(context, pcm_, static_cast<std::size_t>(pending));
}

}  // namespace bare
