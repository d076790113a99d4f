#include "shell/MidiPort.h"

#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <cstdio>

#include "platform/MonotonicClock.h"
#include "platform/PrintableText.h"
#include "shell/JackMidiInput.h"

namespace shell {

namespace {

constexpr const char* kSequencerDevice = "/dev/snd/seq";
constexpr const char* kPortName = "midi-in";

// RtMidi's warnings and errors after construction, as one line each rather
// than its own blank-line framing.
void rtMidiError(RtMidiError::Type, const std::string& text, void*) {
    std::fprintf(stderr, "MIDI: %s\n", platform::printableText(text).c_str());
}

// Whether the ALSA sequencer is there to be opened, or false with *why
// (JACK having been tried already). The device is looked for before RtMidi
// opens it, as ALSA's library writes lines of its own when the open fails.
bool alsaSequencer(std::string* why) {
    if (access(kSequencerDevice, R_OK | W_OK) == 0) return true;
    *why = std::string("no MIDI input: no JACK server is running and there is no ALSA sequencer (") +
           kSequencerDevice + ")";
    return false;
}

}  // namespace

MidiPort::MidiPort(System system) : system_(system) {}

MidiPort::~MidiPort() {
    // Closed before the queue and the parser go, so that the port's thread
    // no longer pushes into them.
    jack_.reset();
    if (in_) in_->closePort();
    in_.reset();
}

std::unique_ptr<MidiPort> MidiPort::open(const std::string& clientName, std::string* why) {
    // The queue exists before the port's thread starts (JACK's with the
    // active client, RtMidi's with the port), so that thread finds it made.
    std::unique_ptr<MidiPort> port(new MidiPort(System::Jack));
    std::string refused;
    port->jack_ = JackMidiInput::open(clientName, kPortName, port->queue_, &refused);
    if (port->jack_) return port;
    if (!refused.empty()) {
        *why = refused;
        return nullptr;
    }
    if (!alsaSequencer(why)) return nullptr;
    port->system_ = System::Alsa;
    try {
        port->in_ = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName);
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
    if (std::optional<std::vector<std::string>> jack = JackMidiInput::sources(clientName)) {
        *names = std::move(*jack);
        return true;
    }
    if (!alsaSequencer(why)) return false;
    try {
        RtMidiIn in(RtMidi::LINUX_ALSA, clientName);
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
    if (jack_) return jack_->connectSources(part);
    std::vector<std::string> connected;
    try {
        const unsigned count = in_->getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = in_->getPortName(i);
            if (name.find(part) == std::string::npos) continue;
            // RtMidi's ALSA input takes one connection and warns at the
            // next.
            in_->openPort(i, kPortName);
            connected.push_back(name);
        }
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "MIDI: %s\n", platform::printableText(error.what()).c_str());
    }
    return connected;
}

void MidiPort::receive(double, std::vector<unsigned char>* bytes, void* self) {
    // RtMidi's thread: parse and queue, nothing that could wait or allocate.
    MidiPort& port = *static_cast<MidiPort*>(self);
    const std::int64_t arrival = platform::monotonicNanoseconds();
    port.parser_.feed(bytes->data(), bytes->size(),
                      [&port, arrival](const midi::MidiMessage& message) { port.queue_.push(message, arrival); });
}

}  // namespace shell
