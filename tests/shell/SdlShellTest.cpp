// The shell's SDL layer on SDL's dummy video driver and disk audio driver:
// start-up, the screen and its palette, the keyboard standing in for the
// console's buttons, drawing only when the panel changed, the real audio
// thread rendering while the main thread plays and turns knobs (run under
// ThreadSanitizer in the thread build), and the exit.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Envelope.h"
#include "gui/GUIWidget.h"
#include "panel/SynthGUI.h"
#include "player/ConsoleButtons.h"
#include "shell/KeyboardButtons.h"
#include "shell/SdlInputPlatform.h"
#include "shell/Shell.h"
#include "tests/shell/ShellTestSupport.h"

using gui::GUIWidget;
using gui::PaletteEntry;
using panel::SynthGUI;
using player::buttonNumber;
using player::ConsoleButton;
using player::InputEvent;
using player::kConsoleButtonCount;
using shell::consoleButtonForKey;
using shell::consoleButtonHeldOnKeyboard;
using shell::KeyboardButtons;
using shell::KeyButton;
using shell::keyButtonTable;
using shell::kPaletteSize;
using shell::SdlInputPlatform;
using testsupport::TempDir;

namespace {

TEST(KeyboardButtons, EveryKeyOfTheTableStandsForItsButtonAndNoOther) {
    bool hasKey[kConsoleButtonCount] = {};
    for (const KeyButton& k : keyButtonTable()) {
        SCOPED_TRACE(SDL_GetKeyName(k.key));
        ASSERT_GE(buttonNumber(k.button), 0);
        ASSERT_LT(buttonNumber(k.button), kConsoleButtonCount);
        hasKey[buttonNumber(k.button)] = true;
        // A key listed twice would stand for its first button only.
        EXPECT_EQ(consoleButtonForKey(k.key), buttonNumber(k.button));
        Uint8 keys[SDLK_LAST] = {};
        keys[k.key] = 1;
        for (int b = 0; b < kConsoleButtonCount; ++b)
            EXPECT_EQ(consoleButtonHeldOnKeyboard(keys, b), b == buttonNumber(k.button)) << "button " << b;
    }
    // The stick's click does nothing in the program, so no key plays it.
    for (int b = 0; b < kConsoleButtonCount; ++b)
        EXPECT_EQ(hasKey[b], b != buttonNumber(ConsoleButton::StickClick)) << "button " << b;
    for (SDLKey key : {SDLK_KP5, SDLK_c, SDLK_ESCAPE, SDLK_KP_ENTER})
        EXPECT_EQ(consoleButtonForKey(key), -1) << SDL_GetKeyName(key);
}

SDL_Event keyEvent(SDLKey key, bool down, SDLMod mod = KMOD_NONE) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

// On the desktop closing the window quits and F11 or Alt+Return switch the
// screen, and the Return of Alt+Return is no START; the console's screen
// has no window, and there Alt with Return is START as Return alone is.
TEST(SdlEvents, WhatTheWindowIsAskedOnTheDesktopAndNotOnTheConsole) {
    using Request = SdlInputPlatform::WindowRequest;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    struct Case {
        const char* name;
        SDL_Event event;
        Request desktop;
        bool startPressed;  // on the desktop; on the console Return always presses START
    };
    const Case cases[] = {
        {"the window closed", quit, Request::Quit, false},
        {"F11", keyEvent(SDLK_F11, true), Request::ToggleFullScreen, false},
        {"F11 let go", keyEvent(SDLK_F11, false), Request::None, false},
        {"left Alt and Return", keyEvent(SDLK_RETURN, true, KMOD_LALT), Request::ToggleFullScreen, false},
        {"right Alt and Return", keyEvent(SDLK_RETURN, true, KMOD_RALT), Request::ToggleFullScreen, false},
        {"Return", keyEvent(SDLK_RETURN, true), Request::None, true},
        {"Shift and Return", keyEvent(SDLK_RETURN, true, KMOD_LSHIFT), Request::None, true},
        {"Alt and B", keyEvent(SDLK_b, true, KMOD_LALT), Request::None, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardButtons keyboard;
        SdlInputPlatform::translate(c.event, &keyboard);
        int state[kConsoleButtonCount] = {};
        keyboard.sample(state);
#if SYNTH_DESKTOP
        EXPECT_EQ(SdlInputPlatform::windowRequest(c.event), c.desktop);
        EXPECT_EQ(state[buttonNumber(ConsoleButton::Start)], c.startPressed ? 1 : 0);
#else
        EXPECT_EQ(SdlInputPlatform::windowRequest(c.event), Request::None);
        EXPECT_EQ(state[buttonNumber(ConsoleButton::Start)],
                  c.event.type == SDL_KEYDOWN && c.event.key.keysym.sym == SDLK_RETURN ? 1 : 0);
#endif
    }
}

TEST(SdlEvents, BecomeThePassEvents) {
    SDL_Event motion = {};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 17;
    SDL_Event press = {};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    SDL_Event joystickUp = {};
    joystickUp.type = SDL_JOYBUTTONUP;
    joystickUp.jbutton.which = 1;
    joystickUp.jbutton.button = buttonNumber(ConsoleButton::X);
    SDL_Event joystickDown = joystickUp;
    joystickDown.type = SDL_JOYBUTTONDOWN;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;

    struct EventCase {
        const char* name;
        SDL_Event event;
        bool keyboard;  // the keyboard plays the buttons, rather than a console joystick
        InputEvent::Type type;
        int button, x, y;
    };
    const EventCase cases[] = {
        {"motion", motion, true, InputEvent::Type::PointerMotion, 0, 300, 17},
        {"mouse press", press, true, InputEvent::Type::PointerPress, SDL_BUTTON_RIGHT, 0, 0},
        {"joystick release, any joystick", joystickUp, false, InputEvent::Type::ButtonRelease,
         buttonNumber(ConsoleButton::X), 0, 0},
        {"joystick press", joystickDown, false, InputEvent::Type::Other, 0, 0, 0},
        {"quit is ignored", quit, true, InputEvent::Type::Other, 0, 0, 0},
        {"key press", keyEvent(SDLK_b, true), true, InputEvent::Type::Other, 0, 0, 0},
        {"key release with a console joystick", keyEvent(SDLK_b, false), false, InputEvent::Type::Other, 0, 0, 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardButtons keyboard;
        keyboard.keyDown(SDLK_b);
        const InputEvent e = SdlInputPlatform::translate(c.event, c.keyboard ? &keyboard : nullptr);
        EXPECT_EQ(e.type, c.type);
        if (c.type == InputEvent::Type::Other) continue;
        EXPECT_EQ(e.button, c.button);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, c.y);
    }
}

TEST(SdlEvents, AKeyReleasesItsButtonWhenTheLastOfItsKeysGoesUp) {
    struct Step {
        SDLKey key;
        bool down;
        int released;  // the button released, -1 for none
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"b", {{SDLK_b, true, -1}, {SDLK_b, false, buttonNumber(ConsoleButton::B)}}},
        {"b, then Space too",
         {{SDLK_b, true, -1},
          {SDLK_SPACE, true, -1},
          {SDLK_b, false, -1},
          {SDLK_SPACE, false, buttonNumber(ConsoleButton::B)}}},
        {"let go and pressed again",
         {{SDLK_x, true, -1},
          {SDLK_x, false, buttonNumber(ConsoleButton::X)},
          {SDLK_x, true, -1},
          {SDLK_x, false, buttonNumber(ConsoleButton::X)}}},
        {"a release never pressed", {{SDLK_y, false, -1}}},
        {"an unmapped key", {{SDLK_c, true, -1}, {SDLK_c, false, -1}}},
        {"a repeated press",
         {{SDLK_a, true, -1},
          {SDLK_a, true, -1},
          {SDLK_a, false, buttonNumber(ConsoleButton::A)},
          {SDLK_a, false, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardButtons keyboard;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const InputEvent e = SdlInputPlatform::translate(keyEvent(c.steps[i].key, c.steps[i].down), &keyboard);
            EXPECT_EQ(e.type == InputEvent::Type::ButtonRelease ? e.button : -1, c.steps[i].released) << "step " << i;
        }
    }
}

TEST(KeyboardButtons, APageButtonHoldsItsButtonAsOneMoreOfItsKeys) {
    const int b = buttonNumber(ConsoleButton::B);
    struct Step {
        char source;  // 'k' the key, 's' the page's button
        SDLKey key;   // for 'k'
        int button;   // for 's'
        bool down;
        int released;  // the button released, -1 for none
        bool held;     // B in the pass after the step
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the page's B alone", {{'s', SDLK_UNKNOWN, b, true, -1, true}, {'s', SDLK_UNKNOWN, b, false, b, false}}},
        {"the page's B, then Space, the page's let go first",
         {{'s', SDLK_UNKNOWN, b, true, -1, true},
          {'k', SDLK_SPACE, 0, true, -1, true},
          {'s', SDLK_UNKNOWN, b, false, -1, true},
          {'k', SDLK_SPACE, 0, false, b, false}}},
        {"Space, then the page's B, Space let go first",
         {{'k', SDLK_SPACE, 0, true, -1, true},
          {'s', SDLK_UNKNOWN, b, true, -1, true},
          {'k', SDLK_SPACE, 0, false, -1, true},
          {'s', SDLK_UNKNOWN, b, false, b, false}}},
        {"a repeated press and an unmatched release",
         {{'s', SDLK_UNKNOWN, b, true, -1, true},
          {'s', SDLK_UNKNOWN, b, true, -1, true},
          {'s', SDLK_UNKNOWN, b, false, b, false},
          {'s', SDLK_UNKNOWN, b, false, -1, false}}},
        {"no such button", {{'s', SDLK_UNKNOWN, kConsoleButtonCount, true, -1, false},
                            {'s', SDLK_UNKNOWN, -1, false, -1, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardButtons keyboard;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            int released = -1;
            if (s.source == 'k') {
                const InputEvent e = SdlInputPlatform::translate(keyEvent(s.key, s.down), &keyboard);
                if (e.type == InputEvent::Type::ButtonRelease) released = e.button;
            } else if (s.down) {
                keyboard.screenDown(s.button);
            } else {
                released = keyboard.screenUp(s.button);
            }
            EXPECT_EQ(released, s.released) << "step " << i;
            int state[kConsoleButtonCount];
            keyboard.sample(state);
            EXPECT_EQ(state[b] != 0, s.held) << "step " << i;
        }
    }
}

// The program's start-up on SDL's dummy video and disk audio drivers, in a
// private working directory for the program slots.
class SdlShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", audioFile().c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1);  // faster than real time: more callbacks
    }
    void TearDown() override {
        if (running_) shutDown();
        std::filesystem::current_path(previous_);
#if SYNTH_DESKTOP
        shell::windowScale = 0;
        shell::quitSignal = 0;
        for (int number : {SIGHUP, SIGINT, SIGTERM}) signal(number, SIG_DFL);
#endif
    }

    // The program's own start-up; whatever it made, also when a step failed,
    // is taken down at the end of the test.
    bool startUp(shell::AudioCallback callback = shell::audioCallback) {
        running_ = true;
        return shell::startUp(callback);
    }
    // What the program's shutDown does before the menu takes the process.
    void shutDown() {
        shell::stop();
        running_ = false;
    }

    std::string audioFile() const { return dir.file("audio.raw"); }
    std::vector<std::int16_t> audioWritten() const {
        std::ifstream in(audioFile(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::int16_t> samples(bytes.size() / 2);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                                   (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
        return samples;
    }

    // A key going down or up, into SDL's event queue as a video driver puts
    // it there. A turn reads it; the turn after that plays with it.
    void pushKey(SDLKey key, bool down) {
        SDL_Event e = keyEvent(key, down);
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    }
    // Pushes a change only: what the test holds, key by key.
    void holdKey(SDLKey key, bool down) {
        if (held_[key] == down) return;
        held_[key] = down;
        pushKey(key, down);
    }
    void pushTap(SDLKey key) {
        pushKey(key, true);
        pushKey(key, false);
    }
    // A key pressed and let go, its release handled by one main-loop turn.
    void tap(SDLKey key) {
        pushTap(key);
        ASSERT_TRUE(shell::runMainLoopTurn());
    }
    void turns(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(shell::runMainLoopTurn()) << "turn " << i;
    }
    void pushMotion(int x, int y) {
        SDL_Event e = {};
        e.type = SDL_MOUSEMOTION;
        e.motion.state = 0;
        e.motion.x = static_cast<Uint16>(x);
        e.motion.y = static_cast<Uint16>(y);
        SDL_PushEvent(&e);
    }
    void pushButton(Uint8 type) {
        SDL_Event e = {};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    void pointAt(int id) {
        const GUIWidget* w = shell::panel->widgetById(id);
        pushMotion(w->x() + 8, w->y() + 4);
    }
    int stage(unsigned voice) {
        SDL_LockAudio();
        const int s = shell::panel->synth()->envelope(voice)->stage();
        SDL_UnlockAudio();
        return s;
    }
    const std::uint8_t* screenPixels() const { return static_cast<const std::uint8_t*>(shell::screen->pixels); }

    TempDir dir;

private:
    std::filesystem::path previous_;
    bool running_ = false;
    bool held_[SDLK_LAST] = {};
};

TEST_F(SdlShellTest, StartUpOpensAPalettisedScreenWithThePanelColours) {
    ASSERT_TRUE(startUp());
    ASSERT_NE(shell::screen, nullptr);
    EXPECT_EQ(shell::screen->w, 320);
    EXPECT_EQ(shell::screen->h, 240);
    EXPECT_EQ(shell::screen->format->BitsPerPixel, 8);
    EXPECT_EQ(shell::screen->pitch, 320);
    EXPECT_TRUE(shell::inputPlatform.usesKeyboard()) << "no console joystick here: the keyboard plays";
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);

    PaletteEntry expected[kPaletteSize] = {};
    shell::panel->fillPalette(expected);
    const SDL_Color* shown = shell::screen->format->palette->colors;
    for (int i = 0; i < kPaletteSize; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].r, expected[i].r);
        EXPECT_EQ(shown[i].g, expected[i].g);
        EXPECT_EQ(shown[i].b, expected[i].b);
        if (i >= 132 && i < 238) {
            EXPECT_EQ(shown[i].r + shown[i].g + shown[i].b, 0) << "entries the panel leaves are black";
        }
    }
    // The start values replace the octaves and notes program 0 brought.
    EXPECT_EQ(shell::notePlayerSettings.voiceOctave[0], 2);
    EXPECT_EQ(shell::notePlayer->cursorX(), 160 << 16);
}

TEST_F(SdlShellTest, AStartUpStepThatFailsSaysWhyAndTheStepsAfterItAreNotTaken) {
    struct Case {
        const char* name;
        const char* variable;  // set to value over the fixture's driver settings
        const char* value;
        const char* message;   // how standard error begins
        bool videoModeSet;
        bool hint;             // on the desktop a second line says how to play without a sound device
    } cases[] = {
        {"no such video driver", "SDL_VIDEODRIVER", "no-such-driver", "Couldn't initialize SDL\n", false, false},
        {"audio file cannot be written", "SDL_DISKAUDIOFILE", "/nonexistent/audio.raw", "Couldn't start audio: ", true,
         false},
        // SDL starts without an audio device and says so only then; by the
        // audio step the joystick's "There are 0 joysticks available" was
        // what SDL had last said.
        {"no audio device", "SDL_AUDIODRIVER", "no-such-audio-driver",
         "Couldn't start audio: no audio device available (SDL found none that it can use)\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fixtureValue = std::getenv(c.variable);
        setenv(c.variable, c.value, 1);
        testing::internal::CaptureStderr();
        const bool started = startUp();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(started);
        EXPECT_EQ(said.substr(0, std::strlen(c.message)), c.message);
        EXPECT_EQ(said.find("joystick"), std::string::npos) << "another step's error: " << said;
        const std::size_t lines = static_cast<std::size_t>(std::count(said.begin(), said.end(), '\n'));
#if SYNTH_DESKTOP
        EXPECT_EQ(lines, c.hint ? 2u : 1u) << said;
        if (c.hint) {
            EXPECT_NE(said.find("SDL_AUDIODRIVER=disk plays into a file"), std::string::npos) << said;
        }
#else
        EXPECT_EQ(lines, 1u) << said;
#endif
        EXPECT_EQ(SDL_GetVideoSurface() != nullptr, c.videoModeSet);
        EXPECT_NE(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING);
        if (c.videoModeSet) {
            PaletteEntry panelColours[kPaletteSize] = {};
            shell::panel->fillPalette(panelColours);
            const SDL_Color* shown = SDL_GetVideoSurface()->format->palette->colors;
            int same = 0;
            for (int i = 0; i < kPaletteSize; ++i)
                same += shown[i].r == panelColours[i].r && shown[i].g == panelColours[i].g &&
                        shown[i].b == panelColours[i].b;
            EXPECT_LT(same, kPaletteSize) << "the panel's colours reached the screen";
        }
        shutDown();
        setenv(c.variable, fixtureValue.c_str(), 1);
    }
}

TEST_F(SdlShellTest, TheMainLoopDrawsOnlyWhenThePanelChanged) {
    ASSERT_TRUE(startUp());
    ASSERT_TRUE(shell::runMainLoopTurn());  // a new panel is dirty: the first turn draws it
    {
        SynthGUI twin(320, 240);
        std::vector<std::uint8_t> expected(320 * 240);
        twin.draw(expected.data());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), screenPixels()));
    }
    std::uint8_t* pixels = static_cast<std::uint8_t*>(shell::screen->pixels);
    pixels[0] = 0xEE;
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(shell::runMainLoopTurn());
    EXPECT_EQ(pixels[0], 0xEE) << "a clean panel was drawn";

    tap(SDLK_x);  // the LCD shows the arpeggiator mode
    EXPECT_NE(pixels[0], 0xEE);
    EXPECT_EQ(shell::notePlayerSettings.arpMode, 1);
}

// SDL's own drivers lock every surface they make; a hardware driver may
// refuse, and this stands in for one that does.
int refusedLocks = 0;
int refuseLock(SDL_Surface*) {
    ++refusedLocks;
    return -1;
}

TEST_F(SdlShellTest, AFrameASurfaceCannotTakeIsDrawnByTheNextTurn) {
    ASSERT_TRUE(startUp());
    std::vector<std::uint8_t> expected(320 * 240);
    {
        SynthGUI twin(320, 240);
        twin.draw(expected.data());
    }
    const auto rowsMatch = [&expected](const SDL_Surface* s) {
        for (int y = 0; y < 240; ++y)
            if (std::memcmp(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch, &expected[320 * y], 320) != 0)
                return false;
        return true;
    };

    // A wider pitch than the panel's: copied row by row, the rest left alone.
    std::vector<std::uint8_t> wide(336 * 240, 0xEE);
    SDL_Surface* padded = SDL_CreateRGBSurfaceFrom(wide.data(), 320, 240, 8, 336, 0, 0, 0, 0);
    ASSERT_NE(padded, nullptr);
    ASSERT_TRUE(shell::panel->isDirty());
    EXPECT_TRUE(shell::drawPanelOn(padded, refuseLock));
    EXPECT_EQ(refusedLocks, 0) << "a surface that needs no lock was locked";
    EXPECT_TRUE(rowsMatch(padded));
    bool padding = true;
    for (int y = 0; y < 240; ++y)
        padding = padding && std::count(&wide[336 * y + 320], &wide[336 * y + 336], 0xEE) == 16;
    EXPECT_TRUE(padding) << "the pitch's padding was written";
    SDL_FreeSurface(padded);

    // A surface SDL keeps run-length encoded must be locked: SDL encodes a
    // surface with a colour key and RLE acceleration at its first blit.
    SDL_Surface* encoded = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 8, 0, 0, 0, 0);
    SDL_Surface* scratch = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 8, 0, 0, 0, 0);
    ASSERT_NE(encoded, nullptr);
    ASSERT_NE(scratch, nullptr);
    ASSERT_EQ(SDL_SetColorKey(encoded, SDL_SRCCOLORKEY | SDL_RLEACCEL, 0), 0);
    ASSERT_EQ(SDL_BlitSurface(encoded, nullptr, scratch, nullptr), 0);
    ASSERT_TRUE(SDL_MUSTLOCK(encoded));

