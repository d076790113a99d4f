// The synthesizer program: the panel, SDL, audio and the palette come up in
// this order, the input passes run until START and SELECT are held together,
// then audio stops, the panel goes and the console's menu takes over. On
// the desktop it reads its options first, and closing the window, SIGTERM,
// SIGINT and SIGHUP end it as START + SELECT do; a build with MIDI opens
// its MIDI port once the rest is up. The console's build takes no
// arguments and starts exactly as the console always has.
#include "shell/Shell.h"

#include "platform/FileReplacement.h"
#include "platform/PrintableText.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#if SYNTH_DESKTOP || SYNTH_MIDI
#include <string>

#include "shell/CommandLine.h"
#endif
#if SYNTH_MIDI
#include "core/MidiControl.h"
#endif

int main(int argc, char** argv) {
    // A slot saved past a file-size limit fails with "File too large" and
    // leaves the slot as it was, instead of the signal ending the program.
    platform::ignoreFileSizeSignal();
#if SYNTH_DESKTOP || SYNTH_MIDI
    shell::CommandLine options(SYNTH_MIDI != 0);
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", shell::kProgramName,
                     platform::printableText(error).c_str(), shell::kProgramName);
        return shell::CommandLine::kUsageStatus;
    }
    if (options.action() == shell::CommandLine::Action::Help) {
        std::fputs(shell::CommandLine::usage(shell::kProgramName, SYNTH_MIDI != 0).c_str(), stdout);
#if SYNTH_MIDI
        const std::string controllers = core::midiControllerHelp();
        std::printf("\n%s%s", controllers.c_str(), controllers.empty() || controllers.back() != '\n' ? "\n" : "");
#endif
        return 0;
    }
#if SYNTH_MIDI
    if (options.action() == shell::CommandLine::Action::ListPorts) return shell::listMidiPorts();
#endif
#else
    (void)argc;
    (void)argv;
#endif
#if SYNTH_DESKTOP
    shell::windowScale = options.scale();
    shell::installQuitSignals();
#endif

    // A step that fails has said why; the program ends with status 1. Memory
    // that runs out ends it the same way, with a message rather than an
    // abort; a slot being saved then has lost its temporary on the way.
    const char* doing = "starting up";
    try {
#if SYNTH_MIDI
        shell::keepAudioTimeline(std::getenv("SYNTH_AUDIO_TIMELINE"));
#endif
        if (!shell::startUp()) return 1;
#if SYNTH_MIDI
        doing = "opening the MIDI input";
        shell::startMidiInput(options);
#endif
        doing = "running";
        while (shell::runMainLoopTurn()) {
        }
        doing = "shutting down";
        shell::shutDown();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory while %s\n", shell::kProgramName, doing);
        return 1;
    }
}
