// What the note player plays: the instrument's two voices. The player works
// out which notes sound; whoever implements this (the instrument core) makes
// them sound, serialised with the audio as one step.
#pragma once

#include <array>

namespace player {

class Voices {
public:
    static constexpr int kCount = 2;
    using Notes = std::array<int, kCount>;

    virtual ~Voices() = default;

    // Starts voice v on notes[v] when its gate is closed (released, or never
    // started) or when notes[v] differs from started[v], which then records
    // it; a held note otherwise runs on through attack, decay and sustain.
    virtual void startVoices(const Notes& notes, Notes& started) = 0;
    // Both voices to their release.
    virtual void releaseVoices() = 0;
    // Both voices to their release, but not before they have sounded: for a
    // note from outside (MIDI) whose end may come before the audio has
    // rendered its start.
    virtual void releaseStruckVoices() = 0;
};

}  // namespace player
