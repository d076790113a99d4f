// The plugin's ports in one place: their indices, symbols and ranges, read
// by the plugin when it connects and reads them and by the generator that
// writes the bundle's Turtle, so the two cannot disagree. The instrument's
// parameters come from params::kParameters in its order; the note player's
// values a host may automate follow them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "params/ParameterTable.h"
#include "programs/NotePlayerSettings.h"

namespace lv2 {

inline constexpr std::string_view kPluginUri = "http://example.org/synth";
inline constexpr std::string_view kUiUri = "http://example.org/synth#ui";  // the panel on X11
// The properties the plugin saves with the host's session.
inline constexpr std::string_view kProgramStateUri = "http://example.org/synth#program";
inline constexpr std::string_view kSlotStateUri = "http://example.org/synth#slot";
// The programs SAVE stored, by slot: for each of the sixteen a byte (1 one is
// stored) and the float program file's bytes (zeros when none is).
inline constexpr std::string_view kSavedStateUri = "http://example.org/synth#saved";

// The messages between the panel and the plugin, atom objects of these
// types. To the plugin, on its MIDI input: load slot kSlotStateUri (an
// atom:Int) as a program change does; store the current sound as the
// current slot's program (SAVE); tell what is loaded. From the plugin, on
// its notify output: the slot now current and its program (kProgramStateUri,
// an atom:Chunk), after every program that lands and when asked.
inline constexpr std::string_view kSelectProgramUri = "http://example.org/synth#selectProgram";
inline constexpr std::string_view kSaveProgramUri = "http://example.org/synth#saveProgram";
inline constexpr std::string_view kDescribeUri = "http://example.org/synth#describe";
inline constexpr std::string_view kProgramLoadedUri = "http://example.org/synth#programLoaded";

inline constexpr std::uint32_t kMidiInPort = 0;     // atom sequence: MIDI and the host's time position
inline constexpr std::uint32_t kAudioOutPort = 1;   // mono
inline constexpr std::uint32_t kFirstParamPort = 2; // params::kParameters[i] is port kFirstParamPort + i

// The note player's values that the host sees as ports, after the parameters.
enum class PlayerPort : int { ArpMode, ArpStepMs, ArpRange, Hold };
inline constexpr int kPlayerPortCount = 4;
inline constexpr std::uint32_t kFirstPlayerPort = kFirstParamPort + params::kParamCount;
// How many frames the output lags the input (0 at 44,100 Hz, where nothing is resampled).
inline constexpr std::uint32_t kLatencyPort = kFirstPlayerPort + kPlayerPortCount;
// Atom sequence to the panel: what was loaded, and state:StateChanged after SAVE.
inline constexpr std::uint32_t kNotifyPort = kLatencyPort + 1;
inline constexpr std::uint32_t kPortCount = kNotifyPort + 1;

constexpr std::uint32_t paramPort(params::ParamId id) {
    return kFirstParamPort + static_cast<std::uint32_t>(params::paramIndex(id));
}
constexpr std::uint32_t playerPort(PlayerPort p) { return kFirstPlayerPort + static_cast<std::uint32_t>(p); }

struct PlayerPortInfo {
    PlayerPort port;
    std::string_view symbol;
    std::string_view name;
    int lowest, highest, initial;
};

inline constexpr std::array<PlayerPortInfo, kPlayerPortCount> kPlayerPorts{{
    {PlayerPort::ArpMode, "arpMode", "Arpeggiator mode", programs::kArpModeFirst, programs::kArpModeLast,
     programs::NotePlayerSettings{}.arpMode},
    {PlayerPort::ArpStepMs, "arpStepMs", "Arpeggiator step time", programs::kArpStepMsFirst,
     programs::kArpStepMsLast, programs::NotePlayerSettings{}.arpStepMs},
    {PlayerPort::ArpRange, "arpRange", "Arpeggiator range", programs::kArpRangeFirst, programs::kArpRangeLast,
     programs::NotePlayerSettings{}.arpRange},
    {PlayerPort::Hold, "hold", "Hold", 0, 1, 0},
}};

// The names of a choice's settings, or of the arpeggiator's modes, in the
// order of their numbers.
inline constexpr std::array<std::string_view, 3> kWaveformNames{"Saw", "Triangle", "Pulse"};
inline constexpr std::array<std::string_view, 3> kOctaveNames{"Down", "None", "Up"};
inline constexpr std::array<std::string_view, 2> kSlopeNames{"12 dB", "24 dB"};
inline constexpr std::array<std::string_view, 8> kArpModeNames{
    "Off", "Up", "Down", "Apart", "Random together", "Random each", "Random each, random pace", "Random notes"};

// A port value as the position it stands for: rounded to the nearest whole
// number (a host may send any float) and kept inside lowest .. highest; NaN
// is taken as lowest.
constexpr int portPosition(float value, int lowest, int highest) {
    if (!(value >= static_cast<float>(lowest))) return lowest;
    if (value >= static_cast<float>(highest)) return highest;
    const float shifted = value - static_cast<float>(lowest) + 0.5f;
    return lowest + static_cast<int>(shifted);
}

}  // namespace lv2
