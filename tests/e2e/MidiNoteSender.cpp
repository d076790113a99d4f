// A MIDI keyboard for the end-to-end test, on JACK: it waits (up to
// WAIT_SECONDS) for a MIDI input port whose name contains PORT, connects to
// it, holds KEY for HOLD_MS milliseconds, lets it go, then sends a program
// change to PROGRAM, all on channel 1. Status 0 when everything was sent,
// 1 when the port never appeared or JACK refused, 2 on bad usage.
//
// With --script in place of KEY HOLD_MS PROGRAM it plays what standard
// input says instead, a line at a time, so that the test can pace it by
// what it hears:
//   note KEY MS     note-on of KEY, its note-off MS milliseconds later (0:
//                   right after it, in the same JACK cycle)
//   send HEX...     one JACK MIDI event of these bytes, as they are
//   wait            once what was sent has surely reached the port, a line
//                   "sent" on standard output
//   stamp           a line "at NS" on standard output: the monotonic clock's
//                   nanoseconds now, for a measurement to time what follows
// It ends at the end of its input.
//
// A message reaches the port only in a JACK cycle that runs after the
// connection is in the server's graph, and RtMidi hands what was sent to
// JACK only in its next cycles. On a busy machine cycles come late, and a
// note sent right after connecting, or right before closing, went missing.
// So the sender counts the cycles with a client of its own: it sends once
// the connection has been in place for a few cycles, and closes once a few
// cycles have run since the last message.
//
//   midi-note-sender PORT KEY HOLD_MS PROGRAM [WAIT_SECONDS]
//   midi-note-sender PORT --script [WAIT_SECONDS]
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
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

// Counts the server's process cycles.
class CycleCounter {
public:
    explicit CycleCounter(const std::string& name) {
        client_ = jack_client_open(name.c_str(), JackNoStartServer, nullptr);
        if (client_ == nullptr) return;
        jack_set_process_callback(client_, count, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~CycleCounter() {
        if (client_ != nullptr) jack_client_close(client_);
    }
    CycleCounter(const CycleCounter&) = delete;
    CycleCounter& operator=(const CycleCounter&) = delete;

    jack_client_t* client() const { return client_; }

    // True once n more cycles have run; false when end comes first.
    bool waitCycles(unsigned long n, Clock::time_point end) const {
        const unsigned long until = cycles_.load() + n;
        while (cycles_.load() < until)
            if (Clock::now() >= end) return false;
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    }

private:
    static int count(jack_nframes_t, void* self) {
        static_cast<CycleCounter*>(self)->cycles_.fetch_add(1);
        return 0;
    }

    jack_client_t* client_ = nullptr;
    std::atomic<unsigned long> cycles_{0};
};

// A message or a connection has surely passed after this many cycles: the
// one that was running, the one that takes the change, and one to spare.
constexpr unsigned long kSettleCycles = 3;

}  // namespace

// Plays the lines of in (see the top) until its end; false on a line it
// does not know or when the server stops running cycles.
bool playScript(RtMidiOut& out, const CycleCounter& cycles, std::istream& in, int waitSeconds) {
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "note") {
            int key = -1, ms = -1;
            if (!(words >> key >> ms) || key < 0 || key > 127 || ms < 0) {
                std::fprintf(stderr, "bad line '%s': note KEY MS\n", line.c_str());
                return false;
            }
            send(out, {0x90, static_cast<unsigned char>(key), 100});
            if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            send(out, {0x80, static_cast<unsigned char>(key), 0});
        } else if (command == "send") {
            std::vector<unsigned char> bytes;
            for (unsigned byte = 0; words >> std::hex >> byte && byte <= 0xFF;)
                bytes.push_back(static_cast<unsigned char>(byte));
            if (bytes.empty() || !words.eof()) {
                std::fprintf(stderr, "bad line '%s': send HEX...\n", line.c_str());
                return false;
            }
            send(out, bytes);
        } else if (command == "wait") {
            if (!cycles.waitCycles(kSettleCycles, Clock::now() + std::chrono::seconds(waitSeconds))) {
                std::fprintf(stderr, "the JACK server ran no cycle for %d s\n", waitSeconds);
                return false;
            }
            std::printf("sent\n");
            std::fflush(stdout);
        } else if (command == "stamp") {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::printf("at %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
            std::fflush(stdout);
        } else if (!command.empty()) {
            std::fprintf(stderr, "bad line '%s': note, send, wait or stamp\n", line.c_str());
            return false;
        }
    }
    return true;
}

int main(int argc, char** argv) {
    const bool script = argc >= 3 && std::string(argv[2]) == "--script";
    if (script ? argc > 4 : argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s PORT KEY HOLD_MS PROGRAM [WAIT_SECONDS]\n"
                             "       %s PORT --script [WAIT_SECONDS]\n", argv[0], argv[0]);
        return 2;
    }
    const std::string part = argv[1];
    const auto number = [script, argv](int i) { return script ? 0 : std::atoi(argv[i]); };
    const auto key = static_cast<unsigned char>(number(2) & 0x7F);
    const int holdMs = number(3);
    const auto program = static_cast<unsigned char>(number(4) & 0x7F);
    const int waitArg = script ? 3 : 5;
    const int waitSeconds = argc > waitArg ? std::atoi(argv[waitArg]) : 20;
    // Client names of this process's own: JACK's clients of the same name
    // on different servers would share their sockets.
    const std::string name = "e2e-midi-sender-" + std::to_string(getpid());
    CycleCounter cycles(name + "-cycles");
    if (cycles.client() == nullptr) {
        std::fprintf(stderr, "cannot open a JACK client to count the server's cycles\n");
        return 1;
    }
    const auto bound = [waitSeconds] { return Clock::now() + std::chrono::seconds(waitSeconds); };
    try {
        RtMidiOut out(RtMidi::UNIX_JACK, name);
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
        const std::string ours = name + ":out";
        jack_port_t* sending = jack_port_by_name(cycles.client(), ours.c_str());
        const auto connectedBy = bound();
        while (sending == nullptr || jack_port_connected(sending) < 1) {
            if (Clock::now() >= connectedBy) {
                std::fprintf(stderr, "%s is not connected after %d s\n", ours.c_str(), waitSeconds);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (sending == nullptr) sending = jack_port_by_name(cycles.client(), ours.c_str());
        }
        if (!cycles.waitCycles(kSettleCycles, bound())) {
            std::fprintf(stderr, "the JACK server ran no cycle for %d s\n", waitSeconds);
            return 1;
        }
        if (script) {
            if (!playScript(out, cycles, std::cin, waitSeconds)) return 1;
        } else {
            send(out, {0x90, key, 100});
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            send(out, {0x80, key, 0});
            send(out, {0xC0, program});
        }
        if (!cycles.waitCycles(kSettleCycles, bound())) {
            std::fprintf(stderr, "the JACK server ran no cycle for %d s\n", waitSeconds);
            return 1;
        }
        out.closePort();
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
