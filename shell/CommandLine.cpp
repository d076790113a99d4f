#include "shell/CommandLine.h"

#include <cstdlib>

namespace shell {

namespace {

// "1" .. "16" and nothing else: no sign, no spaces, no trailing text.
bool parseChannel(const std::string& text, int* channel) {
    if (text.empty() || text.size() > 2) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int n = std::atoi(text.c_str());
    if (n < 1 || n > 16) return false;
    *channel = n;
    return true;
}

}  // namespace

bool CommandLine::parse(int argc, const char* const* argv, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // "--option=value" as well as "--option value".
        std::string value;
        bool hasValue = false;
        if (const std::size_t equals = option.find('='); option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
            hasValue = true;
        }
        const bool takesValue = option == "--midi-in" || option == "--midi-channel";
        if (!takesValue && hasValue) {
            *error = option + " takes no value";
            return false;
        }
        if (takesValue && !hasValue) {
            if (i + 1 >= argc) {
                *error = option + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        if (option == "--help" || option == "-h") {
            action_ = Action::Help;
        } else if (option == "--midi-list") {
            if (action_ != Action::Help) action_ = Action::ListPorts;
        } else if (option == "--midi-in") {
            if (value.empty()) {
                *error = "--midi-in needs a non-empty part of a port's name";
                return false;
            }
            midiSources_.push_back(value);
        } else if (option == "--midi-channel") {
            if (!parseChannel(value, &midiChannel_)) {
                *error = "--midi-channel takes a channel from 1 to 16, not '" + value + "'";
                return false;
            }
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

std::string CommandLine::usage(const std::string& program) {
    return "usage: " + program +
           " [--midi-in NAME]... [--midi-channel N]\n"
           "       " +
           program +
           " --midi-list | --help\n"
           "\n"
           "The synthesizer, played from the keyboard or a joystick, and from MIDI: it\n"
           "opens the MIDI input port " +
           program +
           ":midi-in on a running JACK server, or else\n"
           "on the ALSA sequencer, for other programs to connect to. Without either it\n"
           "says so in one line and plays without MIDI.\n"
           "\n"
           "  --midi-in NAME       also connect every MIDI port whose name contains NAME\n"
           "                       (may be given more than once)\n"
           "  --midi-channel N     play MIDI channel N only (1 .. 16; default: all)\n"
           "  --midi-list          list the MIDI ports that can be connected, then exit\n"
           "  --help               this text, then exit\n";
}

}  // namespace shell
