// The shell's SDL layer on SDL's dummy video driver and disk audio driver:
// start-up, the screen and its palette, the keyboard standing in for the
// console's buttons, drawing only when the panel changed, the real audio
// thread rendering while the main thread plays and turns knobs (run under
// ThreadSanitizer in the thread build), and the exit.
#include <cstdint>
#include <cstdlib>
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
#include "shell/ConsoleButtons.h"
#include "shell/KeyboardButtons.h"
#include "shell/SdlInputPlatform.h"
#include "shell/Shell.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

TEST(KeyboardButtons, EveryKeyOfTheTableStandsForItsButton) {
    struct KeyCase {
        SDLKey key;
        int button;
    };
    const KeyCase cases[] = {
        {SDLK_UP, ButtonUp},          {SDLK_LEFT, ButtonLeft},        {SDLK_DOWN, ButtonDown},
        {SDLK_RIGHT, ButtonRight},    {SDLK_KP8, ButtonUp},           {SDLK_KP4, ButtonLeft},
        {SDLK_KP2, ButtonDown},       {SDLK_KP6, ButtonRight},        {SDLK_KP7, ButtonUpLeft},
        {SDLK_KP9, ButtonUpRight},    {SDLK_KP1, ButtonDownLeft},     {SDLK_KP3, ButtonDownRight},
        {SDLK_RETURN, ButtonStart},   {SDLK_BACKSPACE, ButtonSelect}, {SDLK_l, ButtonL},
        {SDLK_r, ButtonR},            {SDLK_a, ButtonA},              {SDLK_b, ButtonB},
        {SDLK_SPACE, ButtonB},        {SDLK_x, ButtonX},              {SDLK_y, ButtonY},
        {SDLK_PLUS, ButtonVolumeUp},  {SDLK_EQUALS, ButtonVolumeUp},  {SDLK_KP_PLUS, ButtonVolumeUp},
        {SDLK_MINUS, ButtonVolumeDown}, {SDLK_KP_MINUS, ButtonVolumeDown},
        {SDLK_KP5, -1},               {SDLK_c, -1},                   {SDLK_ESCAPE, -1},
        {SDLK_KP_ENTER, -1},
    };
    for (const KeyCase& c : cases) EXPECT_EQ(consoleButtonForKey(c.key), c.button) << SDL_GetKeyName(c.key);
}

