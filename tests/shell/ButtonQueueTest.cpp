// The button changes between two passes, handed to the passes in order: a
// release and a new press are both seen, and no sample joins states the
// buttons never had together. Without SDL; the keyboard's events reach the
// same queue in SdlShellTest.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Envelope.h"
#include "panel/SynthGUI.h"
#include "player/NotePlayer.h"
#include "shell/ButtonQueue.h"
#include "tests/player/FakePlatform.h"
#include "tests/shell/ShellTestSupport.h"

using fixed::Sample;
using panel::SynthGUI;
using player::buttonNumber;
using player::ConsoleButton;
using player::kConsoleButtonCount;
using player::NotePlayer;
using programs::NotePlayerSettings;
using shell::ButtonQueue;
using testsupport::FakePlatform;
using testsupport::TempDir;

namespace {

// What the passes see of B, START and SELECT: one letter each, upper case
// when held ("Bss": B held, START and SELECT up).
std::string seen(const int (&state)[kConsoleButtonCount]) {
    std::string s;
    s += state[buttonNumber(ConsoleButton::B)] ? 'B' : 'b';
    s += state[buttonNumber(ConsoleButton::Start)] ? 'S' : 's';
    s += state[buttonNumber(ConsoleButton::Select)] ? 'E' : 'e';
    return s;
}

TEST(ButtonQueue, EachChangeBetweenTwoPassesLastsAPassOfItsOwn) {
    struct Change {
        ConsoleButton button;
        bool down;
    };
    struct Case {
        const char* name;
        std::vector<Change> before;  // changes before the first pass, as the start state
        std::vector<Change> between;  // all of them before the next pass
        std::vector<std::string> passes;  // what the passes after them see
    } cases[] = {
        {"a press", {}, {{ConsoleButton::B, true}}, {"Bse", "Bse"}},
        {"a tap", {}, {{ConsoleButton::B, true}, {ConsoleButton::B, false}}, {"Bse", "bse", "bse"}},
        {"let go and pressed again",
         {{ConsoleButton::B, true}},
         {{ConsoleButton::B, false}, {ConsoleButton::B, true}},
         {"bse", "Bse", "Bse"}},
        {"pressed, let go, pressed",
         {},
         {{ConsoleButton::B, true}, {ConsoleButton::B, false}, {ConsoleButton::B, true}},
         {"Bse", "bse", "Bse"}},
        {"two pressed together", {}, {{ConsoleButton::Start, true}, {ConsoleButton::Select, true}}, {"bSE"}},
        {"START tapped before SELECT went down: never both",
         {},
         {{ConsoleButton::Start, true}, {ConsoleButton::Start, false}, {ConsoleButton::Select, true}},
         {"bSe", "bsE"}},
        {"repeated presses are one",
         {},
         {{ConsoleButton::B, true}, {ConsoleButton::B, true}, {ConsoleButton::B, true}},
         {"Bse", "Bse"}},
        {"a release of a button up is none", {}, {{ConsoleButton::B, false}, {ConsoleButton::Start, true}}, {"bSe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonQueue queue;
        int state[kConsoleButtonCount];
        for (const Change& ch : c.before)
            ch.down ? queue.press(buttonNumber(ch.button)) : queue.release(buttonNumber(ch.button));
        queue.sample(state);
        for (const Change& ch : c.between)
            ch.down ? queue.press(buttonNumber(ch.button)) : queue.release(buttonNumber(ch.button));
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            queue.sample(state);
            EXPECT_EQ(seen(state), c.passes[i]) << "pass " << i + 1;
        }
        EXPECT_EQ(queue.latest(buttonNumber(ConsoleButton::B)), state[buttonNumber(ConsoleButton::B)] != 0);
    }
}

TEST(ButtonQueue, AFullQueueTakesItsOldestChangesAtOnceAndEndsAtTheLatestState) {
    // X pressed and let go, again and again: change j is a press when j is even.
    ButtonQueue queue;
    const int total = 3 * ButtonQueue::kCapacity + 1;
    for (int j = 0; j < total; ++j)
        j % 2 == 0 ? queue.press(buttonNumber(ConsoleButton::X)) : queue.release(buttonNumber(ConsoleButton::X));
    queue.press(kConsoleButtonCount);  // no such button
    queue.release(-1);
    EXPECT_FALSE(queue.latest(kConsoleButtonCount));

    const int firstKept = total - ButtonQueue::kCapacity;
    int state[kConsoleButtonCount];
    for (int i = 0; i < ButtonQueue::kCapacity; ++i) {
        queue.sample(state);
        EXPECT_EQ(state[buttonNumber(ConsoleButton::X)], (firstKept + i) % 2 == 0 ? 1 : 0) << "pass " << i + 1;
    }
    queue.sample(state);
    EXPECT_EQ(state[buttonNumber(ConsoleButton::X)], 1) << "the last change stays";
    EXPECT_TRUE(queue.latest(buttonNumber(ConsoleButton::X)));
}

// The fake machine with its buttons taken through a queue, as the keyboard's are.
class QueuedButtons : public FakePlatform {
public:
    ButtonQueue queue;
    void sampleButtons(int (&state)[kConsoleButtonCount]) override { queue.sample(state); }
};

TEST(ButtonQueue, BLetGoAndPressedAgainBetweenTwoPassesStartsItsNoteAgain) {
    TempDir dir;
    NotePlayerSettings settings;
    SynthGUI panel(320, 240, &settings, dir.path().c_str());
    QueuedButtons platform;
    NotePlayer player(&panel, panel.instrument(), settings, platform);
    player.setStartValues();
    player.startTimers(platform.clock);
    Sample audio[64];
    const auto stage = [&panel] { return panel.synth()->envelope(0)->stage(); };

    platform.queue.press(buttonNumber(ConsoleButton::B));
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(player.pass(), 0);
        panel.synth()->render(audio, 64);
    }
    ASSERT_EQ(stage(), engine::Sustain);

    platform.queue.release(buttonNumber(ConsoleButton::B));
    platform.events.push_back(FakePlatform::release(ConsoleButton::B));
    platform.queue.press(buttonNumber(ConsoleButton::B));
    ASSERT_EQ(player.pass(), 0);
    EXPECT_EQ(player.buttonState()[buttonNumber(ConsoleButton::B)], 0);
    EXPECT_EQ(stage(), engine::Release);
    ASSERT_EQ(player.pass(), 0);
    EXPECT_EQ(player.buttonState()[buttonNumber(ConsoleButton::B)], 1);
    EXPECT_EQ(stage(), engine::Attack) << "the note started again";
}

}  // namespace
