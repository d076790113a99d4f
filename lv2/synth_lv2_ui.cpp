// The user interface's entry points: the LV2 UI descriptor and the idle
// interface, each a thin call into PanelWindow.
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>
#include <string>

#include "lv2/PanelWindow.h"
#include "lv2/PortTable.h"

namespace {

using lv2::PanelWindow;

const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char* bundlePath, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    const void* parent = feature(features, LV2_UI__parent);
    std::string bank = std::string(bundlePath != nullptr ? bundlePath : "") + "/bank";
    auto writePort = [write, controller](std::uint32_t port, float value) {
        write(controller, port, sizeof value, 0, &value);
    };
    std::unique_ptr<PanelWindow> window;
    try {
        window = PanelWindow::create(reinterpret_cast<unsigned long>(parent), bank.c_str(), writePort);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!window) return nullptr;
    if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, window->width(), window->height());
    *widget = reinterpret_cast<LV2UI_Widget>(window->window());
    return window.release();
}

void cleanup(LV2UI_Handle handle) { delete static_cast<PanelWindow*>(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    if (format != 0 || size != sizeof(float)) return;
    float value;
    std::memcpy(&value, buffer, sizeof value);
    static_cast<PanelWindow*>(handle)->panel().portChanged(port, value);
}

int idle(LV2UI_Handle handle) { return static_cast<PanelWindow*>(handle)->idle(); }

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface{idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
}

const std::string uiUri{lv2::kUiUri};
const LV2UI_Descriptor descriptor{uiUri.c_str(), instantiate, cleanup, portEvent, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
