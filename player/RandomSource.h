// Where the arpeggiator's random numbers come from: the standard generator
// in the program (seeded at start-up), a scripted list in the tests.
#pragma once

namespace player {

class RandomSource {
public:
    virtual ~RandomSource() = default;

    // The next number, 0 .. RAND_MAX, as rand() gives it.
    virtual int random() = 0;
};

}  // namespace player
