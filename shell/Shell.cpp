#include "shell/Shell.h"

#include <signal.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "engine/FlushDenormals.h"
#include "platform/MonotonicClock.h"
#include "platform/PrintableText.h"
#include "shell/AudioTimeline.h"
#include "shell/ConsoleMenu.h"
#if SYNTH_MIDI
#include "core/MidiControl.h"

using panel::SynthGUI;
using player::kConsoleButtonCount;
using player::NotePlayer;
using programs::NotePlayerSettings;
#endif

namespace shell {

namespace {

// What the panel draws into where it cannot draw straight into the screen.
std::uint8_t panelPixels[kScreenWidth * kScreenHeight];

// SDL's reason for the step that failed, or otherwise (SDL said nothing).
// SDL's error text, escaped as every outside text in a message is: it may
// carry a driver's or a device's own words.
std::string sdlReason(const char* otherwise) {
    const char* reason = SDL_GetError();
    return platform::printableText(reason != nullptr && reason[0] != '\0' ? reason : otherwise);
}

}  // namespace

SynthGUI* panel = nullptr;
SDL_Surface* screen = nullptr;
SDL_Joystick* joystick = nullptr;
Sample audioBuffer[kAudioBufferSamples];
PaletteEntry basePalette[kPaletteSize];
PaletteEntry shownPalette[kPaletteSize];
NotePlayerSettings notePlayerSettings;
SdlInputPlatform inputPlatform(kScreenWidth, kScreenHeight);
NotePlayer* notePlayer = nullptr;
SdlInputPlatform* activePlatform = nullptr;
int brightnessLevel = kNormalBrightness;
ScreenLayout screenLayout;
#if SYNTH_DESKTOP
int windowScale = 0;
bool fullScreen = false;
int desktopWidth = 0, desktopHeight = 0;
volatile std::sig_atomic_t quitSignal = 0;
#endif
#if SYNTH_MIDI
MidiPort* midiPort = nullptr;
AudioTimeline audioTimeline;
core::MidiControl* midiControl = nullptr;
#endif

void createPanel() {
    // Program slots live in the working directory, as on the console.
    panel = new SynthGUI(kScreenWidth, kScreenHeight, &notePlayerSettings);
    // SDL_LockAudio does nothing until the device is open, so the hook can
    // be in place from the start. In the browser (WebMain.cpp) it does
    // nothing at all: the audio is never opened there, and this instrument
    // never renders (the page's worklet renders a second one).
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
    notePlayer = new NotePlayer(panel, panel->instrument(), notePlayerSettings, *platform);
    notePlayer->setStartValues();

    activePlatform = platform;

    // SDL keeps the last error it met, whichever step met it (opening no
    // joystick sets one): each step starts from none, so that a failure
    // names its own reason.
    SDL_ClearError();
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) {
        std::fputs("Couldn't initialize SDL\n", stderr);
        return false;
    }
    std::atexit(SDL_Quit);

    int scale = 1;
#if SYNTH_DESKTOP
    // Before the first video mode SDL reports the desktop's own size.
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    desktopWidth = info != nullptr ? info->current_w : 0;
    desktopHeight = info != nullptr ? info->current_h : 0;
    scale = windowScale > 0 ? windowScale : ScreenLayout::windowScaleFor(desktopWidth, desktopHeight);
    fullScreen = false;
#endif
    SDL_ClearError();
    if (!setVideoMode(scale, false)) {
        // Nothing can be shown or pointed at without it.
        std::fprintf(stderr, "Couldn't set video mode: %s\n", sdlReason("SDL gave no reason").c_str());
        return false;
    }
    SDL_WarpMouse(static_cast<Uint16>(screenLayout.screenX(kScreenWidth / 2)),
                  static_cast<Uint16>(screenLayout.screenY(kScreenHeight / 2)));

