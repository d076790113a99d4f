// The application shell: the program's process-wide state and the
// operations that bring it up, run it and take it down. Only the shell
// touches SDL; the panel and the engine are handed what they need.
#pragma once

#include <SDL.h>

#include <csignal>

#include "fixed/Sample.h"
#include "gui/PaletteEntry.h"
#include "panel/SynthGUI.h"
#include "player/NotePlayer.h"
#include "programs/NotePlayerSettings.h"
#include "shell/AudioBlock.h"
#include "shell/Palette.h"
#include "shell/ScreenLayout.h"
#include "shell/SdlInputPlatform.h"
#if SYNTH_MIDI
#include "midi/MidiMessage.h"
#include "shell/CommandLine.h"
#include "shell/MidiPort.h"

namespace core {
class MidiControl;
}
#endif

namespace shell {

using fixed::Sample;
using gui::PaletteEntry;
using panel::SynthGUI;
using player::NotePlayer;
using programs::NotePlayerSettings;

// The panel's screen, 320 x 240: one size, which the screen layout keeps.
inline constexpr int kScreenWidth = ScreenLayout::kPanelWidth;
inline constexpr int kScreenHeight = ScreenLayout::kPanelHeight;
inline constexpr int kAudioFrequency = 44100;
// The program's name, which its MIDI client carries.
inline constexpr const char* kProgramName = SYNTH_FIXED ? "synth-fixed" : "synth-float";

// One instance each, from start-up until the process is replaced.
extern SynthGUI* panel;             // set right after construction; read by the callback and the pass
extern SDL_Surface* screen;         // the video surface
extern SDL_Joystick* joystick;      // joystick 0 when it has the console's 19 buttons, else null
extern Sample audioBuffer[kAudioBufferSamples];  // the callback's render buffer
extern PaletteEntry basePalette[kPaletteSize];   // the panel's colours
extern PaletteEntry shownPalette[kPaletteSize];  // after brightness, as given to SDL
extern NotePlayerSettings notePlayerSettings;    // the note player's program values, shared with the panel
extern SdlInputPlatform inputPlatform;  // the machine the input pass reads, unless start-up is given another
extern NotePlayer* notePlayer;      // the input pass; made by initVideoAndInput
extern SdlInputPlatform* activePlatform;  // the machine the note player reads
extern int brightnessLevel;         // the level of the screen's palette (kNormalBrightness: as it is)

// Where the panel is on the screen: on the console (and at --scale 1 in a
// window) the panel as it is, which draws straight into the screen.
extern ScreenLayout screenLayout;
#if SYNTH_DESKTOP
// The desktop's window, set before start-up (the command line's).
extern int windowScale;             // --scale: 1 .. 8, or 0 for the largest that fits the desktop
extern bool fullScreen;             // the screen is the whole display rather than a window
// The desktop's size as SDL reported it before the first video mode; 0
// where the video driver does not know it (SDL's dummy driver).
extern int desktopWidth, desktopHeight;
// The number of the last of SIGHUP, SIGINT and SIGTERM that came (set by
// their handler, installQuitSignals), or 0.
extern volatile std::sig_atomic_t quitSignal;

// SIGHUP, SIGINT and SIGTERM quit as START + SELECT does: their handler
// notes the signal, and the next turn of the main loop ends it. Before
// SDL_Init, so that SDL keeps these handlers (it puts in its own only
// where a signal has none); a signal the program was started with ignored
// (nohup, a background job) stays ignored.
void installQuitSignals();
// Between the window and full screen: the new video mode, the palette at
// its level, black around the panel and the panel drawn. The pointer
// stays over the same panel pixel. Where full screen cannot be had, the
// window comes back (a line on standard error says why).
void toggleFullScreen();
#endif

using AudioCallback = void (*)(void* userData, Uint8* stream, int length);

// Step 1 of start-up: the panel (which loads program 0) before any SDL call,
// its synth calls serialised with the audio thread.
void createPanel();
// The input state's start values, SDL, the video mode, the pointer at the
// centre, joystick 0, the timers and the random seed. The note player
// reads platform, or inputPlatform (set back to its start values) when it
// is null. False, with a message on standard error, when SDL or the video
// mode cannot be had. On the desktop the window is the panel at
// windowScale, or at the largest factor that fits the desktop
// (ScreenLayout::windowScaleFor).
bool initVideoAndInput(SdlInputPlatform* platform = nullptr);
// The video mode, windowed (the panel at scale) or the whole display, into
// screen, with screenLayout and the platform's layout to match. False, and
// nothing changed but SDL's error, when SDL gives no such mode or one
// smaller than the panel.
bool setVideoMode(int scale, bool wholeDisplay);
// Opens the audio device (44,100 Hz, signed 16-bit little-endian, mono,
// 512-sample buffers) with callback, then starts it; false, with a message
// on standard error, when it cannot be opened.
bool startAudio(AudioCallback callback);
// SDL's audio callback: length / 2 samples of the panel's synth.
void audioCallback(void* userData, Uint8* stream, int length);
// Pauses, then closes the device: the callback no longer runs.
void stopAudio();
// The panel's colours into basePalette; entries it does not fill are black.
void loadPanelPalette();
// shownPalette from basePalette at level (128: unchanged), onto the screen.
void setBrightness(int level);
void showPointer();
// One input pass; negative to quit.
int pollInput();
// The panel into surface's pixels: straight in where the surface has the
// panel's pitch of 320 and needs no lock, otherwise drawn aside and copied
// row by row between lock (SDL_LockSurface in the program) and
// SDL_UnlockSurface. False when the surface cannot be locked: nothing is
// drawn, and the panel stays dirty so that the next turn draws it.
bool drawPanelOn(SDL_Surface* surface, int (*lock)(SDL_Surface*) = SDL_LockSurface);
// The panel drawn into a buffer of its own, then scaled into surface's
// pixels as layout has it (locked as drawPanelOn locks); the border is
// left alone. False when the surface cannot be locked, as drawPanelOn.
bool drawScaledPanelOn(SDL_Surface* surface, const ScreenLayout& layout,
                       int (*lock)(SDL_Surface*) = SDL_LockSurface);
// The panel onto the screen (scaled where screenLayout says so), then the
// screen updated; a frame the screen could not take is left for the next
// turn.
void redrawPanel();
// One turn of the main loop: an input pass, then a redraw only if the panel
// changed. False when the pass asks to quit, and on the desktop also when
// the window was closed or a quit signal came; F11 or Alt+Return switch
// the screen between the turn's pass and its redraw.
bool runMainLoopTurn();
// Stops audio and destroys the panel: shutdown steps 1 and 2.
void stopAudioAndDestroyPanel();
// Closes the joystick and SDL.
void closeVideoAndInput();
// Everything the program takes down before the menu takes the process:
// (with MIDI) stopMidiInput, then stopAudioAndDestroyPanel, the note
// player, then closeVideoAndInput. What a start-up made, also one that
// failed part way, goes; afterwards startUp may run again (the SDL tests
// start and stop the program many times in one process).
void stop();
// The console's menu program takes the process's place; exits with status
// 0 where it cannot be executed.
[[noreturn]] void handOverToMenu();
// Closes the joystick and SDL, then hands over to the menu.
[[noreturn]] void exitToMenu();

// The program's start-up, shared with the tests, in this order:
// createPanel, initVideoAndInput with platform, startAudio with callback,
// loadPanelPalette, setBrightness at normal brightness, showPointer. False
// as soon as a step fails (it has written its message on standard error);
// the steps after it are not taken, and the program exits with status 1.
bool startUp(AudioCallback callback = audioCallback, SdlInputPlatform* platform = nullptr);
// The program's shutdown: stop, then handOverToMenu.
[[noreturn]] void shutDown();

#if SYNTH_MIDI
// Live MIDI input, in a build with it. Both null until startMidiInput.
extern MidiPort* midiPort;        // the program's input port, when a MIDI system is there
extern core::MidiControl* midiControl;  // applies the messages to the instrument and the note player

// After startUp: the program's MIDI port, connected to the sources
// options names, its messages played on options' channel. Without a MIDI
// system one line on standard error says so, and the program goes on
// without MIDI.
void startMidiInput(const CommandLine& options);
// With a path (SYNTH_AUDIO_TIMELINE), the audio callbacks' timeline is kept
// and written there when the audio stops (shell/AudioTimeline.h). Before
// startUp.
void keepAudioTimeline(const char* path);
// The messages received since the last pass, applied in order; pollInput
// calls it before each pass, so that every call into the synth stays on
// the main thread.
void drainMidiInput();
// One message through the MIDI layer: the one place where MIDI reaches
// the synth. Its voice changes are timed from arrival (monotonic
// nanoseconds), one audio buffer after it (core::Instrument::setEventTime).
void applyMidiMessage(const midi::MidiMessage& message, std::int64_t arrival);
// Closes the port (RtMidi's thread stops) and drops the MIDI layer.
void stopMidiInput();
// --midi-list: the ports one a line on standard output; status 0, also
// when there is no MIDI system (then one line on standard error).
int listMidiPorts();
#endif

}  // namespace shell
