// The user interface's entry points: the LV2 UI descriptor and the idle
// interface, each a thin call into PanelWindow, and the atom messages
// between the panel and the plugin (a program to load, SAVE, the program
// that landed).
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <string>

#include "lv2/PanelWindow.h"
#include "lv2/PortTable.h"
#include "programs/ProgramParser.h"

namespace {

using lv2::PanelWindow;

// Joins the host's UI callbacks to one PanelWindow and carries messages both ways. instantiate
// finds the host's features, maps the URIs to the ids kept in Ui, opens the window and asks the
// plugin which program it plays. Port values leave as plain floats, program requests as atoms
// built by Ui::send. portEvent splits incoming traffic the same way: floats go to the panel, atoms
// to Ui::received.
const void* feature(const LV2_Feature* const* features, const char* uri) {
    for (const LV2_Feature* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

// One heap object per open UI. The window's callbacks hold its address, so it must not be copied
// or moved once the window exists.
struct Ui {
    std::unique_ptr<PanelWindow> window;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    LV2_URID_Map* map = nullptr;
    LV2_URID eventTransfer = 0, atomInt = 0, atomChunk = 0, object = 0, slot = 0, program = 0;
    LV2_URID selectProgram = 0, saveProgram = 0, describe = 0, programLoaded = 0;

    // The host's map wants a zero-terminated string, which a string_view does not promise, hence
    // the temporary std::string.
    LV2_URID id(std::string_view uri) const { return map->map(map->handle, std::string(uri).c_str()); }

    // An object of the given type, with the slot when slot >= 0, to the
    // plugin's MIDI input.
    void send(LV2_URID type, int slotNumber) const {
        // Atoms are aligned to 8 bytes. The largest message here takes 40: 16 for the object's
        // header and body, 8 for the key, 16 for the padded int.
        alignas(8) std::uint8_t buffer[128];
        LV2_Atom_Forge forge;
        // Init also clears the forge's buffer, so it has to come before set_buffer.
        lv2_atom_forge_init(&forge, map);
        lv2_atom_forge_set_buffer(&forge, buffer, sizeof buffer);
        LV2_Atom_Forge_Frame frame;
        auto* message = reinterpret_cast<LV2_Atom*>(lv2_atom_forge_object(&forge, &frame, 0, type));
        // Slot 0 is a real slot, so a negative number is what stands for a message without one.
        if (slotNumber >= 0) {
            lv2_atom_forge_key(&forge, slot);
            lv2_atom_forge_int(&forge, slotNumber);
        }
        lv2_atom_forge_pop(&forge, &frame);
        // The size sent counts the atom's own 8-byte header: 40 bytes with a slot, 16 without. The
        // eventTransfer format tells the host that the buffer holds an atom and not a float.
        write(controller, lv2::kMidiInPort, lv2_atom_total_size(message), eventTransfer, message);
    }

    // Narrows step by step, from atom type to object type to the two properties and their types.
    // Anything that does not match is dropped without touching the panel.
    void received(const LV2_Atom* atom) {
        if (atom->type != object) return;
        const auto* o = reinterpret_cast<const LV2_Atom_Object*>(atom);
        if (o->body.otype != programLoaded) return;
        const LV2_Atom* slotAtom = nullptr;
        const LV2_Atom* programAtom = nullptr;
        // A property the object lacks leaves its pointer null, which is why both start as null and
        // are tested below.
        lv2_atom_object_get(o, slot, &slotAtom, program, &programAtom, 0);
        if (slotAtom == nullptr || slotAtom->type != atomInt || programAtom == nullptr ||
            programAtom->type != atomChunk)
            return;
        const int n = reinterpret_cast<const LV2_Atom_Int*>(slotAtom)->body;
        if (n < 0 || n >= core::Instrument::kProgramCount) return;
        // The plugin's own bytes, checked as any program is before it moves the panel.
        const programs::ProgramParse parse = programs::parseProgram(
            static_cast<const char*>(LV2_ATOM_BODY_CONST(programAtom)), static_cast<int>(programAtom->size),
            programs::SampleFormat::Float);
        if (parse.damaged) return;
        window->panel().programLoaded(n, parse.image);
    }
};

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char* bundlePath, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features) {
    const void* parent = feature(features, LV2_UI__parent);
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(feature(features, LV2_URID__map)));
    // Without the map feature no id can be made, and no message could be built or recognised.
    if (map == nullptr) return nullptr;
    std::string bank = std::string(bundlePath != nullptr ? bundlePath : "") + "/bank";
    std::unique_ptr<Ui> ui;
    try {
        ui = std::make_unique<Ui>();
        ui->write = write;
        ui->controller = controller;
        ui->map = map;
        ui->eventTransfer = ui->id(LV2_ATOM__eventTransfer);
        ui->atomInt = ui->id(LV2_ATOM__Int);
        ui->atomChunk = ui->id(LV2_ATOM__Chunk);
        ui->object = ui->id(LV2_ATOM__Object);
        ui->slot = ui->id(lv2::kSlotStateUri);
        ui->program = ui->id(lv2::kProgramStateUri);
        ui->selectProgram = ui->id(lv2::kSelectProgramUri);
        ui->saveProgram = ui->id(lv2::kSaveProgramUri);
        ui->describe = ui->id(lv2::kDescribeUri);
        ui->programLoaded = ui->id(lv2::kProgramLoadedUri);
        // The callbacks capture this raw pointer. It stays good after ui.release(), which gives up
        // ownership but does not move the object.
        const Ui* self = ui.get();
        lv2::PortPanel::Plugin plugin{
            [write, controller](std::uint32_t port, float value) {
                write(controller, port, sizeof value, 0, &value);
            },
            [self](int slot) { self->send(self->selectProgram, slot); },
            [self] { self->send(self->saveProgram, -1); },
        };
        ui->window = PanelWindow::create(reinterpret_cast<unsigned long>(parent), bank.c_str(), std::move(plugin));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // Returning here destroys ui, so a window that did not open leaves no half-built UI behind.
    if (!ui->window) return nullptr;
    if (const auto* resize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize)))
        resize->ui_resize(resize->handle, ui->window->width(), ui->window->height());
    *widget = reinterpret_cast<LV2UI_Widget>(ui->window->window());
    // The plugin may have loaded a program before the panel opened: it
    // answers with the one it plays.
    ui->send(ui->describe, -1);
    // From here the host owns the Ui and gives it back through cleanup.
    return ui.release();
}

