// The plugin's entry points: the LV2 descriptor, and the state and worker
// interfaces, each a thin call into SynthPlugin.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <string>

#include "lv2/PortTable.h"
#include "lv2/SynthPlugin.h"

namespace {

using lv2::SynthPlugin;

// Adapts the host's C callbacks to one SynthPlugin object. The handle that instantiate gives out
// is that object's address, so the later callbacks cast it back and forward their arguments, until
// cleanup deletes it. The host reaches the callbacks through lv2_descriptor, and the state and
// worker tables through extensionData.
SynthPlugin* self(LV2_Handle h) { return static_cast<SynthPlugin*>(h); }

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundlePath, const LV2_Feature* const* features) {
    return SynthPlugin::create(rate, bundlePath, features);
}

void connectPort(LV2_Handle h, uint32_t port, void* data) { self(h)->connectPort(port, data); }
void activate(LV2_Handle h) { self(h)->activate(); }
void run(LV2_Handle h, uint32_t frames) { self(h)->run(frames); }
// Nothing is forwarded, so the object stays as the last run left it until the next activate or
// cleanup.
void deactivate(LV2_Handle) {}
void cleanup(LV2_Handle h) { delete self(h); }

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features) {
    return self(h)->save(store, handle, features);
}
LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const* features) {
    return self(h)->restore(retrieve, handle, features);
}

LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
    return self(h)->work(respond, handle, size, data);
}
LV2_Worker_Status workResponse(LV2_Handle h, uint32_t size, const void* data) {
    return self(h)->workResponse(size, data);
}

// The URI is compared by content, since the host passes its own copy of the string. The tables are
// static because the host keeps using the returned pointer after the call.
const void* extensionData(const char* uri) {
    static const LV2_State_Interface state{save, restore};
    static const LV2_Worker_Interface worker{work, workResponse, nullptr};
    if (std::string(uri) == LV2_STATE__interface) return &state;
    if (std::string(uri) == LV2_WORKER__interface) return &worker;
    return nullptr;
}

// Must stay above descriptor: objects in one source file are initialised in order, and descriptor
// stores this string's c_str().
const std::string pluginUri{lv2::kPluginUri};
const LV2_Descriptor descriptor{pluginUri.c_str(), instantiate, connectPort, activate, run,
                                deactivate,        cleanup,     extensionData};

}  // namespace

// Hosts count index up from 0 until they get null, so this announces exactly one plugin.
extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
