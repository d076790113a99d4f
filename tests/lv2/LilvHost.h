// A small LV2 host over liblilv for the tests: it finds the plugin in the
// build tree's bundle directory as any host would, instantiates it with a
// URID map, a log and a worker (run at once on the calling thread, its
// answers handed back after the run, as a host that renders offline does),
// feeds MIDI and time positions through the atom port, and saves, restores
// and loads presets through lilv's own state code.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/lv2/AtomSequence.h"

namespace testsupport {

class LilvHost {
public:
    // lv2Path: the directory that holds synth.lv2. The plugin's URI must be found.
    explicit LilvHost(const std::string& lv2Path);
    ~LilvHost();
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    LilvWorld* world() const { return world_; }
    const LilvPlugin* plugin() const { return plugin_; }
    std::uint32_t map(const char* uri);
    const char* unmap(std::uint32_t urid) const;
    // The presets of the plugin, by URI, with their labels.
    std::map<std::string, std::string> presets() const;
    // What the plugin logged, every line.
    const std::string& log() const { return log_; }
    void appendLog(const std::string& line) { log_ += line; }

private:
    LilvWorld* world_ = nullptr;
    const LilvPlugin* plugin_ = nullptr;
    std::vector<std::string> uris_;          // index + 1 is the URID
    std::map<std::string, std::uint32_t> ids_;
    std::string log_;
};

class LilvSynth {
public:
    // Null instance() when the plugin refuses the rate (the reason is in the host's log).
    LilvSynth(LilvHost& host, double rate);
    ~LilvSynth();
    LilvSynth(const LilvSynth&) = delete;
    LilvSynth& operator=(const LilvSynth&) = delete;

    LilvInstance* instance() const { return instance_; }

    // A control port's value by its symbol, as the host's slider sets it.
    void setControl(const std::string& symbol, float value);
    float control(const std::string& symbol) const;
    // What the plugin last wrote to its latency port.
    float latency() const { return latency_; }

    // Queued for the next run, at a frame inside it, in the order given.
    void midi(std::uint32_t frame, std::vector<std::uint8_t> bytes);
    // Any atom (a type and its body), as a user interface sends one.
    void atom(std::uint32_t frame, std::uint32_t type, const void* body, std::uint32_t size);
    // The atoms (header and body) the plugin wrote to its notify port in the last run.
    const std::vector<std::vector<std::uint8_t>>& notifications() const { return notifications_; }
    // A time position: speed, tempo and the beats since the start.
    void position(std::uint32_t frame, double speed, double beatsPerMinute, double beat);

    // Runs frames samples, appending them to out; then the worker's answers
    // go back to the plugin.
    void run(std::uint32_t frames, std::vector<float>& out);

    // The instance's state as Turtle, through lilv, and back.
    std::string saveState();
    bool restoreState(const std::string& turtle);
    // A preset of the plugin, by URI, through lilv.
    bool loadPreset(const std::string& uri);

    std::uint32_t floatType() { return host_.map(LV2_ATOM__Float); }

    // Requests the worker handled.
    int workDone() const { return workDone_; }

private:
    struct Event {
        std::uint32_t frame;
        std::uint32_t type;                // 0: a time position
        std::array<double, 3> position;    // speed, tempo, beat
        std::vector<std::uint8_t> body;
    };
    static LV2_Worker_Status scheduleWork(void* handle, std::uint32_t size, const void* data);
    static LV2_Worker_Status respond(void* handle, std::uint32_t size, const void* data);
    void restoreFrom(LilvState* state);

    LilvHost& host_;
    LilvInstance* instance_ = nullptr;
    const void* workerInterface_ = nullptr;
    std::vector<float> controls_;
    float latency_ = -1.0f;
    std::unique_ptr<AtomSequence> sequence_;
    std::vector<std::uint64_t> notify_;  // the notify port's buffer
    std::vector<std::vector<std::uint8_t>> notifications_;
    std::vector<Event> pending_;
    std::vector<std::vector<std::uint8_t>> responses_;
    int workDone_ = 0;
    struct Features;
    std::unique_ptr<Features> features_;
};

}  // namespace testsupport
