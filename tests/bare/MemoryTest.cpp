/*
 * Runs the bare copy, fill and move functions beside memcpy, memset and memmove on twin buffers.
 * Whole buffers are compared, so a byte written outside the requested range fails just like a
 * wrong one inside. The fill starts from what the copy left, and the second move from what the
 * first left, so one mismatch can bring on others in the same pass.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bare/Memory.h"

namespace {

// Every alignment of both ends against every length up to a few words, and
// a long one: the word loops, the byte heads and tails, and their seams.
TEST(Memory, CopiesFillsAndMovesAsTheCLibrary) {
    // The furthest byte touched is 3 + 3 + 150 = 156, which leaves at least 44 untouched bytes to
    // reveal an overrun.
    constexpr int kSpace = 200;
    for (int to = 0; to < 4; ++to)
        for (int from = 0; from < 4; ++from)
            for (int size : {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 150}) {
                std::vector<unsigned char> source(kSpace), mine(kSpace, 0xEE), theirs(kSpace, 0xEE);
                for (int i = 0; i < kSpace; ++i) source[i] = static_cast<unsigned char>(i * 37 + 11);
                bare::copyBytes(mine.data() + to, source.data() + from, static_cast<std::size_t>(size));
                std::memcpy(theirs.data() + to, source.data() + from, static_cast<std::size_t>(size));
                EXPECT_EQ(mine, theirs) << "copy to +" << to << " from +" << from << ", " << size << " bytes";

                // The fill value is wider than a byte on purpose: only its low byte may be stored,
                // 0xA5 for 0x1A5.
                bare::fillBytes(mine.data() + to, 0x1A5 + from, static_cast<std::size_t>(size));
                std::memset(theirs.data() + to, 0x1A5 + from, static_cast<std::size_t>(size));
                EXPECT_EQ(mine, theirs) << "fill at +" << to << ", " << size << " bytes";

                // Overlapping both ways within one buffer.
                mine = source;
                theirs = source;
                bare::moveBytes(mine.data() + to + from, mine.data() + to, static_cast<std::size_t>(size));
                std::memmove(theirs.data() + to + from, theirs.data() + to, static_cast<std::size_t>(size));
                EXPECT_EQ(mine, theirs) << "move up by " << from << ", " << size << " bytes";
                bare::moveBytes(mine.data() + to, mine.data() + to + from, static_cast<std::size_t>(size));
                std::memmove(theirs.data() + to, theirs.data() + to + from, static_cast<std::size_t>(size));
                EXPECT_EQ(mine, theirs) << "move down by " << from << ", " << size << " bytes";
            }
}

TEST(Memory, ComparesAsUnsignedBytes) {
    const unsigned char a[] = {1, 2, 0x80, 4};
    const unsigned char b[] = {1, 2, 0x7F, 4};
    // As signed bytes 0x80 would be -128, below 0x7F, and the order would turn round.
    EXPECT_GT(bare::compareBytes(a, b, 4), 0);
    EXPECT_LT(bare::compareBytes(b, a, 4), 0);
    EXPECT_EQ(bare::compareBytes(a, b, 2), 0);
    EXPECT_EQ(bare::compareBytes(a, b, 0), 0);
}

}  // namespace