    shell::panel->markDirty();
    EXPECT_FALSE(shell::drawPanelOn(encoded, refuseLock));
    EXPECT_EQ(refusedLocks, 1);
    EXPECT_TRUE(shell::panel->isDirty()) << "the lost frame was taken as drawn";

    // The next turn draws it, through SDL's own lock.
    SDL_Surface* const realScreen = shell::screen;
    shell::screen = encoded;
    const bool goOn = shell::runMainLoopTurn();
    shell::screen = realScreen;
    ASSERT_TRUE(goOn);
    EXPECT_FALSE(shell::panel->isDirty());
    ASSERT_EQ(SDL_LockSurface(encoded), 0);
    EXPECT_TRUE(rowsMatch(encoded));
    SDL_UnlockSurface(encoded);
    SDL_FreeSurface(scratch);
    SDL_FreeSurface(encoded);
}

TEST_F(SdlShellTest, KeysPlayTheConsoleButtons) {
    ASSERT_TRUE(startUp());
    // The audio thread may take a sounding envelope on to Decay or Sustain,
    // and a released one on to its end, at any moment.
    const auto sounding = [this] { return stage(0) == engine::Attack || stage(0) == engine::Decay || stage(0) == engine::Sustain; };
    const auto released = [this] { return stage(0) == engine::Release || stage(0) == engine::Idle; };
    holdKey(SDLK_SPACE, true);
    holdKey(SDLK_b, true);
    turns(2);
    EXPECT_TRUE(sounding());
    holdKey(SDLK_b, false);
    turns(2);
    EXPECT_TRUE(sounding()) << "B is still held on Space";
    holdKey(SDLK_SPACE, false);
    turns(2);
    EXPECT_TRUE(released());

    holdKey(SDLK_RETURN, true);
    turns(2);
    holdKey(SDLK_BACKSPACE, true);
    turns(1);
    EXPECT_FALSE(shell::runMainLoopTurn()) << "START + SELECT quits";
}

