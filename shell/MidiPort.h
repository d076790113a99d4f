// The program's live MIDI input: one input port, opened through RtMidi on
// the MIDI system this desktop has, whose client carries the program's name
// so that other programs can find it and connect to it. A running JACK
// server is tried first (a server is only there when someone started it, so
// it is what the user wants); without one, the ALSA sequencer when
// /dev/snd/seq exists. With neither the program simply has no MIDI input.
//
// RtMidi calls receive() on a thread of its own with one whole message at a
// time; that thread only parses the bytes and pushes the messages into a
// lock-free queue, which the main thread drains once per input pass. So no
// call into the synth ever leaves the main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "midi/MidiMessage.h"
#include "midi/MidiParser.h"
#include "midi/MidiQueue.h"

class RtMidiIn;

namespace shell {

class JackMidiInput;

class MidiPort {
public:
    enum class System { Jack, Alsa };

    // The input port of client clientName on the first system found, or
    // null with *why saying, in one line without a newline, why there is
    // none.
    static std::unique_ptr<MidiPort> open(const std::string& clientName, std::string* why);
    // The names of the ports that could send to us, as --midi-in matches
    // them, on the system open() would take; false with *why when there is
    // none.
    static bool listSources(const std::string& clientName, std::vector<std::string>* names, std::string* why);

    ~MidiPort();
    MidiPort(const MidiPort&) = delete;
    MidiPort& operator=(const MidiPort&) = delete;

    System system() const { return system_; }
    const char* systemName() const { return system_ == System::Jack ? "JACK" : "ALSA"; }

    // Connects every port whose name contains part to ours; the names of
    // those it connected.
    std::vector<std::string> connectSources(const std::string& part);

    // Main thread: every message received since the last call, in order,
    // through apply(const midi::MidiMessage&, std::int64_t arrival), with
    // the time it arrived on the monotonic clock (platform/MonotonicClock.h):
    // on JACK its frame's time, on ALSA when RtMidi handed it over.
    template <typename Apply>
    void drain(Apply&& apply) {
        midi::MidiMessage message;
        std::int64_t arrival = 0;
        while (queue_.pop(message, &arrival)) apply(message, arrival);
    }
    // Messages lost because the main thread fell that far behind.
    std::uint32_t drops() const { return queue_.drops(); }

private:
    explicit MidiPort(System system);
    static void receive(double timeStamp, std::vector<unsigned char>* bytes, void* self);

    // A second of a busy keyboard with controllers and clock: far more than
    // arrives between two passes of about a millisecond.
    static constexpr std::size_t kQueueCapacity = 1024;

    System system_;
    midi::MidiParser parser_;  // RtMidi's thread only
    midi::MidiQueue queue_{kQueueCapacity};
    // Last, so that the port's thread has stopped before the queue goes.
    // One of them is set: jack_ on JACK, in_ on ALSA.
    std::unique_ptr<JackMidiInput> jack_;
    std::unique_ptr<RtMidiIn> in_;
};

}  // namespace shell
