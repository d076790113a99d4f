// The lock-free queue between a port's thread and the main thread: order,
// a full ring dropping and counting, wrap-around, and two threads passing
// many messages (run under ThreadSanitizer by tools/run-tests.sh; the
// tests wait for what they need, never for a time).
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "midi/MidiQueue.h"
#include "tests/midi/MidiTestPrinting.h"

namespace {

using midi::MessageKind;
using midi::MidiMessage;
using midi::MidiQueue;

// Message number n, distinct for n below 2^18.
MidiMessage numbered(std::uint32_t n) {
    return MidiMessage{MessageKind::ControlChange, static_cast<std::uint8_t>((n >> 14) & 0x0F),
                       static_cast<std::uint8_t>((n >> 7) & 0x7F), static_cast<std::uint8_t>(n & 0x7F)};
}
std::uint32_t numberOf(const MidiMessage& m) {
    return (std::uint32_t{m.channel} << 14) | (std::uint32_t{m.data1} << 7) | m.data2;
}

TEST(MidiQueue, CapacityIsRoundedUpToAPowerOfTwo) {
    for (auto [asked, given] : {std::pair<std::size_t, std::size_t>{0, 2}, {1, 2}, {2, 2}, {5, 8}, {64, 64}, {65, 128}}) {
        EXPECT_EQ(MidiQueue(asked).capacity(), given) << "asked for " << asked;
    }
}

TEST(MidiQueue, FullQueueDropsAndCountsAndKeepsWhatItHolds) {
    MidiQueue queue(4);
    for (std::uint32_t n = 0; n < 4; ++n) EXPECT_TRUE(queue.push(numbered(n)));
    EXPECT_FALSE(queue.push(numbered(4)));
    EXPECT_FALSE(queue.push(numbered(5)));
    EXPECT_EQ(queue.drops(), 2u);
    MidiMessage m;
    for (std::uint32_t n = 0; n < 4; ++n) {
        ASSERT_TRUE(queue.pop(m));
        EXPECT_EQ(numberOf(m), n);
    }
    EXPECT_FALSE(queue.pop(m));
    EXPECT_TRUE(queue.push(numbered(6)));  // room again after the pops
    EXPECT_EQ(queue.drops(), 2u);
}

TEST(MidiQueue, KeepsOrderAcrossManyWrapArounds) {
    // Pushes of 1 .. 3 messages between pops of 1 .. 2, so the ends meet
    // at every slot of the ring in turn; each message's arrival time comes
    // out with it.
    MidiQueue queue(4);
    std::uint32_t pushed = 0, popped = 0;
    MidiMessage m;
    std::int64_t arrival = -1;
    const auto timeOf = [](std::uint32_t n) { return std::int64_t{1} << 40 | n; };
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < 1 + round % 3; ++i) {
            if (queue.push(numbered(pushed), timeOf(pushed))) ++pushed;
        }
        for (int i = 0; i < 1 + round % 2 && queue.pop(m, &arrival); ++i) {
            ASSERT_EQ(numberOf(m), popped);
            ASSERT_EQ(arrival, timeOf(popped));
            ++popped;
        }
    }
    while (queue.pop(m, &arrival)) {
        ASSERT_EQ(numberOf(m), popped);
        ASSERT_EQ(arrival, timeOf(popped));
        ++popped;
    }
    EXPECT_EQ(popped, pushed);
    EXPECT_GT(queue.drops(), 0u);
}

TEST(MidiQueueThreads, ConsumerSeesEveryMessageInOrder) {
    // The producer retries a full ring (each failure counts a drop), so
    // every message arrives; the consumer pops until it has them all.
    constexpr std::uint32_t kCount = 200000;
    MidiQueue queue(64);
    std::uint32_t failures = 0;
    std::thread producer([&] {
        for (std::uint32_t n = 0; n < kCount; ++n) {
            while (!queue.push(numbered(n))) {
                ++failures;
                std::this_thread::yield();
            }
        }
    });
    std::vector<std::uint32_t> received;
    received.reserve(kCount);
    MidiMessage m;
    while (received.size() < kCount) {
        if (queue.pop(m)) {
            received.push_back(numberOf(m));
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    for (std::uint32_t n = 0; n < kCount; ++n) ASSERT_EQ(received[n], n) << "message " << n;
    EXPECT_FALSE(queue.pop(m));
    EXPECT_EQ(queue.drops(), failures);
}

TEST(MidiQueueThreads, DroppedMessagesAreCountedAndTheRestArriveInOrder) {
    // The producer never waits, as a port's callback must not: what does
    // not fit is dropped. Received plus dropped is everything sent, and
    // what is received is in the order sent.
    constexpr std::uint32_t kCount = 100000;
    MidiQueue queue(8);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::uint32_t n = 0; n < kCount; ++n) queue.push(numbered(n));
        done.store(true, std::memory_order_release);
    });
    std::vector<std::uint32_t> received;
    MidiMessage m;
    for (;;) {
        // Read done before popping: once it is set, a pop that finds the
        // ring empty means the producer will push nothing more.
        const bool finished = done.load(std::memory_order_acquire);
        if (queue.pop(m)) {
            received.push_back(numberOf(m));
        } else if (finished) {
            break;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(received.size() + queue.drops(), kCount);
    for (std::size_t i = 1; i < received.size(); ++i) ASSERT_LT(received[i - 1], received[i]) << "at " << i;
}

}  // namespace
