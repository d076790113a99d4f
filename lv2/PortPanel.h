// The panel as the plugin's face: the real panel over an instrument of its
// own that makes no sound, kept where the host's ports are. A knob turned
// or a choice's button pressed sets that instrument as on the desktop and
// then tells the host the port's new value; the program buttons do
// nothing here, since the host's presets and sessions hold the programs.
#pragma once

#include <cstdint>
#include <functional>

#include "panel/SynthGUI.h"

namespace lv2 {

class PortPanel : public panel::SynthGUI {
public:
    // writePort(port index, value): the host's write function.
    using WritePort = std::function<void(std::uint32_t, float)>;

    PortPanel(const char* bankDirectory, WritePort writePort);

    // A control port's value from the host: the knob or choice moves.
    void portChanged(std::uint32_t port, float value);

    void widgetChanged(gui::GUIWidget* widget) override;

private:
    WritePort writePort_;
};

}  // namespace lv2
