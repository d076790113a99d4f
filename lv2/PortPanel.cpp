#include "lv2/PortPanel.h"

#include "gui/art/Artwork.h"
#include "lv2/PortTable.h"

namespace lv2 {

PortPanel::PortPanel(const char* bankDirectory, WritePort writePort)
    : SynthGUI(gui::art::kPanelWidth, gui::art::kPanelHeight, nullptr, bankDirectory),
      writePort_(std::move(writePort)) {}

void PortPanel::portChanged(std::uint32_t port, float value) {
    if (port < kFirstParamPort || port >= kFirstPlayerPort) return;
    const params::Parameter& p = params::kParameters[port - kFirstParamPort];
    const int position = portPosition(value, params::lowestPosition(p), params::highestPosition(p));
    if (position != instrument().get(p.id)) instrument().set(p.id, position);
}

void PortPanel::widgetChanged(gui::GUIWidget* widget) {
    const params::Parameter* p = params::parameterOfControl(widget->id());
    if (p == nullptr) return;  // a program button: the host's presets do that
    SynthGUI::widgetChanged(widget);
    writePort_(paramPort(p->id), static_cast<float>(instrument().get(p->id)));
}

}  // namespace lv2
