// The panel takes a program image and applies one while the audio thread
// waits for it, so neither may allocate: an allocation can take a lock or
// reach the system, and the audio would miss its deadline. The global
// operator new of this binary counts, which is why it is a binary of its own.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/StateBytes.h"
#include "engine/Synth.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramImage.h"
#include "programs/SynthProgram.h"
#include "tests/support/AllocationCounter.h"

using fixed::kFixedPoint;
using fixed::Sample;
using programs::applyProgram;
using programs::NotePlayerSettings;
using programs::ProgramBlock;
using programs::ProgramImage;
using programs::programImageOf;

namespace {

// A synth away from its defaults, with sound in the delay line.
void playSomething(engine::Synth& synth) {
    synth.setParam(engine::Cutoff, Sample(0.25f));
    synth.setSecondFilter(1);
    synth.oscillator(1)->setWaveform(engine::Triangle);
    synth.delay()->setLength(3000);
    synth.noteOn(40);
    std::vector<Sample> buffer(4096);
    synth.render(buffer.data(), static_cast<int>(buffer.size()));
}

struct Counted {
    long allocations;
    long frees;
};

template <class Work>
Counted countedDuring(Work work) {
    testsupport::allocationsCounted = 0;
    testsupport::freesCounted = 0;
    testsupport::allocationCounting = true;
    work();
    testsupport::allocationCounting = false;
    return {testsupport::allocationsCounted, testsupport::freesCounted};
}

TEST(ProgramImageUnderTheLock, TakingAnImageAllocatesNothing) {
    engine::Synth synth(64, 44100);
    playSomething(synth);
    const NotePlayerSettings player = {3, 250, 2, {1, 5}, {4, 9}};
    ProgramImage image;
    const Counted c = countedDuring([&] { image = programImageOf(synth, player); });
    EXPECT_EQ(c.allocations, 0);
    EXPECT_EQ(c.frees, 0);
    EXPECT_EQ(image.notePlayer(), player);  // the image was taken
}

TEST(ProgramImageUnderTheLock, ApplyingAnImageAllocatesNothing) {
    // The second image holds a value the float synth may not store, so that
    // applying it takes the synth's own values as well.
    engine::Synth source(64, 44100);
    playSomething(source);
    const ProgramImage plain = programImageOf(source, NotePlayerSettings{});
    ProgramImage unstorable = plain;
    // (Every Q20 value is storable: the fixed synth takes both alike.)
    const float nan = std::numeric_limits<float>::quiet_NaN();
    engine::putSample(unstorable.block(ProgramBlock::Synth), kFixedPoint ? Sample(1.0f) : Sample(nan));
    const ProgramImage* const images[] = {&plain, &unstorable};
    for (const ProgramImage* image : images) {
        engine::Synth synth(64, 44100);
        playSomething(synth);
        NotePlayerSettings player;
        const Counted c = countedDuring([&] { applyProgram(synth, *image, &player); });
        EXPECT_EQ(c.allocations, 0);
        EXPECT_EQ(c.frees, 0);
    }
}

}  // namespace
