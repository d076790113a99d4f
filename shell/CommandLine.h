// The desktop programs' arguments. Without any the program starts as it
// always has: the window's scale fitted to the desktop, every MIDI channel.
// The MIDI options exist only in a build with MIDI (SYNTH_MIDI); the
// console's programs take no arguments at all.
#pragma once

#include <string>
#include <vector>

namespace shell {

class CommandLine {
public:
    enum class Action {
        Run,        // start the synthesizer
        Help,       // --help: the usage on standard output, status 0
        ListPorts,  // --midi-list: the MIDI ports on standard output, status 0
    };
    // What exits with this status: usage the program does not understand.
    static constexpr int kUsageStatus = 2;

    // midi: whether the MIDI options exist (a build with MIDI).
    explicit CommandLine(bool midi = true) : midi_(midi) {}

    // Reads argv[1 .. argc). False with *error (one line, no newline) for
    // an unknown option, a missing or bad value, or a stray argument.
    bool parse(int argc, const char* const* argv, std::string* error);

    Action action() const { return action_; }
    // --midi-in NAME, each time given: connect to the ports whose names
    // contain NAME.
    const std::vector<std::string>& midiSources() const { return midiSources_; }
    // --midi-channel N: 1 .. 16, or 0 for every channel (the default).
    int midiChannel() const { return midiChannel_; }
    // --bend-range N: semitones each way, 0 .. 24 (default 2), where every
    // channel's pitch bend range starts.
    int bendRange() const { return bendRange_; }

    // --scale N: the window's factor, 1 .. 8, or 0 for the largest that
    // fits the desktop (the default).
    int scale() const { return scale_; }

    // The usage text for program (its name), ending in a newline; midi as
    // for the constructor.
    static std::string usage(const std::string& program, bool midi = true);

private:
    bool midi_;
    Action action_ = Action::Run;
    int scale_ = 0;
    std::vector<std::string> midiSources_;
    int midiChannel_ = 0;
    int bendRange_ = 2;
};

}  // namespace shell
