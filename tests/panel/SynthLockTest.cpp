// The lock around calls into the synth: a guard takes and releases the pair
// it was given once each, a half pair counts as none, and a guard releases
// with the unlock that matches the lock it took.
#include <string>

#include <gtest/gtest.h>

#include "core/SynthLock.h"

using core::SynthLock;
using core::SynthLockFunction;

namespace {

// What the hooks were called for, in order: L and U for the first pair,
// l and u for the second.
std::string calls;
void lockA() { calls += 'L'; }
void unlockA() { calls += 'U'; }
void lockB() { calls += 'l'; }
void unlockB() { calls += 'u'; }

TEST(SynthLock, AGuardHoldsAWholePairAndNothingElse) {
    struct Case {
        const char* name;
        SynthLockFunction lock, unlock;
        const char* expected;
    } cases[] = {
        {"both", lockA, unlockA, "LU"},
        {"lock only", lockA, nullptr, ""},
        {"unlock only", nullptr, unlockA, ""},
        {"none", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        const SynthLock lock(c.lock, c.unlock);
        { SynthLock::Guard guard(lock); }
        EXPECT_EQ(calls, c.expected) << c.name;
    }
    calls.clear();
    { SynthLock::Guard guard{SynthLock()}; }
    EXPECT_EQ(calls, "") << "the default is no lock";
}

TEST(SynthLock, AGuardReleasesWhatItTookEvenWhenThePairIsReplaced) {
    struct Case {
        const char* name;
        SynthLock replacement;
        const char* expected;
    } cases[] = {
        {"another pair", SynthLock(lockB, unlockB), "LU"},
        {"none", SynthLock(), "LU"},
    };
    for (const Case& c : cases) {
        calls.clear();
        SynthLock lock(lockA, unlockA);
        {
            SynthLock::Guard guard(lock);
            lock = c.replacement;
        }
        EXPECT_EQ(calls, c.expected) << c.name;
    }
    calls.clear();
    SynthLock lock;
    {
        SynthLock::Guard guard(lock);
        lock = SynthLock(lockB, unlockB);
    }
    EXPECT_EQ(calls, "") << "a guard that took nothing releases nothing";
}

}  // namespace
