// The synthesizer program: the panel, SDL, audio and the palette come up in
// this order, the input passes run until START and SELECT are held together,
// then audio stops, the panel goes and the console's menu takes over. A
// build with MIDI reads its options first and opens its MIDI port once the
// rest is up; without arguments it starts exactly as the console's.
#include "shell/Shell.h"

#if SYNTH_MIDI
#include <cstdio>
#include <string>

#include "player/MidiControl.h"
#endif

int main(int argc, char** argv) {
#if SYNTH_MIDI
    shell::CommandLine options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", shell::kProgramName, error.c_str(), shell::kProgramName);
        return shell::CommandLine::kUsageStatus;
    }
    if (options.action() == shell::CommandLine::Action::Help) {
        std::fputs(shell::CommandLine::usage(shell::kProgramName).c_str(), stdout);
        const std::string controllers = midiControllerHelp();
        std::printf("\n%s%s", controllers.c_str(), controllers.empty() || controllers.back() != '\n' ? "\n" : "");
        return 0;
    }
    if (options.action() == shell::CommandLine::Action::ListPorts) return shell::listMidiPorts();
#else
    (void)argc;
    (void)argv;
#endif

    // A step that fails has said why; the program ends with status 1.
    if (!shell::startUp()) return 1;
#if SYNTH_MIDI
    shell::startMidiInput(options);
#endif

    while (shell::runMainLoopTurn()) {
    }

    shell::shutDown();
}
