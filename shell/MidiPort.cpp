#include "shell/MidiPort.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cstdio>

namespace shell {

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kPortName = "midi-in";

void quiet(const char*) {}
void jackError(const char* text) { std::fprintf(stderr, "JACK: %s\n", text); }

// Whether a JACK server answers: a client opened and closed at once. JACK
// reports a missing server in several lines of its own, which say nothing
// here, so they are kept quiet while it looks; what JACK reports later is
// shown, one line each.
bool jackServerRunning(const std::string& clientName) {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status;
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client != nullptr) jack_client_close(client);
    jack_set_error_function(jackError);
    jack_set_info_function(quiet);
    return client != nullptr;
}

// RtMidi's warnings and errors after construction, as one line each rather
// than its own blank-line framing.
void rtMidiError(RtMidiError::Type, const std::string& text, void*) {
    std::fprintf(stderr, "MIDI: %s\n", text.c_str());
}

// The system the program takes and RtMidi's name for it, or false with
// *why.
bool chooseSystem(const std::string& clientName, MidiPort::System* system, RtMidi::Api* api, std::string* why) {
    if (jackServerRunning(clientName)) {
        *api = RtMidi::UNIX_JACK;
        *system = MidiPort::System::Jack;
        return true;
    }
    // The device is looked for before RtMidi opens it, as ALSA's library
    // writes lines of its own when the open fails.
    if (access(kSequencerDevice, R_OK | W_OK) == 0) {
        *api = RtMidi::LINUX_ALSA;
        *system = MidiPort::System::Alsa;
        return true;
    }
    *why = std::string("no MIDI input: no JACK server is running and there is no ALSA sequencer (") +
           kSequencerDevice + ")";
    return false;
}

}  // namespace

MidiPort::MidiPort(System system) : system_(system) {}

MidiPort::~MidiPort() {
    // Closed before the queue and the parser go, so that RtMidi's thread
    // no longer calls receive().
    if (in_) in_->closePort();
    in_.reset();
}

std::unique_ptr<MidiPort> MidiPort::open(const std::string& clientName, std::string* why) {
    System system = System::Jack;
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    if (!chooseSystem(clientName, &system, &api, why)) return nullptr;
    // The queue and the parser exist before RtMidi starts a thread (JACK's
    // starts with the client), so that thread finds them made.
    std::unique_ptr<MidiPort> port(new MidiPort(system));
    try {
        port->in_ = std::make_unique<RtMidiIn>(api, clientName);
        port->in_->setErrorCallback(rtMidiError);
        // System exclusive is of no use to the synth; clock and the other
        // real-time messages are kept, as the arpeggiator follows the clock
        // and active sensing guards against a sender that went away.
        port->in_->ignoreTypes(true, false, false);
        port->in_->setCallback(receive, port.get());
        port->in_->openVirtualPort(kPortName);
    } catch (const RtMidiError& error) {
        *why = std::string("no MIDI input: ") + error.what();
        return nullptr;
    }
    return port;
}

bool MidiPort::listSources(const std::string& clientName, std::vector<std::string>* names, std::string* why) {
    System system = System::Jack;
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    if (!chooseSystem(clientName, &system, &api, why)) return false;
    try {
        RtMidiIn in(api, clientName);
        in.setErrorCallback(rtMidiError);
        const unsigned count = in.getPortCount();
        for (unsigned i = 0; i < count; ++i) names->push_back(in.getPortName(i));
    } catch (const RtMidiError& error) {
        *why = std::string("no MIDI input: ") + error.what();
        return false;
    }
    return true;
}

std::vector<std::string> MidiPort::connectSources(const std::string& part) {
    std::vector<std::string> connected;
    try {
        const unsigned count = in_->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = in_->getPortName(i);
            if (name.find(part) == std::string::npos) continue;
            // Under JACK each call adds a connection to our one port;
            // RtMidi's ALSA input takes one and warns at the next.
            in_->openPort(i, kPortName);
            connected.push_back(name);
        }
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "MIDI: %s\n", error.what());
    }
    return connected;
}

void MidiPort::receive(double, std::vector<unsigned char>* bytes, void* self) {
    // RtMidi's thread: parse and queue, nothing that could wait or allocate.
    MidiPort& port = *static_cast<MidiPort*>(self);
    port.parser_.feed(bytes->data(), bytes->size(),
                      [&port](const midi::MidiMessage& message) { port.queue_.push(message); });
}

}  // namespace shell