TEST_F(SdlShellTest, AKeyLetGoAndPressedAgainBetweenTwoTurnsIsSeenUpAndThenDown) {
    ASSERT_TRUE(startUp());
    const auto sounding = [this] { return stage(0) == engine::Attack || stage(0) == engine::Decay || stage(0) == engine::Sustain; };
    pushKey(SDLK_b, true);
    turns(2);
    ASSERT_EQ(shell::notePlayer->buttonState()[buttonNumber(ConsoleButton::B)], 1);
    ASSERT_TRUE(sounding());

    // Both before the next turn reads the queue.
    pushKey(SDLK_b, false);
    pushKey(SDLK_b, true);
    turns(2);  // one reads them, the next plays
    EXPECT_EQ(shell::notePlayer->buttonState()[buttonNumber(ConsoleButton::B)], 0);
    EXPECT_FALSE(sounding()) << "B's release released the note";
    turns(1);
    EXPECT_EQ(shell::notePlayer->buttonState()[buttonNumber(ConsoleButton::B)], 1);
    EXPECT_TRUE(sounding()) << "and its new press started it again";

    // Releases act for every press: X tapped twice steps the mode twice.
    pushTap(SDLK_x);
    pushTap(SDLK_x);
    turns(1);
    EXPECT_EQ(shell::notePlayerSettings.arpMode, 2);
    turns(1);
    EXPECT_EQ(shell::notePlayer->buttonState()[buttonNumber(ConsoleButton::X)], 1) << "a tap is held for a turn";
    turns(1);
    EXPECT_EQ(shell::notePlayer->buttonState()[buttonNumber(ConsoleButton::X)], 0);
}

