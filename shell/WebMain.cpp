// synth-float in a browser page (web/): the desktop's start-up, passes and
// audio callback under emscripten, run from the browser's frame loop, since
// a page's main thread must not block in a loop of its own. As soon as the
// program is loaded, with the slot directory already read from the
// browser's storage and made the working directory, the page has the panel
// drawn (synthShowPanel), so that it is seen before anything can be played;
// it calls main, which starts the audio and the passes, when its start
// button is clicked (browsers start audio only after a user's gesture).
//
// Each frame runs one input pass per millisecond since the last frame (the
// desktop runs one about every millisecond, and the pointer's speed, the
// button queue and the repeat timing are counted in passes), then redraws
// the panel if it changed.
//
// The sound is not made here: SDL's audio is never opened. The page's
// AudioWorklet renders a second instrument on the audio thread
// (shell/WorkletMain.cpp, web/worklet.js), and the instrument here, the one
// the panel shows, SAVE writes and the slots load, writes down every call
// it makes into its synth (shell/InstrumentJournal.h); the journal goes to
// the page after each frame and each call of the page's, and the page posts
// it to the worklet. This instrument never renders, so its lock is a no-op
// and its voice queue is only a record.
#include <emscripten.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "midi/MidiParser.h"
#include "core/MidiControl.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"
#include "shell/InstrumentJournal.h"
#include "shell/Shell.h"
#include "shell/WebInputPlatform.h"
#include "shell/WebSlots.h"

using shell::InstrumentJournal;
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
// Where a program from a share link is put to be loaded, and the current
// program written to be shared: the memory file system, never the slots.
constexpr const char* kSharedProgramPath = "/tmp/shared.QRB";
constexpr const char* kCurrentProgramPath = "/tmp/current.QRB";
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
EM_JS(void, pageJournal, (const std::int32_t* words, int count, int setsState), {
    if (Module.synthJournal) Module.synthJournal(HEAP32.slice(words >> 2, (words >> 2) + count), setsState != 0);
});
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
InstrumentJournal journal;
// Journals sent that set some of the state a program file holds.
int stateJournalsSent = 0;
core::MidiControl* midiControl = nullptr;
midi::MidiParser midiParsers[kMidiInputs];
std::uint32_t lastFrame = 0;
bool panelShown = false;  // synthShowPanel succeeded
bool started = false;     // main has started the audio and the passes
bool frameShown = false;
std::uint32_t passesRun = 0;  // for the tests: a page's events have been taken once this grows
int slotShown = -1;  // the current slot as the page last heard of it
std::string lastMessage;

// What the instrument did since the last time, to the page's audio.
void sendJournal() {
    if (journal.empty()) return;
    if (journal.setsState()) ++stateJournalsSent;
    pageJournal(journal.words().data(), static_cast<int>(journal.words().size()), journal.setsState() ? 1 : 0);
    journal.clear();
}

void stop() {
    emscripten_cancel_main_loop();
    delete midiControl;
    midiControl = nullptr;
    sendJournal();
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
    sendJournal();
}

}  // namespace

