/*
 * Drives an LV2 plugin from the host side: LilvHost owns the lilv world, the URI table and the log
 * text, and each LilvSynth borrows them for one plugin instance. Queued events wait in pending_
 * until run() writes them into an atom sequence, runs the plugin, copies out its notifications and
 * then delivers the worker's responses. Control values live in controls_, which the ports point
 * into, so the setters and the state callbacks reach the plugin without a call. The host must
 * outlive its synths, and run() needs a non-null instance().
 */
#include "tests/lv2/LilvHost.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

namespace testsupport {

namespace {

constexpr const char* kPluginUri = "http://example.org/synth";
constexpr std::size_t kAtomBufferBytes = 65536;

// The handle is the LilvHost given in the feature structs, so instances made from one host agree
// on their URIDs.
LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri) { return static_cast<LilvHost*>(handle)->map(uri); }
const char* unmapUri(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<LilvHost*>(handle)->unmap(urid);
}

// A message longer than 1023 characters is cut in the log, while the count returned is that of the
// whole text.
int logPrintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list args) {
    char line[1024];
    const int n = std::vsnprintf(line, sizeof line, format, args);
    static_cast<LilvHost*>(handle)->appendLog(line);
    return n;
}
int logPrint(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = logPrintf(handle, type, format, args);
    va_end(args);
    return n;
}

}  // namespace

LilvHost::LilvHost(const std::string& lv2Path) {
    // The plugin's resampler runs on OpenMP, whose runtime allocates when it
    // is loaded and frees nothing when it is unloaded again with the last
    // instance: kept loaded for the test's life, what it holds stays
    // reachable, and a leak check sees only what the plugin leaves behind.
    dlopen("libgomp.so.1", RTLD_NOW | RTLD_NODELETE);
    world_ = lilv_world_new();
    LilvNode* path = lilv_new_string(world_, lv2Path.c_str());
    // The path has to be set before lilv_world_load_all, which searches it for bundles; it takes
    // the place of the LV2_PATH environment variable.
    lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
    lilv_node_free(path);
    lilv_world_load_all(world_);
    LilvNode* uri = lilv_new_uri(world_, kPluginUri);
    // Null when no bundle declares the URI. The world owns the plugin, so it is not freed
    // separately.
    plugin_ = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
    lilv_node_free(uri);
}

LilvHost::~LilvHost() { lilv_world_free(world_); }

// The id is the table's size after the append, so ids start at 1 and 0 stays free as "no URID".
// The third new URI is stored in uris_[2] and gets 3; asking for it again finds 3 in ids_ and adds
// nothing.
std::uint32_t LilvHost::map(const char* uri) {
    const auto found = ids_.find(uri);
    if (found != ids_.end()) return found->second;
    uris_.emplace_back(uri);
    const auto id = static_cast<std::uint32_t>(uris_.size());
    ids_.emplace(uri, id);
    return id;
}

const char* LilvHost::unmap(std::uint32_t urid) const {
    return urid >= 1 && urid <= uris_.size() ? uris_[urid - 1].c_str() : nullptr;
}

std::map<std::string, std::string> LilvHost::presets() const {
    std::map<std::string, std::string> all;
    LilvNode* presetClass = lilv_new_uri(world_, LV2_PRESETS__Preset);
    LilvNode* label = lilv_new_uri(world_, LILV_NS_RDFS "label");
    LilvNodes* related = lilv_plugin_get_related(plugin_, presetClass);
    LILV_FOREACH (nodes, i, related) {
        const LilvNode* preset = lilv_nodes_get(related, i);
        // The plugin's own data need not contain the label, so the preset's resource is loaded
        // before the label is looked up. This also puts the preset in the world, where
        // loadPreset() expects it.
        lilv_world_load_resource(world_, preset);
        LilvNodes* labels = lilv_world_find_nodes(world_, preset, label, nullptr);
        // The label is copied into the map before its nodes are freed. A preset without one still
        // gets an entry, with an empty label.
        all[lilv_node_as_uri(preset)] = labels != nullptr ? lilv_node_as_string(lilv_nodes_get_first(labels)) : "";
        lilv_nodes_free(labels);
    }
    lilv_nodes_free(related);
    lilv_node_free(label);
    lilv_node_free(presetClass);
    return all;
}