SDL_Event keyUp(SDLKey key) {
    SDL_Event e = {};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

TEST(SdlEvents, BecomeThePassEvents) {
    Uint8 keys[SDLK_LAST] = {};
    Uint8 spaceDown[SDLK_LAST] = {};
    spaceDown[SDLK_SPACE] = 1;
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
    SDL_Event bDown = keyUp(SDLK_b);
    bDown.type = SDL_KEYDOWN;

    struct EventCase {
        const char* name;
        SDL_Event event;
        bool keyboard;
        const Uint8* keys;
        InputEvent::Type type;
        int button, x, y;
    };
    const EventCase cases[] = {
        {"motion", motion, true, keys, InputEvent::PointerMotion, 0, 300, 17},
        {"mouse press", press, true, keys, InputEvent::PointerPress, SDL_BUTTON_RIGHT, 0, 0},
        {"joystick release, any joystick", joystickUp, false, keys, InputEvent::ButtonRelease, ButtonX, 0, 0},
        {"joystick press", joystickDown, false, keys, InputEvent::Other, 0, 0, 0},
        {"quit is ignored", quit, true, keys, InputEvent::Other, 0, 0, 0},
        {"key release", keyUp(SDLK_b), true, keys, InputEvent::ButtonRelease, ButtonB, 0, 0},
        {"key release, B still down on Space", keyUp(SDLK_b), true, spaceDown, InputEvent::Other, 0, 0, 0},
        {"key release with a console joystick", keyUp(SDLK_b), false, keys, InputEvent::Other, 0, 0, 0},
        {"unmapped key release", keyUp(SDLK_c), true, keys, InputEvent::Other, 0, 0, 0},
        {"key press", bDown, true, keys, InputEvent::Other, 0, 0, 0},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        const InputEvent e = SdlInputPlatform::translate(c.event, c.keyboard, c.keys);
        EXPECT_EQ(e.type, c.type);
        if (c.type == InputEvent::Other) continue;
        EXPECT_EQ(e.button, c.button);
        EXPECT_EQ(e.x, c.x);
        EXPECT_EQ(e.y, c.y);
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

    void startUp() {
        shell::createPanel();
        shell::initVideoAndInput();
        shell::startAudio(shell::audioCallback);
        shell::loadPanelPalette();
        shell::setBrightness(kNormalBrightness);
        shell::showPointer();
        running_ = true;
    }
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

    Uint8* keys() { return SDL_GetKeyState(nullptr); }
    void pushKeyUp(SDLKey key) {
        SDL_Event e = keyUp(key);
        SDL_PushEvent(&e);
    }
    // A key pressed and let go, seen by one main-loop turn.
    void tap(SDLKey key) {
        pushKeyUp(key);
        ASSERT_TRUE(shell::runMainLoopTurn());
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
};

TEST_F(SdlShellTest, StartUpOpensAPalettisedScreenWithThePanelColours) {
    startUp();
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

TEST_F(SdlShellTest, TheMainLoopDrawsOnlyWhenThePanelChanged) {
    startUp();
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

TEST_F(SdlShellTest, KeysPlayTheConsoleButtons) {
    startUp();
    keys()[SDLK_SPACE] = 1;
    keys()[SDLK_b] = 1;
    ASSERT_TRUE(shell::runMainLoopTurn());
    // The audio thread may have taken the envelope on to Decay or Sustain.
    const auto sounding = [this] { return stage(0) == Attack || stage(0) == Decay || stage(0) == Sustain; };
    EXPECT_TRUE(sounding());
    keys()[SDLK_b] = 0;
    tap(SDLK_b);
    EXPECT_TRUE(sounding()) << "B is still held on Space";
    keys()[SDLK_SPACE] = 0;
    tap(SDLK_SPACE);
    EXPECT_EQ(stage(0), Release);

    keys()[SDLK_RETURN] = 1;
    ASSERT_TRUE(shell::runMainLoopTurn());
    keys()[SDLK_BACKSPACE] = 1;
    EXPECT_FALSE(shell::runMainLoopTurn()) << "START + SELECT quits";
}

TEST_F(SdlShellTest, TheAudioThreadRendersWhileTheMainThreadChangesTheSynth) {
    startUp();
    // Program 1 has a file, so that next and previous load files as well as
    // set defaults.
    shell::panel->selectProgram(1);
    shell::panel->saveCurrentProgram();
    shell::panel->selectProgram(0);

    const int clickTargets[] = {45, 44, 46, 10, 20, 14, 30, 45, 45, 44};
    const int nudgeTargets[] = {40, 33, 0, 41, 42, 8, 39};
    for (int turn = 0; turn < 900; ++turn) {
        const int phase = turn % 60;
        keys()[SDLK_b] = phase < 30 ? 1 : 0;           // notes on and off
        keys()[SDLK_RIGHT] = phase >= 10 && phase < 20;  // B + right: note edits
        keys()[SDLK_LEFT] = phase >= 20 && phase < 30;
        keys()[SDLK_l] = phase >= 30 && phase < 40;      // knob nudges, the delay length among them
        keys()[SDLK_r] = phase >= 40 && phase < 50;
        if (phase == 29) pushKeyUp(SDLK_b);
        if (phase == 30) pointAt(nudgeTargets[(turn / 60) % std::size(nudgeTargets)]);
        if (phase == 50) {
            pointAt(clickTargets[(turn / 60) % std::size(clickTargets)]);
            pushKeyUp(SDLK_a);  // programs loaded, saved, defaults, waveforms
        }
        if (phase == 55 && turn % 240 == 55) pushKeyUp(SDLK_x);  // through the random modes
        if (phase == 57 && turn % 180 == 57) pushKeyUp(SDLK_MINUS);  // hold on and off
        ASSERT_TRUE(shell::runMainLoopTurn());
    }
    shutDown();

    const std::vector<std::int16_t> audio = audioWritten();
    EXPECT_GT(audio.size(), 20u * 512u) << "the audio thread ran too seldom to meet the changes";
    std::size_t sounding = 0;
    for (std::int16_t s : audio) sounding += s != 0;
    EXPECT_GT(sounding, 1000u) << "no note reached the device";
}

TEST_F(SdlShellTest, TheExitShutsSdlDownAndEndsWithStatusZeroWithoutAMenu) {
    ASSERT_FALSE(std::filesystem::exists("/usr/gp2x/gp2xmenu")) << "this machine has the console's menu";
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
        static int reportFd = report[1];
        startUp();
        // Runs at the exit, after exitToMenu's own calls.
        std::atexit([] {
            const char c = SDL_WasInit(SDL_INIT_EVERYTHING) == 0 ? 'Q' : 'R';
            const ssize_t written = write(reportFd, &c, 1);
            static_cast<void>(written);
        });
        shell::stopAudioAndDestroyPanel();
        shell::exitToMenu();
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
