// A MIDI keyboard for the end-to-end test, on JACK: it waits (up to
// WAIT_SECONDS) for a MIDI input port whose name contains PORT, connects to
// it, holds KEY for HOLD_MS milliseconds, lets it go, then sends a program
// change to PROGRAM, all on channel 1. Status 0 when everything was sent,
// 1 when the port never appeared or JACK refused, 2 on bad usage.
//
//   midi-note-sender PORT KEY HOLD_MS PROGRAM [WAIT_SECONDS]
#include <rtmidi/RtMidi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The first port of out whose name contains part, or -1.
int findPort(RtMidiOut& out, const std::string& part) {
    const unsigned count = out.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        if (out.getPortName(i).find(part) != std::string::npos) return static_cast<int>(i);
    return -1;
}

void send(RtMidiOut& out, std::vector<unsigned char> bytes) { out.sendMessage(&bytes); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s PORT KEY HOLD_MS PROGRAM [WAIT_SECONDS]\n", argv[0]);
        return 2;
    }
    const std::string part = argv[1];
    const auto key = static_cast<unsigned char>(std::atoi(argv[2]) & 0x7F);
    const int holdMs = std::atoi(argv[3]);
    const auto program = static_cast<unsigned char>(std::atoi(argv[4]) & 0x7F);
    const int waitSeconds = argc == 6 ? std::atoi(argv[5]) : 20;
    try {
        RtMidiOut out(RtMidi::UNIX_JACK, "e2e-midi-sender");
        int port = -1;
        for (const auto end = Clock::now() + std::chrono::seconds(waitSeconds);
             (port = findPort(out, part)) < 0 && Clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (port < 0) {
            std::fprintf(stderr, "no MIDI input port whose name contains '%s' after %d s\n", part.c_str(),
                         waitSeconds);
            return 1;
        }
        out.openPort(static_cast<unsigned>(port), "out");
        send(out, {0x90, key, 100});
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        send(out, {0x80, key, 0});
        send(out, {0xC0, program});
        // RtMidi hands JACK the messages in its next cycles; closing waits
        // for them to go out.
        out.closePort();
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
