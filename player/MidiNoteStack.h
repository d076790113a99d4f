// The MIDI keys that hold the synth's one note, in the order they went down:
// the newest sounds (last-note priority), and releasing it returns to the
// newest one still held. A key struck again while it is held counts its
// note-ons, and is let go with its last note-off (sequencers overlap the
// notes of a repeated key). A key let go while the sustain pedal is down
// stays in the stack, marked as released, until the pedal comes up. Fixed
// storage, one place per key, so nothing allocates.
#pragma once

#include <array>
#include <cstdint>

namespace player {

class MidiNoteStack {
public:
    static constexpr int kKeys = 128;

    // The key on top (newest), moving it there if it was in the stack, with
    // one more note-on counted.
    void press(int key);
    // One note-on of the key ended: true when that was its last, so that the
    // key is up now (it stays in the stack for the caller to take out or
    // mark); false while other note-ons hold it, or when it is not there.
    bool release(int key);
    // Note-ons of the key not yet ended; 0 when it is not in the stack.
    int downs(int key) const;
    // Takes the key out; false when it was not in the stack.
    bool remove(int key);
    // Marks the key as let go while the pedal keeps it; false when not in the stack.
    bool markReleased(int key);
    // Takes out every key marked released.
    void dropReleased();
    void clear() { count_ = 0; }

    bool empty() const { return count_ == 0; }
    int size() const { return count_; }
    // The newest key, or -1 when the stack is empty.
    int top() const { return count_ > 0 ? keys_[static_cast<std::size_t>(count_ - 1)] : -1; }
    // The i-th key from the oldest, 0 .. size() - 1.
    int at(int i) const { return keys_[static_cast<std::size_t>(i)]; }
    bool released(int key) const { return released_[static_cast<std::size_t>(key)]; }
    bool contains(int key) const;

private:
    int find(int key) const;

    std::array<std::uint8_t, kKeys> keys_{};  // oldest first; the first count_ are used
    std::array<bool, kKeys> released_{};      // by key
    std::array<std::uint16_t, kKeys> downs_{};  // by key: note-ons not yet ended
    int count_ = 0;
};

}  // namespace player
