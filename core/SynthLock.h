// The lock that keeps calls into a Synth from overlapping render on the
// audio thread: a pair of functions the shell hands over, and the guard that
// holds it for a scope. The instrument core keeps one.
#pragma once

namespace core {

// Called before and after a call into the Synth. SDL's SDL_LockAudio and
// SDL_UnlockAudio have this type as they are.
using SynthLockFunction = void (*)();

class SynthLock {
public:
    // No lock: the guards do nothing, as where no audio thread runs.
    SynthLock() = default;
    // Both set, or none: one without the other would leave the lock held or
    // release it unheld, so it is taken as none.
    SynthLock(SynthLockFunction lock, SynthLockFunction unlock)
        : lock_(lock != nullptr && unlock != nullptr ? lock : nullptr),
          unlock_(lock != nullptr && unlock != nullptr ? unlock : nullptr) {}

    // Holds the lock from construction to destruction, and releases it with
    // the unlock that matches the lock it took, even if the pair is
    // replaced meanwhile.
    class Guard {
    public:
        explicit Guard(const SynthLock& lock) : unlock_(lock.unlock_) {
            if (lock.lock_) lock.lock_();
        }
        ~Guard() {
            if (unlock_) unlock_();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        SynthLockFunction unlock_;
    };

private:
    SynthLockFunction lock_ = nullptr;
    SynthLockFunction unlock_ = nullptr;
};

}  // namespace core
