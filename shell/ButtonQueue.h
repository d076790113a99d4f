// Button presses and releases in the order they came, handed to the input
// pass one state at a time. A pass samples the buttons once, so a button let
// go and pressed again between two passes would otherwise look held
// throughout (and B would not start its note again), and one pressed and let
// go would never look held. From the queue every change of a button lasts at
// least one pass, and every sample is a state the buttons really had
// together: a button tapped before another went down is never seen held with
// it.
#pragma once

#include "player/ConsoleButtons.h"

namespace shell {

using player::kConsoleButtonCount;

class ButtonQueue {
public:
    // Changes kept for the passes to come; beyond that the oldest is taken
    // at once, without a pass of its own.
    static constexpr int kCapacity = 64;

    // Button went down or up. A change to the state the button is already
    // queued to reach is none and is ignored; so is a button outside 0 .. 18.
    void press(int button) { change(button, true); }
    void release(int button) { change(button, false); }

    // The state the queued changes bring the button to.
    bool latest(int button) const;

    // The state for the next pass, 0 or 1 each: the queued changes in their
    // order, up to the first that would change a button this call has
    // already changed.
    void sample(int (&state)[kConsoleButtonCount]);

private:
    struct Change {
        int button;
        bool down;
    };
    void change(int button, bool down);

    Change changes_[kCapacity] = {};
    int first_ = 0;  // the oldest queued change
    int count_ = 0;
    bool sampled_[kConsoleButtonCount] = {};  // as the last sample gave it
    bool latest_[kConsoleButtonCount] = {};   // with every queued change
};

}  // namespace shell
