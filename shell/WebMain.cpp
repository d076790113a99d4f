// synth-float in a browser page (web/): the desktop's start-up, passes and
// audio callback under emscripten, run from the browser's frame loop, since
// a page's main thread must not block in a loop of its own. The page calls
// main when its start button is clicked (browsers start audio only after a
// user's gesture), with the slot directory already loaded from the
// browser's storage and made the working directory.
//
// Each frame runs one input pass per millisecond since the last frame (the
// desktop runs one about every millisecond, and the pointer's speed, the
// button queue and the repeat timing are counted in passes), then redraws
// the panel if it changed. emscripten plays SDL's audio with Web Audio and
// calls the audio callback on this same thread, between frames, so the
// audio lock is a no-op here and nothing runs at the same time as a pass.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "midi/MidiParser.h"
#include "core/MidiControl.h"
#include "shell/AudioRecording.h"
#include "shell/Shell.h"
#include "shell/WebInputPlatform.h"
#include "shell/WebSlots.h"

using shell::AudioRecording;
using shell::WebInputPlatform;
using shell::WebSlots;

namespace {

// Where the build puts the factory bank's float programs in the program's
// file system.
constexpr const char* kFactoryDirectory = "/factory";
// A frame after a long pause (a tab in the background) does not catch up
// on more passes than this.
constexpr std::uint32_t kMostPassesPerFrame = 100;
// Separate running status for each of the page's MIDI inputs.
constexpr int kMidiInputs = 16;
// The page's keyboard knows no touch strength; the engine plays none.
constexpr std::uint8_t kScreenKeyVelocity = 100;

// The page's side (web/page.js) of what the program tells it.
// saves: how many of the writes were saves of a slot (the factory bank's
// first copy is none).
EM_JS(void, pageSlotsWritten, (int saves), { if (Module.synthSlotsWritten) Module.synthSlotsWritten(saves); });
EM_JS(void, pageFrameShown, (), { if (Module.synthFrameShown) Module.synthFrameShown(); });
EM_JS(void, pageStopped, (), { if (Module.synthStopped) Module.synthStopped(); });
EM_JS(void, pageFailed, (), { if (Module.synthFailed) Module.synthFailed(); });
EM_JS(void, pageSlotSelected, (int n), { if (Module.synthSlotSelected) Module.synthSlotSelected(n); });
EM_JS(void, pagePadPointer, (int x, int y), { if (Module.synthPadPointer) Module.synthPadPointer(x, y); });
// emscripten's SDL would read the canvas back on every lock (and cannot
// for a palettised screen); the panel redraws all of it each time.
EM_JS(void, drawWithoutReadingBack, (), {
    SDL.defaults.copyOnLock = false;
    SDL.defaults.discardOnLock = true;
    SDL.defaults.opaqueFrontBuffer = false;
});

WebInputPlatform webPlatform(shell::kScreenWidth, shell::kScreenHeight, pagePadPointer);
WebSlots slots("");
AudioRecording recording;
core::MidiControl* midiControl = nullptr;
midi::MidiParser midiParsers[kMidiInputs];
std::uint32_t lastFrame = 0;
bool frameShown = false;
std::uint32_t passesRun = 0;  // for the tests: a page's events have been taken once this grows
int slotShown = -1;  // the current slot as the page last heard of it
std::string lastMessage;

void recordingAudioCallback(void* userData, Uint8* stream, int length) {
    shell::audioCallback(userData, stream, length);
    recording.append(stream, length);
}

void stop() {
    emscripten_cancel_main_loop();
    delete midiControl;
    midiControl = nullptr;
    shell::stopAudio();
    pageStopped();
}

void frame() {
    const std::uint32_t now = SDL_GetTicks();
    std::uint32_t passes = now - lastFrame;
    if (passes < 1) passes = 1;
    if (passes > kMostPassesPerFrame) passes = kMostPassesPerFrame;
    lastFrame = now;
    for (std::uint32_t i = 0; i < passes; ++i) {
        // START and SELECT held together: the desktop's quit. A page has no
        // menu to go back to; the program stops and the page says so.
        if (shell::pollInput() < 0) {
            stop();
            return;
        }
        ++passesRun;
    }
    if (shell::panel->isDirty()) {
        shell::redrawPanel();
        if (!frameShown) {
            frameShown = true;
            pageFrameShown();
        }
    }
    // Only the current slot can have been saved by the panel.
    const int slot = shell::panel->program();
    if (slots.changedSince(slot)) pageSlotsWritten(1);
    if (slot != slotShown) {
        slotShown = slot;
        pageSlotSelected(slot);  // the page's slot controls follow the panel
    }
}

}  // namespace

