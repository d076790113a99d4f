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

namespace {

TEST(KeyboardButtons, EveryKeyOfTheTableStandsForItsButtonAndNoOther) {
    bool hasKey[kConsoleButtonCount] = {};
    for (const KeyButton& k : keyButtonTable()) {
        SCOPED_TRACE(SDL_GetKeyName(k.key));
        ASSERT_GE(k.button, 0);
        ASSERT_LT(k.button, kConsoleButtonCount);
        hasKey[k.button] = true;
        // A key listed twice would stand for its first button only.
        EXPECT_EQ(consoleButtonForKey(k.key), k.button);
        Uint8 keys[SDLK_LAST] = {};
        keys[k.key] = 1;
        for (int b = 0; b < kConsoleButtonCount; ++b)
            EXPECT_EQ(consoleButtonHeldOnKeyboard(keys, b), b == k.button) << "button " << b;
    }
    // The stick's click does nothing in the program, so no key plays it.
    for (int b = 0; b < kConsoleButtonCount; ++b) EXPECT_EQ(hasKey[b], b != ButtonStickClick) << "button " << b;
    for (SDLKey key : {SDLK_KP5, SDLK_c, SDLK_ESCAPE, SDLK_KP_ENTER})
        EXPECT_EQ(consoleButtonForKey(key), -1) << SDL_GetKeyName(key);
}

SDL_Event keyEvent(SDLKey key, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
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
    joystickUp.jbutton.button = ButtonX;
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
        {"motion", motion, true, InputEvent::PointerMotion, 0, 300, 17},
        {"mouse press", press, true, InputEvent::PointerPress, SDL_BUTTON_RIGHT, 0, 0},
        {"joystick release, any joystick", joystickUp, false, InputEvent::ButtonRelease, ButtonX, 0, 0},
        {"joystick press", joystickDown, false, InputEvent::Other, 0, 0, 0},
        {"quit is ignored", quit, true, InputEvent::Other, 0, 0, 0},
        {"key press", keyEvent(SDLK_b, true), true, InputEvent::Other, 0, 0, 0},
        {"key release with a console joystick", keyEvent(SDLK_b, false), false, InputEvent::Other, 0, 0, 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardButtons keyboard;
        keyboard.keyDown(SDLK_b);
        const InputEvent e = SdlInputPlatform::translate(c.event, c.keyboard ? &keyboard : nullptr);
        EXPECT_EQ(e.type, c.type);
        if (c.type == InputEvent::Other) continue;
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
        {"b", {{SDLK_b, true, -1}, {SDLK_b, false, ButtonB}}},
        {"b, then Space too",
         {{SDLK_b, true, -1}, {SDLK_SPACE, true, -1}, {SDLK_b, false, -1}, {SDLK_SPACE, false, ButtonB}}},
        {"let go and pressed again",
         {{SDLK_x, true, -1}, {SDLK_x, false, ButtonX}, {SDLK_x, true, -1}, {SDLK_x, false, ButtonX}}},
        {"a release never pressed", {{SDLK_y, false, -1}}},
        {"an unmapped key", {{SDLK_c, true, -1}, {SDLK_c, false, -1}}},
        {"a repeated press", {{SDLK_a, true, -1}, {SDLK_a, true, -1}, {SDLK_a, false, ButtonA}, {SDLK_a, false, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyboardButtons keyboard;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const InputEvent e = SdlInputPlatform::translate(keyEvent(c.steps[i].key, c.steps[i].down), &keyboard);
            EXPECT_EQ(e.type == InputEvent::ButtonRelease ? e.button : -1, c.steps[i].released) << "step " << i;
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
    }

    // The program's own start-up; whatever it made, also when a step failed,
    // is taken down at the end of the test.
    bool startUp(shell::AudioCallback callback = shell::audioCallback) {
        running_ = true;
        return shell::startUp(callback);
    }
    // What the program's shutDown does before the menu takes the process,
    // and what that would end: the note player and SDL.
    void shutDown() {
        shell::stopAudioAndDestroyPanel();
        delete shell::notePlayer;
        shell::notePlayer = nullptr;
        SDL_Quit();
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
    } cases[] = {
        {"no such video driver", "SDL_VIDEODRIVER", "no-such-driver", "Couldn't initialize SDL\n", false},
        {"audio file cannot be written", "SDL_DISKAUDIOFILE", "/nonexistent/audio.raw", "Couldn't start audio: ", true},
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
    ASSERT_EQ(shell::notePlayer->buttonState()[ButtonB], 1);
    ASSERT_TRUE(sounding());

    // Both before the next turn reads the queue.
    pushKey(SDLK_b, false);
    pushKey(SDLK_b, true);
    turns(2);  // one reads them, the next plays
    EXPECT_EQ(shell::notePlayer->buttonState()[ButtonB], 0);
    EXPECT_FALSE(sounding()) << "B's release released the note";
    turns(1);
    EXPECT_EQ(shell::notePlayer->buttonState()[ButtonB], 1);
    EXPECT_TRUE(sounding()) << "and its new press started it again";

    // Releases act for every press: X tapped twice steps the mode twice.
    pushTap(SDLK_x);
    pushTap(SDLK_x);
    turns(1);
    EXPECT_EQ(shell::notePlayerSettings.arpMode, 2);
    turns(1);
    EXPECT_EQ(shell::notePlayer->buttonState()[ButtonX], 1) << "a tap is held for a turn";
    turns(1);
    EXPECT_EQ(shell::notePlayer->buttonState()[ButtonX], 0);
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
        // Runs at the exit, after exitToMenu's own calls.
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