// What the audio thread has done: callbacks run and samples it sent that
// were not silent.
std::atomic<int> callbacksRun{0};
std::atomic<long> soundingSamplesSent{0};

void countingCallback(void* userData, Uint8* stream, int length) {
    shell::audioCallback(userData, stream, length);
    long sounding = 0;
    for (int i = 0; i + 1 < length; i += 2) sounding += (stream[i] | stream[i + 1]) != 0;
    soundingSamplesSent += sounding;
    ++callbacksRun;
}

TEST_F(SdlShellTest, TheAudioThreadRendersWhileTheMainThreadChangesTheSynth) {
    callbacksRun = 0;
    soundingSamplesSent = 0;
    ASSERT_TRUE(startUp(countingCallback));
    // Program 1 has a file, so that next and previous load files as well as
    // set defaults.
    shell::panel->selectProgram(1);
    shell::panel->saveCurrentProgram();
    shell::panel->selectProgram(0);

    // At least 900 turns, and on until the audio thread has met them often
    // enough (the thread runs when the machine lets it: a busy one may give
    // it little time), within a generous bound.
    constexpr int kCallbacks = 20;
    constexpr long kSounding = 1000;
    const auto met = [] { return callbacksRun >= kCallbacks && soundingSamplesSent >= kSounding; };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const int clickTargets[] = {45, 44, 46, 10, 20, 14, 30, 45, 45, 44};
    const int nudgeTargets[] = {40, 33, 0, 41, 42, 8, 39};
    int turn = 0;
    for (; turn < 900 || (!met() && std::chrono::steady_clock::now() < deadline); ++turn) {
        const int phase = turn % 60;
        holdKey(SDLK_b, phase < 30);                      // notes on and off
        holdKey(SDLK_RIGHT, phase >= 10 && phase < 20);  // B + right: note edits
        holdKey(SDLK_LEFT, phase >= 20 && phase < 30);
        holdKey(SDLK_l, phase >= 30 && phase < 40);      // knob nudges, the delay length among them
        holdKey(SDLK_r, phase >= 40 && phase < 50);
        if (phase == 30) pointAt(nudgeTargets[(turn / 60) % std::size(nudgeTargets)]);
        if (phase == 50) {
            pointAt(clickTargets[(turn / 60) % std::size(clickTargets)]);
            pushTap(SDLK_a);  // programs loaded, saved, defaults, waveforms
        }
        if (phase == 55 && turn % 240 == 55) pushTap(SDLK_x);  // through the random modes
        if (phase == 57 && turn % 180 == 57) pushTap(SDLK_MINUS);  // hold on and off
        ASSERT_TRUE(shell::runMainLoopTurn());
    }
    shutDown();
    EXPECT_GE(callbacksRun, kCallbacks) << "the audio thread ran too seldom to meet the changes in " << turn
                                        << " turns";
    EXPECT_GE(soundingSamplesSent, kSounding) << "no note reached the callback in " << turn << " turns";

    // The device got what the callback sent.
    const std::vector<std::int16_t> audio = audioWritten();
    EXPECT_GE(audio.size(), static_cast<std::size_t>(kCallbacks) * 512u);
    long sounding = 0;
    for (std::int16_t sample : audio) sounding += sample != 0;
    EXPECT_EQ(sounding, soundingSamplesSent) << "the disk file holds other audio than the callback sent";
}

