// What one input pass reads from and does to the machine around it: the
// millisecond clock, the button states, the 1 ms sleep, the event queue, the
// pointer and the random numbers of the arpeggiator. The SDL layer supplies
// the real ones; tests supply a fake clock and fake buttons.
#pragma once

#include <cstdint>

#include "player/ConsoleButtons.h"
#include "player/RandomSource.h"

namespace player {

struct InputEvent {
    enum class Type : int {
        PointerMotion,   // the pointer is at x, y
        PointerPress,    // mouse button `button` (1 the left one) went down
        PointerRelease,  // mouse button `button` went up
        ButtonRelease,   // console button `button` (a ConsoleButton) was released
        Other,           // anything else; the pass ignores it
    };
    Type type = Type::Other;
    int x = 0, y = 0;  // PointerMotion: screen pixels, 0 .. 65535 as SDL reports them
    int button = 0;
};

// random(), from RandomSource, feeds the arpeggiator.
class InputPlatform : public player::RandomSource {
public:
    virtual ~InputPlatform() = default;

    // Milliseconds since start-up; wraps after 49 days, which the pass's
    // unsigned differences survive.
    virtual std::uint32_t ticks() = 0;
    // The state of every console button for this pass, 0 or 1: the current
    // one, or (from a queue of changes, as the keyboard's) the next.
    virtual void sampleButtons(int (&state)[kConsoleButtonCount]) = 0;
    // The pass's only pacing: one millisecond of sleep.
    virtual void sleepOneMillisecond() = 0;
    // The next queued event into *event, or false when the queue is empty.
    virtual bool nextEvent(InputEvent* event) = 0;
    // Where the pointer is now, in screen pixels.
    virtual void pointerPosition(int* x, int* y) = 0;
    // Puts the pointer at x, y (the platform keeps it on the screen) and
    // queues the motion event that a user's move would have made.
    virtual void warpPointer(int x, int y) = 0;
};

}  // namespace player
