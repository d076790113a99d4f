// The plugin's user interface on X11: the real panel, twice its size, in a
// window inside the one the host gives (ui:parent). The host calls idle()
// often (ui:idleInterface); each call takes the window's events (the left
// button presses, drags and releases, the wheel turns the knob under the
// pointer a step at a time) and draws the panel when it changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "lv2/PortPanel.h"

// Xlib's types, named without its header: its macros (None, Status, ...)
// would clash with the panel's names in every file that includes this one.
struct _XDisplay;
struct _XGC;
struct _XImage;
union _XEvent;

namespace lv2 {

class PanelWindow {
public:
    static constexpr int kScale = 2;

    // Null when the display cannot be opened or the window not made.
    static std::unique_ptr<PanelWindow> create(unsigned long parent, const char* bankDirectory,
                                               PortPanel::Plugin plugin);
    ~PanelWindow();
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    unsigned long window() const { return window_; }  // the X window
    int width() const { return panel_.width() * kScale; }
    int height() const { return panel_.height() * kScale; }
    PortPanel& panel() { return panel_; }

    // The window's events, then the panel drawn if it changed; 0, or 1
    // once the window is gone.
    int idle();

private:
    PanelWindow(_XDisplay* display, unsigned long window, const char* bankDirectory, PortPanel::Plugin plugin);
    void handle(const _XEvent& event);
    void draw();

    _XDisplay* display_;
    unsigned long window_;
    PortPanel panel_;
    _XGC* gc_;
    _XImage* image_ = nullptr;                // over pixels_, which it does not own
    std::vector<std::uint32_t> pixels_;       // the window's, 0x00RRGGBB
    std::vector<std::uint8_t> indexed_;       // the panel's palette entries
    std::uint32_t colours_[256] = {};
    bool exposed_ = false;
    bool gone_ = false;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace lv2
