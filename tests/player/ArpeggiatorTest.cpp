// The arpeggiator on its own: each mode's sequence of offsets from a given
// step, and the random modes against a scripted generator, by the mode
// numbers a program file stores.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "player/Arpeggiator.h"
#include "player/RandomSource.h"

namespace {

using player::Arpeggiator;
using Offsets = Arpeggiator::Offsets;

// Hands out the scripted numbers in order; a draw beyond them fails the test.
class ScriptedRandom : public player::RandomSource {
public:
    explicit ScriptedRandom(std::vector<int> numbers) : numbers_(numbers.begin(), numbers.end()) {}
    int random() override {
        // ADD_FAILURE records the failure but does not leave the function, and front() on an empty
        // deque is undefined, so a plain 0 is returned and the step under test can finish.
        if (numbers_.empty()) {
            ADD_FAILURE() << "the arpeggiator drew more numbers than scripted";
            return 0;
        }
        const int r = numbers_.front();
        numbers_.pop_front();
        return r;
    }
    // random() catches a draw too many; this count lets a test catch a draw too few.
    std::size_t left() const { return numbers_.size(); }

private:
    std::deque<int> numbers_;
};

// u = r / (RAND_MAX + 1): these give u = 0, 0.25, 0.5 and just below 1.
constexpr int kZero = 0;
// The division drops its remainder and the 1 makes up for it: with RAND_MAX at 2147483647 this is
// 536870912, exactly a quarter of 2147483648.
constexpr int kQuarter = RAND_MAX / 4 + 1;
constexpr int kHalf = RAND_MAX / 2 + 1;
constexpr int kTop = RAND_MAX;

struct SequenceCase {
    const char* name;
    // Kept as a raw number and converted by arpModeOf in the loop, so a case can also hold values
    // that name no mode, such as 9 and -1.
    std::int32_t mode;  // as stored
    int range;
    Offsets from;
    std::vector<Offsets> steps;  // the offsets after each step
};

TEST(ArpeggiatorTest, OctaveModesWalkTheRangeAndStartOver) {
    // A walk has range + 1 positions, as 0 counts: range 3 goes 0, 1, 2, 3, 0. Starting off the
    // common path shows who decides the wrap: going up with range 2, {2, -2} becomes {0, 0}
    // because voice 0 is at the end, while apart takes {2, 0} to {0, -1}, wrapping voice 0 alone.
    const SequenceCase cases[] = {
        {"up, range 1", 1, 1, {0, 0}, {{1, 1}, {0, 0}, {1, 1}}},
        {"up, range 3", 1, 3, {0, 0}, {{1, 1}, {2, 2}, {3, 3}, {0, 0}, {1, 1}}},
        {"up: voice 0 decides when both start over", 1, 2, {1, -3}, {{2, -2}, {0, 0}, {1, 1}}},
        {"down, range 2", 2, 2, {0, 0}, {{-1, -1}, {-2, -2}, {0, 0}, {-1, -1}}},
        {"down, range 5", 2, 5, {0, 0}, {{-1, -1}, {-2, -2}, {-3, -3}, {-4, -4}, {-5, -5}, {0, 0}}},
        {"down: voice 0 decides", 2, 1, {0, 4}, {{-1, 3}, {0, 0}}},
        {"apart, range 2", 3, 2, {0, 0}, {{1, -1}, {2, -2}, {0, 0}, {1, -1}}},
        {"apart: each voice starts over on its own", 3, 2, {2, 0}, {{0, -1}, {1, -2}, {2, 0}, {0, -1}}},
        {"off steps nothing", 0, 3, {1, -1}, {{1, -1}, {1, -1}}},
        {"a number no mode has steps nothing", 9, 3, {2, 0}, {{2, 0}}},
        {"nor does a negative one", -1, 3, {0, 1}, {{0, 1}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Arpeggiator arpeggiator(player::arpModeOf(c.mode), c.range);
        // An empty script makes any draw a failure, so these modes must step without the
        // generator.
        ScriptedRandom none({});
        Offsets offset = c.from;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Arpeggiator::Step step = arpeggiator.next(offset, none);
            EXPECT_EQ(step.offset, c.steps[i]) << "step " << i + 1;
            EXPECT_FALSE(step.notes) << "step " << i + 1;
            EXPECT_FALSE(step.stepMs) << "step " << i + 1;
            // The arpeggiator is const and is handed its position on each call, so the result has
            // to be fed back to walk on.
            offset = step.offset;
        }
    }
}

struct RandomCase {
    const char* name;
    std::int32_t mode;
    int range;
    std::vector<int> numbers;  // all of them drawn by one step, in this order
    Offsets offset;
    std::optional<Offsets> notes;
    // An empty optional means the step sets no time, which differs from a time of 0: 999 modulo
    // 999 expects a 0 that is present.
    std::optional<std::int32_t> stepMs;
};

TEST(ArpeggiatorTest, RandomModesDrawInAFixedOrder) {
    // The offsets fit u * 2 * range rounded down, minus range: u 0.25 with range 2 gives 1 - 2 =
    // -1. The notes fit u * 12 rounded down: 0.5 gives 6, and just below 1 gives 11.
    const RandomCase cases[] = {
        {"together: u 0 is minus the range", 4, 3, {kZero}, {-3, -3}, {}, {}},
        {"together: u 0.25", 4, 2, {kQuarter}, {-1, -1}, {}, {}},
        {"together: u 0.5 is no offset", 4, 3, {kHalf}, {0, 0}, {}, {}},
        {"together: u below 1 is one under the range", 4, 5, {kTop}, {4, 4}, {}, {}},
        {"each: voice 0 first", 5, 3, {kZero, kTop}, {-3, 2}, {}, {}},
        {"each, range 1", 5, 1, {kTop, kHalf}, {0, 0}, {}, {}},
        {"random pace: the step time modulo 999", 6, 2, {kHalf, kZero, 1000}, {0, -2}, {}, 1},
        {"random pace: 998 is the longest", 6, 1, {kZero, kTop, 998}, {-1, 0}, {}, 998},
        {"random pace: 999 is none", 6, 1, {kZero, kZero, 999}, {-1, -1}, {}, 0},
        {"random notes: the notes first, then the offsets", 7, 2, {kHalf, kTop, kQuarter, kTop}, {-1, 1},
         Offsets{6, 11}, {}},
        {"random notes: u 0 is note 0", 7, 4, {kZero, kQuarter, kHalf, kZero}, {0, -4}, Offsets{0, 3}, {}},
    };
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedRandom random(c.numbers);
        // The offsets the step starts from do not matter to a random mode.
        const Arpeggiator::Step step = Arpeggiator(player::arpModeOf(c.mode), c.range).next({3, -2}, random);
        EXPECT_EQ(random.left(), 0u) << "numbers left undrawn";
        EXPECT_EQ(step.offset, c.offset);
        EXPECT_EQ(step.notes, c.notes);
        EXPECT_EQ(step.stepMs, c.stepMs);
    }
}

TEST(ArpeggiatorTest, RandomOffsetsStayWithinTheRange) {
    // The whole span of the generator, in coarse steps and at both ends.
    for (int range = 1; range <= 5; ++range) {
        SCOPED_TRACE(range);
        // Both start at the opposite end, so the first sample already pulls them to real offsets.
        int lowest = range, highest = -range;
        // The counter is wider than int because the last increment passes RAND_MAX, which may be
        // the largest int.
        for (long long r = 0; r <= RAND_MAX; r += RAND_MAX / 1000 + 1) {
            // The mirrored value brings in RAND_MAX itself, at r = 0; the coarse steps alone could
            // miss it.
            for (const int n : {static_cast<int>(r), static_cast<int>(RAND_MAX - r)}) {
                ScriptedRandom random({n});
                const Offsets o = Arpeggiator(player::ArpMode::RandomTogether, range).next({0, 0}, random).offset;
                lowest = o[0] < lowest ? o[0] : lowest;
                highest = o[0] > highest ? o[0] : highest;
            }
        }
        // Equality proves the bounds are reached as well as kept; range 5 spans -5 to 4.
        EXPECT_EQ(lowest, -range);
        EXPECT_EQ(highest, range - 1);
    }
}

}  // namespace