#if SYNTH_DESKTOP
TEST_F(SdlShellTest, AScaledWindowShowsEveryPanelPixelAsASquareInThePanelsColours) {
    shell::windowScale = 3;
    ASSERT_TRUE(startUp());
    ASSERT_EQ(shell::screen->w, 960);
    ASSERT_EQ(shell::screen->h, 720);
    EXPECT_EQ(shell::screen->format->BitsPerPixel, 8);
    ASSERT_TRUE(shell::runMainLoopTurn());

    SynthGUI twin(320, 240);
    std::vector<std::uint8_t> expected(320 * 240);
    twin.draw(expected.data());
    int wrong = 0;
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 960; ++x) wrong += screenPixels()[y * shell::screen->pitch + x] != expected[(y / 3) * 320 + x / 3];
    EXPECT_EQ(wrong, 0);

    // The palette is the screen's, at any brightness.
    PaletteEntry colours[kPaletteSize] = {};
    shell::panel->fillPalette(colours);
    shell::setBrightness(64);
    const SDL_Color* shown = shell::screen->format->palette->colors;
    for (int i = 0; i < 132; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].r, colours[i].r / 2);
        EXPECT_EQ(shown[i].b, colours[i].b / 2);
    }

    // The mouse on a knob's square grabs the knob, and a drag of 30 screen
    // pixels down is one of 10 panel pixels: 10 steps.
    const GUIWidget* cutoff = shell::panel->widgetById(33);
    const int before = cutoff->value();
    const int x = 3 * (cutoff->x() + 8) + 2, y = 3 * (cutoff->y() + 4);
    pushMotion(x, y);
    pushButton(SDL_MOUSEBUTTONDOWN);
    pushMotion(x, y + 30);
    pushButton(SDL_MOUSEBUTTONUP);
    turns(2);
    EXPECT_EQ(cutoff->value(), before - 10);
}