// The page's calls (web/page.js).
extern "C" {

// One MIDI message (or a part of the stream) from the page's input `input`.
EMSCRIPTEN_KEEPALIVE void synthMidiBytes(int input, const std::uint8_t* bytes, int size) {
    if (midiControl == nullptr || size <= 0) return;
    midiParsers[static_cast<unsigned>(input) % kMidiInputs].feed(
        bytes, static_cast<std::size_t>(size), [](const midi::MidiMessage& m) { midiControl->apply(m); });
    sendJournal();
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
    sendJournal();
}

// The audio's synth state as a program file holds it, once it had repeated
// stateJournals journals that set some of it: taken over by the instrument
// here when that is all such it has sent, so that SAVE and the share link
// write the running values only rendering gives (a filter's cutoff as its
// envelope has moved it), as the desktop's do. A state from before a later
// knob or program would undo it, and is dropped. (The note player's calls
// come with nearly every frame, and set nothing a file holds.)
EMSCRIPTEN_KEEPALIVE void synthAudioState(int stateJournals, const std::uint8_t* bytes, int size) {
    if (shell::panel == nullptr || stateJournals != stateJournalsSent || !journal.empty() ||
        size != programs::kProgramFileSize)
        return;
    programs::applyProgram(shell::panel->instrument().synth(), InstrumentJournal::imageOf(bytes), nullptr);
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
    sendJournal();
    return 0;
}
EMSCRIPTEN_KEEPALIVE const char* synthMessage() { return lastMessage.c_str(); }

// The longest file that can be a program file: the page refuses a longer
// one before reading it into memory.
EMSCRIPTEN_KEEPALIVE int synthLargestProgramFile() { return WebSlots::kLargestFile; }

// A program from elsewhere (a share link) played as the current sound: the
// current slot keeps its file until SAVE writes this one over it. Checked
// first; a damaged one changes nothing. 0 on success; otherwise 1 and
// synthMessage() says why.
EMSCRIPTEN_KEEPALIVE int synthPlayProgram(const std::uint8_t* data, int size) {
    lastMessage = WebSlots::damage(data, size);
    if (!lastMessage.empty()) return 1;
    if (shell::panel == nullptr) {
        lastMessage = "the synth has not started";
        return 1;
    }
    int reason = 0;
    if (programs::writeProgramFile(kSharedProgramPath, reinterpret_cast<const char*>(data), size, &reason) != 0 ||
        shell::panel->instrument().loadProgram(kSharedProgramPath) != 0) {
        lastMessage = std::string("it could not be loaded (") + std::strerror(reason) + ")";
        return 1;
    }
    shell::panel->markDirty();
    if (!started) shell::redrawPanel();  // the passes redraw it once they run
    sendJournal();
    return 0;
}

// The current sound as a program file, as SAVE would write it: the path of
// that file in the memory file system, or null when it could not be written.
EMSCRIPTEN_KEEPALIVE const char* synthCurrentProgram() {
    if (shell::panel == nullptr || shell::panel->instrument().saveProgram(kCurrentProgramPath) != 0) return nullptr;
    return kCurrentProgramPath;
}

// Everything of the start-up but the audio and the passes: the factory bank
// on a first visit, the panel and the screen, drawn once. The page calls it
// when the program has loaded; main calls it when the page has not. 0 on
// success; 1 when a step failed (it has said why on the browser's console,
// and the page has heard).
EMSCRIPTEN_KEEPALIVE int synthShowPanel() {
    static bool failed = false;  // a failed start-up is not tried twice
    if (panelShown) return 0;
    if (failed) return 1;
    failed = true;
    if (slots.installFactoryBank(kFactoryDirectory) > 0) pageSlotsWritten(0);
    slots.noteFiles();

    drawWithoutReadingBack();
    // The pass reads the page's platform: the same keyboard and pointer, with
    // the warp and the pacing a page needs.
    shell::createPanel();
    // The panel has already selected its slot: the audio's instrument
    // starts from that, and follows every call from now on.
    shell::panel->instrument().setMirror(&journal);
    journal.writeState(shell::panel->instrument());
    if (!shell::initVideoAndInput(&webPlatform)) {
        pageFailed();
        return 1;
    }
    shell::loadPanelPalette();
    shell::setBrightness(shell::kNormalBrightness);
    shell::showPointer();
    shell::redrawPanel();
    panelShown = true;
    failed = false;
    sendJournal();
    return 0;
}

}  // extern "C"

int main() {
    if (synthShowPanel() != 0) return 1;
    // The page has started its audio on the click that main comes from.
    // Input that came before the click (keys pressed on the page while it
    // loaded) is not played.
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
    started = true;
    // The first frame draws the panel again, and the page hears that the
    // synth plays from then on.
    shell::panel->markDirty();
    midiControl = new core::MidiControl(shell::panel->instrument(), *shell::notePlayer, core::MidiControl::kAllChannels);

    lastFrame = SDL_GetTicks();
    // requestAnimationFrame pacing; never returns.
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