// The page's calls (web/page.js).
extern "C" {

EMSCRIPTEN_KEEPALIVE void synthStartRecording() { recording.start(); }
EMSCRIPTEN_KEEPALIVE int synthRecordedSamples() { return recording.size(); }
EMSCRIPTEN_KEEPALIVE const std::int16_t* synthRecording() { return recording.samples(); }

// One MIDI message (or a part of the stream) from the page's input `input`.
EMSCRIPTEN_KEEPALIVE void synthMidiBytes(int input, const std::uint8_t* bytes, int size) {
    if (midiControl == nullptr || size <= 0) return;
    midiParsers[static_cast<unsigned>(input) % kMidiInputs].feed(
        bytes, static_cast<std::size_t>(size), [](const midi::MidiMessage& m) { midiControl->apply(m); });
}

// Page pointer `id` (the browser's pointerId) at screen pixel x, y: kind 0
// went down, 1 moved, 2 went up, 3 was taken away by the browser.
EMSCRIPTEN_KEEPALIVE void synthPointer(int kind, int id, int x, int y) {
    shell::PagePointers& pointers = webPlatform.pointers();
    switch (kind) {
    case 0: pointers.down(id, x, y); break;
    case 1: pointers.move(id, x, y); break;
    case 2: pointers.up(id, x, y); break;
    case 3: pointers.cancel(id); break;
    default: break;
    }
}

// Console button `button` (0 .. 18) held (down 1) or let go (0) by one of
// the page's own buttons.
EMSCRIPTEN_KEEPALIVE void synthScreenButton(int button, int down) { webPlatform.screenButton(button, down != 0); }

// A key of the page's keyboard, a MIDI key number, went down (1) or up (0):
// played as a MIDI keyboard's key, with the MIDI inputs' held keys, so the
// newest key held sounds.
EMSCRIPTEN_KEEPALIVE void synthKeyboardKey(int key, int down) {
    if (midiControl == nullptr || key < 0 || key > 127) return;
    midi::MidiMessage m;
    m.kind = down != 0 ? midi::MessageKind::NoteOn : midi::MessageKind::NoteOff;
    m.data1 = static_cast<std::uint8_t>(key);
    m.data2 = down != 0 ? kScreenKeyVelocity : 0;
    midiControl->apply(m);
}

// Input passes run so far.
EMSCRIPTEN_KEEPALIVE std::uint32_t synthPasses() { return passesRun; }

// What the page's buttons show: bit 0 hold on, bits 4 .. 7 the
// arpeggiator's mode (0 off); -1 before the program runs or after it stopped.
EMSCRIPTEN_KEEPALIVE int synthPlayerState() {
    if (midiControl == nullptr) return -1;
    return (shell::notePlayer->holdOn() != 0 ? 1 : 0) | (shell::panel->instrument().notePlayer().arpMode & 15) << 4;
}

// A file from the user's disk into slot n: checked first; a damaged file
// replaces nothing. Then the slot plays, as when it is selected. 0 on
// success; otherwise 1 and synthMessage() says why.
EMSCRIPTEN_KEEPALIVE int synthLoadSlot(int n, const std::uint8_t* data, int size) {
    if (!slots.store(n, data, size, &lastMessage)) return 1;
    slots.changedSince(n);
    pageSlotsWritten(1);
    if (shell::panel != nullptr) shell::panel->selectProgram(n);
    return 0;
}
EMSCRIPTEN_KEEPALIVE const char* synthMessage() { return lastMessage.c_str(); }

}  // extern "C"

int main() {
    if (slots.installFactoryBank(kFactoryDirectory) > 0) pageSlotsWritten(0);
    slots.noteFiles();

    drawWithoutReadingBack();
    // The pass reads the page's platform: the same keyboard and pointer, with
    // the warp and the pacing a page needs. A step that fails has said why
    // on the browser's console.
    if (!shell::startUp(recordingAudioCallback, &webPlatform)) {
        pageFailed();
        return 1;
    }
    midiControl = new core::MidiControl(shell::panel->instrument(), *shell::notePlayer, core::MidiControl::kAllChannels);

    lastFrame = SDL_GetTicks();
    // requestAnimationFrame pacing; never returns.
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