    // Without the console's full set of buttons the keyboard plays them; a
    // joystick with fewer is closed so that its buttons send no releases.
    SDL_ClearError();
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

bool setVideoMode(int scale, bool wholeDisplay) {
    const ScreenLayout window = ScreenLayout::window(scale);
    int width = window.screenWidth(), height = window.screenHeight();
    Uint32 flags = SDL_HWSURFACE | SDL_HWPALETTE;
#if SYNTH_DESKTOP
    if (wholeDisplay) {
        // The display as it is, with no change of its mode (0 x 0, where the
        // driver does not know the desktop, asks SDL for the current one).
        width = desktopWidth;
        height = desktopHeight;
        flags |= SDL_FULLSCREEN;
    }
#else
    static_cast<void>(wholeDisplay);
#endif
    SDL_Surface* surface = SDL_SetVideoMode(width, height, 8, flags);
    if (surface == nullptr) return false;
    if (surface->w < kScreenWidth || surface->h < kScreenHeight) {
        SDL_SetError("the screen SDL gave, %d x %d, is smaller than the panel", surface->w, surface->h);
        return false;
    }
    screen = surface;
    // The screen SDL gave, which a window's size is too: the panel at the
    // largest whole factor that fits it, centred.
    screenLayout = ScreenLayout::fullScreen(surface->w, surface->h);
    if (activePlatform != nullptr) activePlatform->useLayout(screenLayout);
    return true;
}

#if SYNTH_DESKTOP
namespace {

extern "C" void noteQuitSignal(int number) { quitSignal = number; }

// A palette entry that shows black at every brightness (a component of 0
// stays 0): the border of a full screen.
std::uint8_t blackEntry() {
    for (int i = 0; i < kPaletteSize; ++i)
        if (basePalette[i].r == 0 && basePalette[i].g == 0 && basePalette[i].b == 0) return static_cast<std::uint8_t>(i);
    return 0;
}

}  // namespace

void installQuitSignals() {
    for (const int number : {SIGHUP, SIGINT, SIGTERM}) {
        struct sigaction before = {};
        if (sigaction(number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
        struct sigaction quit = {};
        quit.sa_handler = noteQuitSignal;
        sigemptyset(&quit.sa_mask);
        quit.sa_flags = SA_RESTART;
        sigaction(number, &quit, nullptr);
    }
}

void toggleFullScreen() {
    // The pointer's panel pixel, to put it back there on the new screen.
    int pointerX = 0, pointerY = 0;
    activePlatform->pointerPosition(&pointerX, &pointerY);
    const int scale = windowScale > 0 ? windowScale : ScreenLayout::windowScaleFor(desktopWidth, desktopHeight);
    SDL_ClearError();
    if (setVideoMode(scale, !fullScreen)) {
        fullScreen = !fullScreen;
    } else {
        std::fprintf(stderr, "%s: couldn't switch to %s: %s\n", kProgramName, fullScreen ? "a window" : "full screen",
                     sdlReason("SDL gave no reason").c_str());
        // The screen as it was, which SDL may have let go meanwhile.
        if (!setVideoMode(scale, fullScreen)) {
            std::fprintf(stderr, "%s: couldn't set video mode: %s\n", kProgramName, sdlReason("SDL gave no reason").c_str());
            std::exit(1);
        }
    }
    setBrightness(brightnessLevel);
    SDL_FillRect(screen, nullptr, blackEntry());
    SDL_WarpMouse(static_cast<Uint16>(screenLayout.screenX(pointerX)), static_cast<Uint16>(screenLayout.screenY(pointerY)));
    panel->markDirty();
    if (drawScaledPanelOn(screen, screenLayout)) SDL_UpdateRect(screen, 0, 0, 0, 0);
}
#endif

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
    // SDL looks for an audio device when it starts, and where it found
    // none it has no driver, and fails to open without saying anything more.
    char driver[32];
    const bool noDriver = SDL_AudioDriverName(driver, sizeof driver) == nullptr;
    SDL_ClearError();
    if (SDL_OpenAudio(&wanted, nullptr) < 0) {
        std::fprintf(stderr, "Couldn't start audio: %s\n",
                     sdlReason(noDriver ? "no audio device available (SDL found none that it can use)"
                                        : "SDL gave no reason")
                         .c_str());
#if SYNTH_DESKTOP
        // The disk driver's own failure (its file cannot be written) needs
        // no hint how to get to it.
        if (noDriver || std::strcmp(driver, "disk") != 0)
            std::fprintf(stderr,
                         "%s: is a sound server (PulseAudio, PipeWire) or a sound card there? "
                         "Without a sound device, SDL_AUDIODRIVER=disk plays into a file "
                         "(SDL_DISKAUDIOFILE, sdlaudio.raw by default)\n",
                         kProgramName);
#endif
        return false;
    }
    SDL_PauseAudio(0);
    return true;
}

void audioCallback(void* /*userData*/, Uint8* stream, int length) {
    // SDL makes the thread; this is the first code of ours it runs.
    engine::flushDenormalsOnThisThread();
#if SYNTH_MIDI
    // The timeline live MIDI events are placed on: this buffer's first
    // sample is the one rendered now. (The console has no MIDI, and no
    // monotonic clock on its kernel.)
    const std::int64_t now = platform::monotonicNanoseconds();
    panel->instrument().markBuffer(now, length / 2);
    audioTimeline.mark(now, panel->instrument().renderedSamples());
#endif
    renderPcm16(panel->instrument(), audioBuffer, stream, length);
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
    brightnessLevel = level;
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
    panel->draw(panelPixels);
    for (int y = 0; y < kScreenHeight; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch, panelPixels + y * kScreenWidth,
                    kScreenWidth);
    if (mustLock) SDL_UnlockSurface(surface);
    return true;
}

bool drawScaledPanelOn(SDL_Surface* surface, const ScreenLayout& layout, int (*lock)(SDL_Surface*)) {
    const bool mustLock = SDL_MUSTLOCK(surface);
    if (mustLock && lock(surface) < 0) return false;
    panel->draw(panelPixels);
    layout.scalePanel(panelPixels, static_cast<std::uint8_t*>(surface->pixels), surface->pitch);
    if (mustLock) SDL_UnlockSurface(surface);
    return true;
}

void redrawPanel() {
    if (screenLayout.isPanelAsItIs()) {
        if (drawPanelOn(screen)) SDL_UpdateRect(screen, 0, 0, 0, 0);
        return;
    }
    // Only the panel's part of a full screen changes; the border stays black.
    if (drawScaledPanelOn(screen, screenLayout))
        SDL_UpdateRect(screen, screenLayout.left(), screenLayout.top(), static_cast<Uint32>(screenLayout.width()),
                       static_cast<Uint32>(screenLayout.height()));
}

bool runMainLoopTurn() {
    if (pollInput() < 0) return false;
#if SYNTH_DESKTOP
    if (quitSignal != 0 || activePlatform->quitRequested()) return false;
    if (activePlatform->takeFullScreenToggle()) toggleFullScreen();
#endif
    if (panel->isDirty()) redrawPanel();
    return true;
}

void stopAudioAndDestroyPanel() {
    stopAudio();
#if SYNTH_MIDI
    if (audioTimeline.kept() && !audioTimeline.write())
        std::fprintf(stderr, "%s: cannot write the audio timeline %s: %s\n", kProgramName,
                     platform::printableText(audioTimeline.path()).c_str(), std::strerror(errno));
#endif
    delete panel;  // the synth goes before the widgets
    panel = nullptr;
}

void closeVideoAndInput() {
    if (joystick != nullptr) SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_Quit();
}

void stop() {
#if SYNTH_MIDI
    stopMidiInput();  // the layer holds the panel
#endif
    stopAudioAndDestroyPanel();
    delete notePlayer;  // it holds the panel and the platform
    notePlayer = nullptr;
    // The note player's values as a new process starts with them, so that
    // a start-up after this one begins where the program's first does.
    notePlayerSettings = NotePlayerSettings{};
    closeVideoAndInput();
}

void handOverToMenu() { replaceProcessWith(kMenuDirectory, kMenuProgram); }

void exitToMenu() {
    closeVideoAndInput();
    handOverToMenu();
}

void shutDown() {
    stop();
    handOverToMenu();
}

#if SYNTH_MIDI
void keepAudioTimeline(const char* path) {
    if (path != nullptr && *path != '\0') audioTimeline.keep(path);
}

void startMidiInput(const CommandLine& options) {
    midiControl = new core::MidiControl(panel->instrument(), *notePlayer, options.midiChannel());
    midiControl->setBendRange(options.bendRange());
    std::string why;
    midiPort = MidiPort::open(kProgramName, &why).release();
    if (midiPort == nullptr) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, platform::printableText(why).c_str());
        return;
    }
    for (const std::string& part : options.midiSources()) {
        if (midiPort->connectSources(part).empty())
            std::fprintf(stderr, "%s: no %s MIDI port's name contains '%s'\n", kProgramName, midiPort->systemName(),
                         platform::printableText(part).c_str());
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

void applyMidiMessage(const midi::MidiMessage& message, std::int64_t arrival) {
    core::Instrument& instrument = panel->instrument();
    instrument.setEventTime(arrival);
    midiControl->apply(message);
    instrument.setEventTime(core::Instrument::kNoTime);
}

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
        std::fprintf(stderr, "%s: %s\n", kProgramName, platform::printableText(why).c_str());
        return 0;
    }
    for (const std::string& name : names) std::printf("%s\n", platform::printableText(name).c_str());
    return 0;
}
#endif

}  // namespace shell
