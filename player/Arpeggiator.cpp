#include "player/Arpeggiator.h"

#include <cstdlib>

namespace player {

namespace {

constexpr int kNotesPerOctave = 12;
// Mode 6 draws its step time below this, so that it fits the LCD's three digits.
constexpr int kRandomStepMsSpan = 999;

}  // namespace

Arpeggiator::Step Arpeggiator::next(const Offsets& offset, RandomSource& random) const {
    Step step;
    step.offset = offset;
    Offsets& o = step.offset;
    switch (mode_) {
    case ArpMode::Up:
        ++o[0];
        ++o[1];
        // Voice 0 leads: its offset decides when both start over.
        if (o[0] > range_) o[0] = o[1] = 0;
        break;
    case ArpMode::Down:
        --o[0];
        --o[1];
        if (o[0] < -range_) o[0] = o[1] = 0;
        break;
    case ArpMode::Apart:
        if (++o[0] > range_) o[0] = 0;
        if (--o[1] < -range_) o[1] = 0;
        break;
    case ArpMode::RandomTogether: o[0] = o[1] = randomOffset(random); break;
    case ArpMode::RandomEach:
        o[0] = randomOffset(random);
        o[1] = randomOffset(random);
        break;
    case ArpMode::RandomEachRandomPace:
        o[0] = randomOffset(random);
        o[1] = randomOffset(random);
        step.stepMs = random.random() % kRandomStepMsSpan;
        break;
    case ArpMode::RandomNotes: {
        Offsets notes;
        notes[0] = static_cast<int>(kNotesPerOctave * unit(random));
        notes[1] = static_cast<int>(kNotesPerOctave * unit(random));
        step.notes = notes;
        o[0] = randomOffset(random);
        o[1] = randomOffset(random);
        break;
    }
    case ArpMode::Off: break;
    }
    return step;
}

double Arpeggiator::unit(RandomSource& random) {
    // rand() / 2^31 where RAND_MAX is 2^31 - 1, as in the console's C
    // library; [0, 1) for any RAND_MAX.
    return static_cast<double>(random.random()) / (static_cast<double>(RAND_MAX) + 1.0);
}

int Arpeggiator::randomOffset(RandomSource& random) const {
    return static_cast<int>(2.0 * range_ * unit(random)) - range_;
}

}  // namespace player