// Where the direction pad leaves the pointer (its 16.16 position, and the
// panel pixel SDL's pointer is over) after holding keys at scale.
struct PadRun {
    std::int32_t cursorX, cursorY;
    int pointerX, pointerY;
};

TEST_F(SdlShellTest, TheDirectionPadMovesThePointerAtScaleThreeAsAtScaleOne) {
    const auto run = [this](int scale) {
        shell::windowScale = scale;
        EXPECT_TRUE(startUp());
        // Right and down, then right alone: the pad's warps, and the motion
        // events they make, each pass.
        holdKey(SDLK_RIGHT, true);
        holdKey(SDLK_DOWN, true);
        turns(40);
        holdKey(SDLK_DOWN, false);
        turns(25);
        holdKey(SDLK_RIGHT, false);
        turns(3);
        PadRun r{shell::notePlayer->cursorX(), shell::notePlayer->cursorY(), 0, 0};
        shell::inputPlatform.pointerPosition(&r.pointerX, &r.pointerY);
        shutDown();
        return r;
    };
    const PadRun one = run(1), three = run(3);
    EXPECT_GT(one.cursorX >> 16, 160 + 60) << "the pad did not move the pointer";
    EXPECT_LT(one.cursorX >> 16, 319) << "the pointer went as far as the edge";
    EXPECT_LT(one.cursorY >> 16, 239);
    EXPECT_NE(one.cursorX & 0xFFFF, 0) << "the pass kept the pad's fraction";
    EXPECT_EQ(three.cursorX, one.cursorX);
    EXPECT_EQ(three.cursorY, one.cursorY);
    EXPECT_EQ(three.pointerX, one.cursorX >> 16);
    EXPECT_EQ(three.pointerY, one.cursorY >> 16);
    EXPECT_EQ(three.pointerX, one.pointerX);
    EXPECT_EQ(three.pointerY, one.pointerY);
}

