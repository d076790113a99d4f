// The programs' MIDI input on a JACK server, read with libjack itself: one
// client carrying the program's name with one MIDI input port.
//
// Every JACK MIDI event is fed, byte by byte, through one midi::MidiParser,
// so the stream is read as MIDI says: any status byte ends a system
// exclusive message, also one whose 0xF7 never came. (A reader that took
// each event whole and waited for 0xF7 would read every later event as the
// rest of such a message and let no note through until some event ended in
// 0xF7.)
//
// JACK's process thread runs in real time: the callback only reads the
// port's events, parses them and pushes the messages into the lock-free
// queue it was given. It never allocates, locks, or does I/O.
#pragma once

#include <jack/jack.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "midi/MidiParser.h"
#include "midi/MidiQueue.h"

namespace shell {

class JackMidiInput {
public:
    // An active client named clientName on the server JACK finds
    // (JACK_DEFAULT_SERVER, or its default) with the MIDI input port
    // portName, whose messages go into queue; the queue must outlive it.
    // Null with *why empty when no server answers (a server is never
    // started for us); null with *why saying, in one line, why the server
    // that answered gave no port.
    static std::unique_ptr<JackMidiInput> open(const std::string& clientName, const char* portName,
                                               midi::MidiQueue& queue, std::string* why);
    // The full names ("client:port") of every MIDI output port on the
    // server, which are the ports that could send to ours; nothing when no
    // server answers.
    static std::optional<std::vector<std::string>> sources(const std::string& clientName);

    // Closes the client: once it returns, the process callback has run for
    // the last time and the queue is no longer touched.
    ~JackMidiInput();
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    // Connects every MIDI output port whose name contains part to ours; the
    // names of those now connected (one connected before counts).
    std::vector<std::string> connectSources(const std::string& part);

private:
    JackMidiInput(jack_client_t* client, midi::MidiQueue& queue);
    static int process(jack_nframes_t frames, void* self);

    jack_client_t* client_;
    jack_port_t* port_ = nullptr;
    midi::MidiQueue& queue_;
    midi::MidiParser parser_;  // JACK's process thread only, once active
};

}  // namespace shell