void cleanup(LV2UI_Handle handle) { delete static_cast<Ui*>(handle); }

void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
    auto* ui = static_cast<Ui*>(handle);
    if (format == 0) {
        // Format 0 means a single float. Any other size is ignored, and memcpy reads the value
        // without assuming that the buffer is aligned.
        if (size != sizeof(float)) return;
        float value;
        std::memcpy(&value, buffer, sizeof value);
        ui->window->panel().portChanged(port, value);
    } else if (format == ui->eventTransfer && port == lv2::kNotifyPort && size >= sizeof(LV2_Atom)) {
        const auto* atom = static_cast<const LV2_Atom*>(buffer);
        // The atom's stated size must fit in what the host delivered: in a 40-byte buffer a body
        // of 32 passes and one of 33 is dropped.
        if (sizeof(LV2_Atom) + atom->size <= size) ui->received(atom);
    }
}

int idle(LV2UI_Handle handle) { return static_cast<Ui*>(handle)->window->idle(); }

const void* extensionData(const char* uri) {
    static const LV2UI_Idle_Interface idleInterface{idle};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idleInterface;
    return nullptr;
}

// Initialised before descriptor, which keeps a pointer into it.
const std::string uiUri{lv2::kUiUri};
const LV2UI_Descriptor descriptor{uiUri.c_str(), instantiate, cleanup, portEvent, extensionData};

}  // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
    return index == 0 ? &descriptor : nullptr;
}
