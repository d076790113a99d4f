// The note player's values that a program carries besides the sound: the
// arpeggiator's mode, step time and range, and each voice's octave and note.
// The shell owns one and hands it to the panel, which loads and saves it with
// the synth's program as the last block of the file (programs/ProgramLayout.h);
// nothing here reaches into the shell.
#pragma once

#include <cstdint>

namespace programs {

struct NotePlayerSettings {
    std::int32_t arpMode = 0;              // 0 off, 1..7 the arpeggiator modes
    std::int32_t arpStepMs = 200;          // milliseconds per arpeggiator step
    std::int32_t arpRange = 4;             // arpeggiator range in octaves
    std::int32_t voiceOctave[2] = {2, 2};  // octave of voice 0 and voice 1
    std::int32_t voiceNote[2] = {0, 0};    // note within the octave, per voice

    friend bool operator==(const NotePlayerSettings&, const NotePlayerSettings&) = default;
};

// The ranges the note player cycles through. Its own edits stay inside them;
// only a program file can hold a value outside.
inline constexpr std::int32_t kArpModeFirst = 0, kArpModeLast = 7;
inline constexpr std::int32_t kArpRangeFirst = 1, kArpRangeLast = 5;
inline constexpr std::int32_t kArpStepMsFirst = 0, kArpStepMsLast = 999;  // three LCD digits
inline constexpr std::int32_t kVoiceOctaveFirst = 0, kVoiceOctaveLast = 7;
inline constexpr std::int32_t kVoiceNoteFirst = 0, kVoiceNoteLast = 11;

inline constexpr std::int32_t clampedTo(std::int32_t v, std::int32_t first, std::int32_t last) {
    return v < first ? first : (v > last ? last : v);
}

// The values with each one moved to the nearest end of its range. Loaded
// values go through this, so that the LCD can show each of them and every
// note number 12 x octave + note stays inside 0..95.
inline constexpr NotePlayerSettings safeNotePlayerSettings(const NotePlayerSettings& s) {
    NotePlayerSettings safe;
    safe.arpMode = clampedTo(s.arpMode, kArpModeFirst, kArpModeLast);
    safe.arpStepMs = clampedTo(s.arpStepMs, kArpStepMsFirst, kArpStepMsLast);
    safe.arpRange = clampedTo(s.arpRange, kArpRangeFirst, kArpRangeLast);
    for (int i = 0; i < 2; ++i) {
        safe.voiceOctave[i] = clampedTo(s.voiceOctave[i], kVoiceOctaveFirst, kVoiceOctaveLast);
        safe.voiceNote[i] = clampedTo(s.voiceNote[i], kVoiceNoteFirst, kVoiceNoteLast);
    }
    return safe;
}

}  // namespace programs
