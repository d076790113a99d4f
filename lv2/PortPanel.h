// The panel as the plugin's face: the real panel over an instrument of its
// own that makes no sound, kept where the host's ports and the plugin's
// program are. A knob turned or a choice's button pressed sets that
// instrument as on the desktop and then tells the host the port's new
// value. The program buttons ask the plugin for the slot before or after
// the one shown, and SAVE asks it to keep the sound as that slot's program
// in the session; the panel moves only when the plugin tells it what was
// loaded, so it never shows a program the plugin does not play.
#pragma once

#include <cstdint>
#include <functional>

#include "panel/SynthGUI.h"

namespace programs {
class ProgramImage;
}

namespace lv2 {

class PortPanel : public panel::SynthGUI {
public:
    // The plugin's side, as the host reaches it.
    struct Plugin {
        std::function<void(std::uint32_t port, float value)> writePort;
        std::function<void(int slot)> selectProgram;  // load slot 0..15
        std::function<void()> saveProgram;            // SAVE
    };

    PortPanel(const char* bankDirectory, Plugin plugin);

    // A control port's value from the host: the knob or choice moves.
    void portChanged(std::uint32_t port, float value);
    // The plugin loaded slot's program: every control and the LCD show it.
    void programLoaded(int slot, const programs::ProgramImage& image);

    void widgetChanged(gui::GUIWidget* widget) override;

private:
    Plugin plugin_;
};

}  // namespace lv2