TEST_F(SdlShellTest, F11AndAltReturnSwitchToAFullScreenOnBlackAndBackWithoutPressingStart) {
    shell::windowScale = 2;
    ASSERT_TRUE(startUp());
    turns(1);
    // As if SDL had reported this desktop (its dummy driver knows none).
    shell::desktopWidth = 1024;
    shell::desktopHeight = 768;
    shell::setBrightness(200);
    SynthGUI twin(320, 240);
    std::vector<std::uint8_t> expected(320 * 240);
    twin.draw(expected.data());

    tap(SDLK_F11);
    ASSERT_TRUE(shell::fullScreen);
    ASSERT_EQ(shell::screen->w, 1024);
    ASSERT_EQ(shell::screen->h, 768);
    EXPECT_NE(shell::screen->flags & SDL_FULLSCREEN, 0u);
    // 960 x 720 at 32, 24: the panel at 3, black around it.
    const SDL_Color* shown = shell::screen->format->palette->colors;
    int wrongPanel = 0, notBlack = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const std::uint8_t pixel = screenPixels()[y * shell::screen->pitch + x];
            if (x >= 32 && x < 992 && y >= 24 && y < 744)
                wrongPanel += pixel != expected[((y - 24) / 3) * 320 + (x - 32) / 3];
            else
                notBlack += shown[pixel].r + shown[pixel].g + shown[pixel].b != 0;
        }
    EXPECT_EQ(wrongPanel, 0);
    EXPECT_EQ(notBlack, 0);
    PaletteEntry colours[kPaletteSize] = {};
    shell::panel->fillPalette(colours);
    EXPECT_EQ(shown[expected[0]].g, std::min(255, colours[expected[0]].g * 200 / 128)) << "the brightness was lost";

    // Alt+Return back to the window: Return goes down and up with no START.
    pushKey(SDLK_LALT, true);
    SDL_Event altReturn = keyEvent(SDLK_RETURN, true, KMOD_LALT);
    ASSERT_EQ(SDL_PushEvent(&altReturn), 0);
    turns(1);
    EXPECT_FALSE(shell::fullScreen);
    EXPECT_EQ(shell::screen->w, 640);
    EXPECT_EQ(shell::screen->h, 480);
    EXPECT_EQ(shell::screen->flags & SDL_FULLSCREEN, 0u);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) wrong += screenPixels()[y * shell::screen->pitch + x] != expected[(y / 2) * 320 + x / 2];
    EXPECT_EQ(wrong, 0) << "the window shows the panel at 2 again";
    holdKey(SDLK_BACKSPACE, true);  // SELECT: with START held it would quit
    turns(2);
    EXPECT_EQ(shell::notePlayer->buttonState()[buttonNumber(ConsoleButton::Start)], 0);
    pushKey(SDLK_RETURN, false);
    pushKey(SDLK_LALT, false);
    holdKey(SDLK_BACKSPACE, false);
    turns(3);
    EXPECT_EQ(shell::notePlayer->buttonState()[buttonNumber(ConsoleButton::Start)], 0);
}
#endif

