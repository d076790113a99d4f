#include "lv2/PortPanel.h"

#include "gui/art/Artwork.h"
#include "lv2/PortTable.h"

namespace lv2 {

PortPanel::PortPanel(const char* bankDirectory, Plugin plugin)
    : SynthGUI(gui::art::kPanelWidth, gui::art::kPanelHeight, nullptr, bankDirectory), plugin_(std::move(plugin)) {}

void PortPanel::portChanged(std::uint32_t port, float value) {
    if (port < kFirstParamPort || port >= kFirstPlayerPort) return;
    const params::Parameter& p = params::kParameters[port - kFirstParamPort];
    const int position = portPosition(value, params::lowestPosition(p), params::highestPosition(p));
    if (position != instrument().get(p.id)) instrument().set(p.id, position);
}

void PortPanel::programLoaded(int slot, const programs::ProgramImage& image) {
    // The LCD then shows the slot, as after a program button on the desktop.
    instrument().takeProgram(slot, &image);
}

void PortPanel::widgetChanged(gui::GUIWidget* widget) {
    const params::Parameter* p = params::parameterOfControl(widget->id());
    if (p != nullptr) {
        SynthGUI::widgetChanged(widget);
        plugin_.writePort(paramPort(p->id), static_cast<float>(instrument().get(p->id)));
        return;
    }
    const controls::PanelControl* row = controls::findPanelControl(widget->id());
    if (row == nullptr) return;
    switch (row->action) {
    // The slots end at 0 and 15, as the desktop's buttons do.
    case controls::ProgramAction::PreviousProgram:
        if (program() > 0 && plugin_.selectProgram) plugin_.selectProgram(program() - 1);
        break;
    case controls::ProgramAction::NextProgram:
        if (program() + 1 < kProgramCount && plugin_.selectProgram) plugin_.selectProgram(program() + 1);
        break;
    case controls::ProgramAction::SaveProgram:
        // The LCD shows the slot the sound is kept for, as the desktop's SAVE does.
        showNumber(program());
        if (plugin_.saveProgram) plugin_.saveProgram();
        break;
    case controls::ProgramAction::None: break;
    }
}

}  // namespace lv2
