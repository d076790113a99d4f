/*
 * Turns the program's arguments into settings and an action, and builds the help text. Parsing
 * goes left to right and stops at the first problem, leaving one message in *error; settings read
 * before it stay changed. Each argument is split into option and value first, then checked for
 * whether it may have a value, and only then acted on.
 */
#include "shell/CommandLine.h"

#include "platform/DecimalNumber.h"
#include "shell/ScreenLayout.h"

namespace shell {

namespace {

// An option's number into *number, within low .. high; empty, or what is
// wrong with it. what says what the option takes, for a value that is no
// number at all. The value is quoted as it came: the message as a whole is
// made printable where it is shown.
std::string optionInteger(const std::string& option, const std::string& text, int low, int high, const char* what,
                          int* number) {
    // The low and high bounds are inclusive and are passed on to the message too, so the limits
    // shown are the ones applied.
    const platform::NumberReading r = platform::readDecimalInteger(text, low, high, number);
    if (r == platform::NumberReading::Read) return "";
    std::string problem = option + ": " + platform::numberProblem(r, "'" + text + "'", low, high);
    // For a channel given as x, the message ends with "(a channel from 1 to 16)".
    if (r == platform::NumberReading::NotANumber)
        problem += std::string(" (") + what + " from " + std::to_string(low) + " to " + std::to_string(high) + ")";
    return problem;
}

}  // namespace

bool CommandLine::parse(int argc, const char* const* argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // "--option=value" as well as "--option value".
        std::string value;
        bool hasValue = false;
        // Only the first equals sign splits, so a value may contain more of them: --midi-in=a=b
        // gives the value a=b. Arguments without the leading dashes are left whole.
        if (const std::size_t equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
            hasValue = true;
        }
        const bool midiOption = option == "--midi-in" || option == "--midi-channel" || option == "--midi-list" ||
                                option == "--bend-range";
        // Tested before the value is looked for, so a build without MIDI says so even when the
        // value is missing as well.
        if (midiOption && !midi_) {
            *error = option + " needs MIDI: this program is built without it";
            return false;
        }
        const bool takesValue =
            option == "--midi-in" || option == "--midi-channel" || option == "--scale" || option == "--bend-range";
        // Refuses --help=1, for example, instead of dropping the value silently.
        if (!takesValue && hasValue) {
            *error = option + " takes no value";
            return false;
        }
        if (takesValue && !hasValue) {
            if (i + 1 >= argc) {
                *error = option + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, and the loop skips it: in
            // "--scale --help" the second word is the value, which then fails as a number.
            value = argv[++i];
        }
        if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so a wrong argument later on still makes the call fail.
            action_ = Action::Help;
        } else if (option == "--midi-list") {
            // Help wins over the port list in whichever order the two are given.
            if (action_ != Action::Help) action_ = Action::ListPorts;
        } else if (option == "--midi-in") {
            // Reached by "--midi-in=" or an empty argument. Every port name contains the empty
            // string, so it would select no particular port.
            if (value.empty()) {
                *error = "--midi-in needs a non-empty part of a port's name";
                return false;
            }
            // Each use adds another name, while a repeated number option replaces the earlier
            // value.
            midiSources_.push_back(value);
        } else if (option == "--midi-channel") {
            // The result is stored and tested in one step, so a good number leaves *error empty.
            if (!(*error = optionInteger(option, value, 1, 16, "a channel", &midiChannel_)).empty()) return false;
        } else if (option == "--bend-range") {
            if (!(*error = optionInteger(option, value, 0, 24, "semitones", &bendRange_)).empty()) return false;
        } else if (option == "--scale") {
            if (!(*error = optionInteger(option, value, ScreenLayout::kMinScale, ScreenLayout::kMaxScale,
                                         "a whole factor", &scale_))
                     .empty())
                return false;
        } else if (option.rfind("-", 0) == 0) {
            *error = "unknown option " + option;
            return false;
        } else {
            *error = "unexpected argument '" + option + "'";
            return false;
        }
    }
    return true;
}

std::string CommandLine::usage(const std::string& program, bool midi) {
    // Shared by both forms of the help, so the window's text is the same with and without MIDI.
    const std::string window =
        "\n"
        "The window shows the panel at a whole factor, by default the largest at\n"
        "which it fits the desktop; F11 or Alt+Return switches between the window\n"
        "and full screen. Closing the window, Ctrl-C, SIGTERM and SIGHUP quit as\n"
        "START + SELECT (Return + Backspace) do.\n"
        "\n"
        "  --scale N            the window at factor N (1 .. 8): every panel pixel\n"
        "                       a square of N x N screen pixels\n";
    // Without MIDI the text leaves out the options that parse would refuse in such a build.
    if (!midi)
        return "usage: " + program + " [--scale N]\n       " + program +
               " --help\n"
               "\n"
               "The synthesizer, played from the keyboard or a joystick.\n" +
               window + "  --help               this text, then exit\n";
    return "usage: " + program +
           " [--scale N] [--midi-in NAME]... [--midi-channel N] [--bend-range N]\n"
           "       " +
           program +
           " --midi-list | --help\n"
           "\n"
           "The synthesizer, played from the keyboard or a joystick, and from MIDI: it\n"
           "opens the MIDI input port " +
           program +
           ":midi-in on a running JACK server, or else\n"
           "on the ALSA sequencer, for other programs to connect to. Without either it\n"
           "says so in one line and plays without MIDI. A note, its note-off and a pitch\n"
           "bend sound one audio buffer (11.6 ms) after they arrive, give or take one\n"
           "control step (1.45 ms), so that they keep their rhythm.\n" +
           window +
           "  --midi-in NAME       also connect every MIDI port whose name contains NAME\n"
           "                       (may be given more than once)\n"
           "  --midi-channel N     play MIDI channel N only (1 .. 16; default: all)\n"
           "  --bend-range N       pitch bend of N semitones each way (0 .. 24; default: 2)\n"
           "  --midi-list          list the MIDI ports that can be connected, then exit\n"
           "  --help               this text, then exit\n";
}

}  // namespace shell