// On the desktop the window closed (SDL's quit event, which SDL also makes
// of SIGINT and SIGTERM where the program has no handler of its own) and
// SIGHUP, SIGINT and SIGTERM end the loop as START + SELECT does; the
// console ignores SDL's quit event.
TEST_F(SdlShellTest, ClosingTheWindowAndTheQuitSignalsEndTheLoopOnTheDesktopOnly) {
    struct Case {
        const char* name;
        int signal;  // 0: SDL's quit event
    } cases[] = {{"the window closed", 0}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if SYNTH_DESKTOP
        shell::installQuitSignals();
#else
        if (c.signal != 0) continue;  // the console's signals end it as the system ends any program
#endif
        ASSERT_TRUE(startUp());
        turns(2);
        if (c.signal == 0) {
            SDL_Event quit = {};
            quit.type = SDL_QUIT;
            ASSERT_EQ(SDL_PushEvent(&quit), 0);
        } else {
            ASSERT_EQ(raise(c.signal), 0);
        }
#if SYNTH_DESKTOP
        EXPECT_FALSE(shell::runMainLoopTurn());
        EXPECT_EQ(shell::quitSignal, c.signal);
        shell::quitSignal = 0;
#else
        EXPECT_TRUE(shell::runMainLoopTurn()) << "the console quits on START + SELECT only";
#endif
        shutDown();
    }
}

TEST_F(SdlShellTest, TheExitShutsSdlDownAndEndsWithStatusZeroWithoutAMenu) {
    ASSERT_FALSE(std::filesystem::exists("/usr/gp2x/gp2xmenu")) << "this machine has the console's menu";
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        static int reportFd = report[1];
        // The program's start and end; a failed start-up ends the child as it
        // ends the program, before any report.
        if (!shell::startUp()) std::exit(1);
        // Runs at the exit, after shutDown's own calls.
        std::atexit([] {
            const char c = SDL_WasInit(SDL_INIT_EVERYTHING) == 0 ? 'Q' : 'R';
            const ssize_t written = write(reportFd, &c, 1);
            static_cast<void>(written);
        });
        shell::shutDown();
    }
    close(report[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    char c = 0;
    EXPECT_EQ(read(report[0], &c, 1), 1);
    close(report[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(c, 'Q') << "SDL was still running at the exit";
    EXPECT_EQ(shell::panel, nullptr) << "the parent's shell is untouched";
}

}  // namespace
