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
using programs::NotePlayerSettings;
using shell::ButtonQueue;

namespace {

// What the passes see of B, START and SELECT: one letter each, upper case
// when held ("Bss": B held, START and SELECT up).
std::string seen(const int (&state)[kConsoleButtonCount]) {
    std::string s;
    s += state[ButtonB] ? 'B' : 'b';
    s += state[ButtonStart] ? 'S' : 's';
    s += state[ButtonSelect] ? 'E' : 'e';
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
        {"a press", {}, {{ButtonB, true}}, {"Bse", "Bse"}},
        {"a tap", {}, {{ButtonB, true}, {ButtonB, false}}, {"Bse", "bse", "bse"}},
        {"let go and pressed again", {{ButtonB, true}}, {{ButtonB, false}, {ButtonB, true}}, {"bse", "Bse", "Bse"}},
        {"pressed, let go, pressed", {}, {{ButtonB, true}, {ButtonB, false}, {ButtonB, true}}, {"Bse", "bse", "Bse"}},
        {"two pressed together", {}, {{ButtonStart, true}, {ButtonSelect, true}}, {"bSE"}},
        {"START tapped before SELECT went down: never both",
         {},
         {{ButtonStart, true}, {ButtonStart, false}, {ButtonSelect, true}},
         {"bSe", "bsE"}},
        {"repeated presses are one", {}, {{ButtonB, true}, {ButtonB, true}, {ButtonB, true}}, {"Bse", "Bse"}},
        {"a release of a button up is none", {}, {{ButtonB, false}, {ButtonStart, true}}, {"bSe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonQueue queue;
        int state[kConsoleButtonCount];
        for (const Change& ch : c.before) ch.down ? queue.press(ch.button) : queue.release(ch.button);
        queue.sample(state);
        for (const Change& ch : c.between) ch.down ? queue.press(ch.button) : queue.release(ch.button);
        for (std::size_t i = 0; i < c.passes.size(); ++i) {
            queue.sample(state);
            EXPECT_EQ(seen(state), c.passes[i]) << "pass " << i + 1;
        }
        EXPECT_EQ(queue.latest(ButtonB), state[ButtonB] != 0);
    }
}

TEST(ButtonQueue, AFullQueueTakesItsOldestChangesAtOnceAndEndsAtTheLatestState) {
    // X pressed and let go, again and again: change j is a press when j is even.
    ButtonQueue queue;
    const int total = 3 * ButtonQueue::kCapacity + 1;
    for (int j = 0; j < total; ++j) j % 2 == 0 ? queue.press(ButtonX) : queue.release(ButtonX);
    queue.press(kConsoleButtonCount);  // no such button
    queue.release(-1);
    EXPECT_FALSE(queue.latest(kConsoleButtonCount));

    const int firstKept = total - ButtonQueue::kCapacity;
    int state[kConsoleButtonCount];
    for (int i = 0; i < ButtonQueue::kCapacity; ++i) {
        queue.sample(state);
        EXPECT_EQ(state[ButtonX], (firstKept + i) % 2 == 0 ? 1 : 0) << "pass " << i + 1;
    }
    queue.sample(state);
    EXPECT_EQ(state[ButtonX], 1) << "the last change stays";
    EXPECT_TRUE(queue.latest(ButtonX));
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

    platform.queue.press(ButtonB);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(player.pass(), 0);
        panel.synth()->render(audio, 64);
    }
    ASSERT_EQ(stage(), engine::Sustain);

    platform.queue.release(ButtonB);
    platform.events.push_back(FakePlatform::release(ButtonB));
    platform.queue.press(ButtonB);
    ASSERT_EQ(player.pass(), 0);
    EXPECT_EQ(player.buttonState()[ButtonB], 0);
    EXPECT_EQ(stage(), engine::Release);
    ASSERT_EQ(player.pass(), 0);
    EXPECT_EQ(player.buttonState()[ButtonB], 1);
    EXPECT_EQ(stage(), engine::Attack) << "the note started again";
}

}  // namespace
