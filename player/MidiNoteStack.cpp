/*
 * Lists the held keys from oldest to newest in keys_, with a released mark and a note-on count
 * stored per key number. The list alone decides membership, so downs reports 0 for a count left
 * behind by clear or dropReleased. release only counts down; taking the key out is left to remove,
 * or to markReleased and a later dropReleased.
 */
#include "player/MidiNoteStack.h"

namespace player {

namespace {
bool isKey(int key) { return key >= 0 && key < MidiNoteStack::kKeys; }
}  // namespace

int MidiNoteStack::find(int key) const {
    for (int i = 0; i < count_; ++i)
        if (keys_[static_cast<std::size_t>(i)] == key) return i;
    return -1;
}

bool MidiNoteStack::contains(int key) const { return isKey(key) && find(key) >= 0; }

void MidiNoteStack::press(int key) {
    if (!isKey(key)) return;
    const auto k = static_cast<std::size_t>(key);
    // A key the pedal keeps after its note-offs is down once more.
    const int before = released_[k] ? 0 : downs(key);
    // Comes after the count is read, because it zeroes it. Removing before appending keeps each
    // key listed once, so count_ cannot pass kKeys.
    remove(key);
    keys_[static_cast<std::size_t>(count_++)] = static_cast<std::uint8_t>(key);
    released_[k] = false;
    // Stays at 0xFFFF, where one more would wrap to 0.
    downs_[k] = static_cast<std::uint16_t>(before < 0xFFFF ? before + 1 : before);
}

int MidiNoteStack::downs(int key) const { return contains(key) ? downs_[static_cast<std::size_t>(key)] : 0; }

bool MidiNoteStack::release(int key) {
    if (!contains(key)) return false;
    const auto k = static_cast<std::size_t>(key);
    if (downs_[k] > 1) {
        --downs_[k];
        return false;
    }
    downs_[k] = 0;
    return true;
}

bool MidiNoteStack::remove(int key) {
    if (!isKey(key)) return false;
    const int i = find(key);
    if (i < 0) return false;
    // Closes the gap in order: 60, 64, 67 without 64 becomes 60, 67.
    for (int j = i; j + 1 < count_; ++j) keys_[static_cast<std::size_t>(j)] = keys_[static_cast<std::size_t>(j + 1)];
    --count_;
    released_[static_cast<std::size_t>(key)] = false;
    downs_[static_cast<std::size_t>(key)] = 0;
    return true;
}

bool MidiNoteStack::markReleased(int key) {
    if (!contains(key)) return false;
    released_[static_cast<std::size_t>(key)] = true;
    return true;
}

void MidiNoteStack::dropReleased() {
    int kept = 0;
    for (int i = 0; i < count_; ++i) {
        const std::uint8_t key = keys_[static_cast<std::size_t>(i)];
        if (released_[key]) {
            released_[key] = false;
        } else {
            // kept never passes i, so no unread key is overwritten.
            keys_[static_cast<std::size_t>(kept++)] = key;
        }
    }
    count_ = kept;
}

}  // namespace player
