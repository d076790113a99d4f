#include "shell/Shell.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/FlushDenormals.h"
#include "shell/ConsoleMenu.h"
#if SYNTH_MIDI
#include "player/MidiControl.h"
#endif

namespace shell {

SynthGUI* panel = nullptr;
SDL_Surface* screen = nullptr;
SDL_Joystick* joystick = nullptr;
Sample audioBuffer[kAudioBufferSamples];
PaletteEntry basePalette[kPaletteSize];
PaletteEntry shownPalette[kPaletteSize];
NotePlayerSettings notePlayerSettings;
SdlInputPlatform inputPlatform(kScreenWidth, kScreenHeight);
NotePlayer* notePlayer = nullptr;
#if SYNTH_MIDI
MidiPort* midiPort = nullptr;
MidiControl* midiControl = nullptr;
#endif

void createPanel() {
    // Program slots live in the working directory, as on the console.
    panel = new SynthGUI(kScreenWidth, kScreenHeight, &notePlayerSettings);
    // SDL_LockAudio does nothing until the device is open, so the hook can
    // be in place from the start. In the browser (WebMain.cpp) it does
    // nothing at all: emscripten calls the audio callback on the main
    // thread, between the page's frames, never during a pass.
    panel->setSynthLock(SDL_LockAudio, SDL_UnlockAudio);
}

bool startUp(AudioCallback callback, SdlInputPlatform* platform) {
    createPanel();
    if (!initVideoAndInput(platform)) return false;
    if (!startAudio(callback)) return false;
    loadPanelPalette();
    setBrightness(kNormalBrightness);
    showPointer();
    return true;
}

bool initVideoAndInput(SdlInputPlatform* platform) {
    if (platform == nullptr) {
        inputPlatform = SdlInputPlatform(kScreenWidth, kScreenHeight);  // no key held, no joystick
        platform = &inputPlatform;
    }
    notePlayer = new NotePlayer(*panel, notePlayerSettings, *platform);
    notePlayer->setSynthLock(SDL_LockAudio, SDL_UnlockAudio);
    notePlayer->setStartValues();

    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::fputs("Couldn't initialize SDL\n", stderr);
        return false;
    }
    std::atexit(SDL_Quit);

    screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, 8, SDL_HWSURFACE | SDL_HWPALETTE);
    if (screen == nullptr) {
        // Nothing can be shown or pointed at without it.
        std::fprintf(stderr, "Couldn't set video mode: %s\n", SDL_GetError());
        return false;
    }
    SDL_WarpMouse(kScreenWidth / 2, kScreenHeight / 2);

    // Without the console's full set of buttons the keyboard plays them; a
    // joystick with fewer is closed so that its buttons send no releases.
    joystick = SDL_JoystickOpen(0);
    if (joystick != nullptr && SDL_JoystickNumButtons(joystick) < kConsoleButtonCount) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    platform->useJoystick(joystick);

    notePlayer->startTimers(SDL_GetTicks());
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return true;
}

bool startAudio(AudioCallback callback) {
    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.freq = kAudioFrequency;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 1;
    wanted.samples = kAudioBufferSamples;
    wanted.callback = callback;
    wanted.userdata = nullptr;
    // No second spec: SDL converts to this format where the hardware differs.
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        std::fprintf(stderr, "Couldn't start audio: %s\n", SDL_GetError());
        return false;
    }
    SDL_PauseAudio(0);
    return true;
}

void audioCallback(void* /*userData*/, Uint8* stream, int length) {
    // SDL makes the thread; this is the first code of ours it runs.
    engine::flushDenormalsOnThisThread();
    renderPcm16(*panel->synth(), audioBuffer, stream, length);
}

void stopAudio() {
    SDL_PauseAudio(1);
    SDL_CloseAudio();
}

