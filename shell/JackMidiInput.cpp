#include "shell/JackMidiInput.h"

#include <jack/midiport.h>

#include <cerrno>
#include <cstdio>

#include "platform/MonotonicClock.h"
#include "platform/PrintableText.h"

namespace shell {

namespace {

void quiet(const char*) {}
void jackError(const char* text) { std::fprintf(stderr, "JACK: %s\n", text); }

// A client of the server JACK finds, or null when none answers. JACK
// reports a missing server in several lines of its own, which say nothing
// here, so they are kept quiet while it looks; what JACK reports later is
// shown, one line each.
jack_client_t* openClient(const std::string& name) {
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    jack_status_t status;
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    jack_set_error_function(jackError);
    jack_set_info_function(quiet);
    return client;
}

// Every MIDI output port's full name.
std::vector<std::string> midiOutputs(jack_client_t* client) {
    std::vector<std::string> names;
    if (const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput)) {
        for (const char** p = ports; *p != nullptr; ++p) names.emplace_back(*p);
        jack_free(ports);
    }
    return names;
}

}  // namespace

JackMidiInput::JackMidiInput(jack_client_t* client, midi::MidiQueue& queue) : client_(client), queue_(queue) {}

JackMidiInput::~JackMidiInput() {
    // jack_client_close stops the process thread before it returns.
    jack_client_close(client_);
}

std::unique_ptr<JackMidiInput> JackMidiInput::open(const std::string& clientName, const char* portName,
                                                   midi::MidiQueue& queue, std::string* why) {
    jack_client_t* client = openClient(clientName);
    if (client == nullptr) return nullptr;
    // Made before the client is active, so that the process thread, which
    // starts then, finds the parser and the port in place.
    std::unique_ptr<JackMidiInput> input(new JackMidiInput(client, queue));
    input->port_ = jack_port_register(client, portName, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (input->port_ == nullptr) {
        *why = std::string("no MIDI input: JACK gave no port ") + jack_get_client_name(client) + ":" + portName;
        return nullptr;
    }
    if (jack_set_process_callback(client, process, input.get()) != 0 || jack_activate(client) != 0) {
        *why = std::string("no MIDI input: JACK did not start client ") + jack_get_client_name(client);
        return nullptr;
    }
    return input;
}

std::optional<std::vector<std::string>> JackMidiInput::sources(const std::string& clientName) {
    jack_client_t* client = openClient(clientName);
    if (client == nullptr) return std::nullopt;
    std::vector<std::string> names = midiOutputs(client);
    jack_client_close(client);
    return names;
}

std::vector<std::string> JackMidiInput::connectSources(const std::string& part) {
    std::vector<std::string> connected;
    const char* ours = jack_port_name(port_);
    for (const std::string& name : midiOutputs(client_)) {
        if (name.find(part) == std::string::npos) continue;
        const int result = jack_connect(client_, name.c_str(), ours);
        if (result == 0 || result == EEXIST) {
            connected.push_back(name);
        } else {
            std::fprintf(stderr, "MIDI: JACK did not connect %s to %s\n", platform::printableText(name).c_str(),
                         platform::printableText(ours).c_str());
        }
    }
    return connected;
}

int JackMidiInput::process(jack_nframes_t frames, void* self) {
    // JACK's real-time thread: read, parse and queue; nothing that could
    // wait or allocate. The parser carries a message cut across events on
    // to the next one, as it would on a wire.
    JackMidiInput& input = *static_cast<JackMidiInput*>(self);
    void* buffer = jack_port_get_buffer(input.port_, frames);
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    // Each event's time is its frame's, on JACK's clock, taken over to the
    // monotonic clock by their difference now (both are read here, at once),
    // so that nothing relies on the two clocks being the same.
    const jack_nframes_t cycle = count > 0 ? jack_last_frame_time(input.client_) : 0;
    const std::int64_t monotonicNow = count > 0 ? platform::monotonicNanoseconds() : 0;
    const jack_time_t jackNow = count > 0 ? jack_get_time() : 0;
    for (jack_nframes_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        const jack_time_t at = jack_frames_to_time(input.client_, cycle + event.time);
        const std::int64_t arrival = monotonicNow - (static_cast<std::int64_t>(jackNow) - static_cast<std::int64_t>(at)) * 1000;
        input.parser_.feed(event.buffer, event.size, [&input, arrival](const midi::MidiMessage& message) {
            input.queue_.push(message, arrival);
        });
    }
    return 0;
}

}  // namespace shell