// The features and the list hold pointers to their neighbours in this struct, so it must not be
// moved or copied once filled. It sits on the heap and lasts as long as the instance that was
// given the list.
struct LilvSynth::Features {
    LV2_URID_Map map;
    LV2_URID_Unmap unmap;
    LV2_Log_Log log;
    LV2_Worker_Schedule schedule;
    LV2_Feature mapFeature, unmapFeature, logFeature, scheduleFeature;
    const LV2_Feature* list[5];
};

LilvSynth::LilvSynth(LilvHost& host, double rate) : host_(host), features_(std::make_unique<Features>()) {
    Features& f = *features_;
    f.map = {&host, mapUri};
    f.unmap = {&host, unmapUri};
    f.log = {&host, logPrint, logPrintf};
    // Work requests need the instance and its response queue, so this handle is the synth, where
    // the three above take the host.
    f.schedule = {this, scheduleWork};
    f.mapFeature = {LV2_URID__map, &f.map};
    f.unmapFeature = {LV2_URID__unmap, &f.unmap};
    f.logFeature = {LV2_LOG__log, &f.log};
    f.scheduleFeature = {LV2_WORKER__schedule, &f.schedule};
    f.list[0] = &f.mapFeature;
    f.list[1] = &f.unmapFeature;
    f.list[2] = &f.logFeature;
    f.list[3] = &f.scheduleFeature;
    // LV2 takes a null pointer as the end of the feature list.
    f.list[4] = nullptr;

    const LilvPlugin* plugin = host.plugin();
    if (plugin == nullptr) return;
    instance_ = lilv_plugin_instantiate(plugin, rate, f.list);
    if (instance_ == nullptr) return;
    // Null when the plugin offers no worker interface; run() uses it only if a response is
    // waiting.
    workerInterface_ = lilv_instance_get_extension_data(instance_, LV2_WORKER__interface);

    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // Sized once, by port index: the plugin keeps the addresses of these elements, and a later
    // resize could leave it reading freed memory.
    controls_.assign(ports, 0.0f);
    std::vector<float> defaults(ports, 0.0f);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    sequence_ = std::make_unique<AtomSequence>(kAtomBufferBytes, host.map(LV2_ATOM__Sequence));
    LilvNode* controlClass = lilv_new_uri(host.world(), LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri(host.world(), LV2_CORE__InputPort);
    LilvNode* atomClass = lilv_new_uri(host.world(), LV2_ATOM__AtomPort);
    for (std::uint32_t i = 0; i < ports; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        if (lilv_port_is_a(plugin, port, controlClass)) {
            if (lilv_port_is_a(plugin, port, inputClass)) {
                controls_[i] = defaults[i];
                lilv_instance_connect_port(instance_, i, &controls_[i]);
            } else {
                // Control outputs are all connected to this one float, so latency() tells what was
                // last written to any of them.
                lilv_instance_connect_port(instance_, i, &latency_);
            }
        } else if (lilv_port_is_a(plugin, port, atomClass)) {
            if (lilv_port_is_a(plugin, port, inputClass)) {
                lilv_instance_connect_port(instance_, i, sequence_->data());
            } else {
                // Words of 64 bits give the buffer the alignment atoms need: 65536 / 8 = 8192 of
                // them. The vector stays empty when there is no atom output, and run() tests for
                // that.
                notify_.assign(kAtomBufferBytes / 8, 0);
                lilv_instance_connect_port(instance_, i, notify_.data());
            }
        }
    }
    lilv_node_free(atomClass);
    lilv_node_free(inputClass);
    lilv_node_free(controlClass);
    lilv_instance_activate(instance_);
}

// The body runs before the members are destroyed, so the port buffers and features still exist
// while the plugin shuts down.
LilvSynth::~LilvSynth() {
    if (instance_ != nullptr) {
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
}

void LilvSynth::setControl(const std::string& symbol, float value) {
    LilvNode* s = lilv_new_string(host_.world(), symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(host_.plugin(), s);
    lilv_node_free(s);
    if (port == nullptr) throw std::invalid_argument("no port " + symbol);
    // The port is connected to this element, so the plugin sees the value in its next run.
    controls_[lilv_port_get_index(host_.plugin(), port)] = value;
}

float LilvSynth::control(const std::string& symbol) const {
    LilvNode* s = lilv_new_string(host_.world(), symbol.c_str());
    const LilvPort* port = lilv_plugin_get_port_by_symbol(host_.plugin(), s);
    lilv_node_free(s);
    if (port == nullptr) throw std::invalid_argument("no port " + symbol);
    return controls_[lilv_port_get_index(host_.plugin(), port)];
}

void LilvSynth::position(std::uint32_t frame, double speed, double beatsPerMinute, double beat) {
    // Type 0 marks a position; map() gives out no 0, so it cannot clash with a real atom type.
    pending_.push_back({frame, 0, {speed, beatsPerMinute, beat}, {}});
}

void LilvSynth::midi(std::uint32_t frame, std::vector<std::uint8_t> bytes) {
    pending_.push_back({frame, host_.map(LV2_MIDI__MidiEvent), {}, std::move(bytes)});
}

// The body is copied, so the caller's buffer may go once this returns.
void LilvSynth::atom(std::uint32_t frame, std::uint32_t type, const void* body, std::uint32_t size) {
    const auto* p = static_cast<const std::uint8_t*>(body);
    pending_.push_back({frame, type, {}, std::vector<std::uint8_t>(p, p + size)});
}

void LilvSynth::run(std::uint32_t frames, std::vector<float>& out) {
    // An output sequence's size is its capacity until the plugin writes it.
    if (!notify_.empty()) {
        LV2_Atom_Sequence empty{};
        // An atom's size leaves out its own 8-byte header: 8192 * 8 - 8 = 65528.
        empty.atom.size = static_cast<std::uint32_t>(notify_.size() * 8 - sizeof(LV2_Atom));
        empty.atom.type = host_.map(LV2_ATOM__Chunk);
        std::memcpy(notify_.data(), &empty, sizeof empty);
    }
    sequence_->clear();
    for (const Event& e : pending_) {
        if (e.type == 0)
            sequence_->addPosition(e.frame, host_.map(LV2_ATOM__Object), host_.map(LV2_TIME__Position),
                                   host_.map(LV2_ATOM__Double),
                                   {{host_.map(LV2_TIME__speed), e.position[0]},
                                    {host_.map(LV2_TIME__beatsPerMinute), e.position[1]},
                                    {host_.map(LV2_TIME__beat), e.position[2]}});
        else
            sequence_->add(e.frame, e.type, e.body.data(), e.body.size());
    }
    pending_.clear();
    const std::size_t at = out.size();
    out.resize(at + frames);
    // The resize may have moved the samples and each run writes further along, so the output, port
    // 1, is connected anew every time.
    lilv_instance_connect_port(instance_, 1, out.data() + at);
    lilv_instance_run(instance_, frames);
    notifications_.clear();
    if (!notify_.empty()) {
        const auto* written = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
        LV2_ATOM_SEQUENCE_FOREACH(written, ev) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&ev->body);
            // Copying starts after the event's time stamp and takes header and body: a 12-byte
            // body gives 20 bytes.
            notifications_.emplace_back(p, p + sizeof(LV2_Atom) + ev->body.size);
        }
    }
    const auto* worker = static_cast<const LV2_Worker_Interface*>(workerInterface_);
    // Responses to work requested before this run, as during a restore, also wait until here, so
    // the plugin can act on them in the following run at the earliest.
    for (const std::vector<std::uint8_t>& r : responses_)
        worker->work_response(lilv_instance_get_handle(instance_), static_cast<std::uint32_t>(r.size()), r.data());
    responses_.clear();
}

LV2_Worker_Status LilvSynth::scheduleWork(void* handle, std::uint32_t size, const void* data) {
    auto* self = static_cast<LilvSynth*>(handle);
    const auto* worker = static_cast<const LV2_Worker_Interface*>(self->workerInterface_);
    // Counts requests, whatever status the work then returns.
    ++self->workDone_;
    return worker->work(lilv_instance_get_handle(self->instance_), respond, self, size, data);
}

LV2_Worker_Status LilvSynth::respond(void* handle, std::uint32_t size, const void* data) {
    auto* self = static_cast<LilvSynth*>(handle);
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The data is copied because it need not outlive this call, while delivery waits for run().
    self->responses_.emplace_back(p, p + size);
    return LV2_WORKER_SUCCESS;
}

namespace {

const void* portValue(const char* symbol, void* user, std::uint32_t* size, std::uint32_t* type) {
    auto* synth = static_cast<LilvSynth*>(user);
    // lilv reads the value through the returned pointer after this function has ended, so it
    // cannot be an ordinary local. The next call on the same thread overwrites it.
    static thread_local float value;
    value = synth->control(symbol);
    *size = sizeof value;
    *type = synth->floatType();
    return &value;
}

// The callback gets a single user pointer but needs both the synth and the host's URID map.
struct Restoring {
    LilvSynth* synth;
    LilvHost* host;
};

// Takes a float as it is and narrows a double; a value of another type or size leaves the port as
// it was.
void setPortValue(const char* symbol, void* user, const void* value, std::uint32_t size, std::uint32_t type) {
    auto* r = static_cast<Restoring*>(user);
    float v = 0.0f;
    if (type == r->host->map(LV2_ATOM__Float) && size == sizeof v) std::memcpy(&v, value, sizeof v);
    else if (type == r->host->map(LV2_ATOM__Double) && size == sizeof(double)) {
        double d;
        std::memcpy(&d, value, sizeof d);
        v = static_cast<float>(d);
    } else {
        return;
    }
    r->synth->setControl(symbol, v);
}

}  // namespace

std::string LilvSynth::saveState() {
    Features& f = *features_;
    // Stores the control values, fetched through portValue, beside what the plugin saves itself.
    // The null arguments are directories for files, which are not used here.
    LilvState* state = lilv_state_new_from_instance(host_.plugin(), instance_, &f.map, nullptr, nullptr, nullptr,
                                                    nullptr, portValue, this, 0, f.list);
    char* text = lilv_state_to_string(host_.world(), &f.map, &f.unmap, state, "urn:synth:test-state", nullptr);
    std::string turtle = text != nullptr ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return turtle;
}

void LilvSynth::restoreFrom(LilvState* state) {
    Restoring r{this, &host_};
    // The feature list is passed again so that the plugin can schedule work while it restores.
    lilv_state_restore(state, instance_, setPortValue, &r, 0, features_->list);
}

// False means that lilv could make no state of the text. A plugin that rejects the contents does
// not change the result.
bool LilvSynth::restoreState(const std::string& turtle) {
    LilvState* state = lilv_state_new_from_string(host_.world(), &features_->map, turtle.c_str());
    if (state == nullptr) return false;
    restoreFrom(state);
    lilv_state_free(state);
    return true;
}

bool LilvSynth::loadPreset(const std::string& uri) {
    LilvNode* node = lilv_new_uri(host_.world(), uri.c_str());
    // Finds the preset only if its data is already in the world, which LilvHost::presets() sees
    // to.
    LilvState* state = lilv_state_new_from_world(host_.world(), &features_->map, node);
    lilv_node_free(node);
    if (state == nullptr) return false;
    restoreFrom(state);
    lilv_state_free(state);
    return true;
}

}  // namespace testsupport