void loadPanelPalette() {
    // Cleared, so that the entries the panel leaves alone are black.
    PaletteEntry entries[kPaletteSize] = {};
    panel->fillPalette(entries);
    for (int i = 0; i < kPaletteSize; ++i) {
        basePalette[i].r = entries[i].r;
        basePalette[i].g = entries[i].g;
        basePalette[i].b = entries[i].b;
        basePalette[i].unused = 0;
    }
}

void setBrightness(int level) {
    scalePalette(basePalette, level, shownPalette);
    SDL_Color colours[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) colours[i] = {shownPalette[i].r, shownPalette[i].g, shownPalette[i].b, 0};
    SDL_SetPalette(screen, SDL_LOGPAL | SDL_PHYSPAL, colours, 0, kPaletteSize);
}

void showPointer() { SDL_ShowCursor(1); }

int pollInput() {
#if SYNTH_MIDI
    drainMidiInput();
#endif
    return notePlayer->pass();
}

bool drawPanelOn(SDL_Surface* surface, int (*lock)(SDL_Surface*)) {
    // The panel draws rows of 320 bytes. The console's surface is exactly
    // that and needs no lock; a desktop driver may give a wider pitch or a
    // surface that must be locked, and then the rows are copied over.
    if (surface->pitch == kScreenWidth && !SDL_MUSTLOCK(surface)) {
        panel->draw(static_cast<std::uint8_t*>(surface->pixels));
        return true;
    }
    // Locked before the panel draws, as drawing marks it clean.
    const bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && lock(surface) < 0) return false;
    static std::uint8_t pixels[kScreenWidth * kScreenHeight];
    panel->draw(pixels);
    for (int y = 0; y < kScreenHeight; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch, pixels + y * kScreenWidth,
                    kScreenWidth);
    if (mustLock) SDL_UnlockSurface(surface);
    return true;
}

void redrawPanel() {
    if (drawPanelOn(screen)) SDL_UpdateRect(screen, 0, 0, 0, 0);
}

bool runMainLoopTurn() {
    if (pollInput() < 0) return false;
    if (panel->isDirty()) redrawPanel();
    return true;
}

void stopAudioAndDestroyPanel() {
    stopAudio();
    delete panel;  // the synth goes before the widgets
    panel = nullptr;
}

void exitToMenu() {
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_Quit();
    replaceProcessWith(kMenuDirectory, kMenuProgram);
}

void shutDown() {
#if SYNTH_MIDI
    stopMidiInput();  // the layer holds the panel
#endif
    stopAudioAndDestroyPanel();
    exitToMenu();
}

#if SYNTH_MIDI
void startMidiInput(const CommandLine& options) {
    midiControl = new MidiControl(*panel, *notePlayer, options.midiChannel());
    std::string why;
    midiPort = MidiPort::open(kProgramName, &why).release();
    if (midiPort == nullptr) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, why.c_str());
        return;
    }
    for (const std::string& part : options.midiSources()) {
        if (midiPort->connectSources(part).empty())
            std::fprintf(stderr, "%s: no %s MIDI port's name contains '%s'\n", kProgramName, midiPort->systemName(),
                         part.c_str());
    }
}

void drainMidiInput() {
    if (midiPort == nullptr) return;
    midiPort->drain(applyMidiMessage);
    // A full queue drops what comes in rather than stall the port's thread;
    // the player should know that notes or controllers went missing.
    static std::uint32_t reported = 0;
    const std::uint32_t drops = midiPort->drops();
    if (drops != reported) {
        std::fprintf(stderr, "%s: %u MIDI messages lost so far: the program fell behind its MIDI input\n",
                     kProgramName, static_cast<unsigned>(drops));
        reported = drops;
    }
}

void applyMidiMessage(const midi::MidiMessage& message) { midiControl->apply(message); }

void stopMidiInput() {
    delete midiPort;
    midiPort = nullptr;
    delete midiControl;
    midiControl = nullptr;
}

int listMidiPorts() {
    std::vector<std::string> names;
    std::string why;
    if (!MidiPort::listSources(kProgramName, &names, &why)) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, why.c_str());
        return 0;
    }
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
    return 0;
}
#endif

}  // namespace shell
