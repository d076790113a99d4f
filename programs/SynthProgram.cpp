/*
 * Carries a synth's stored state and the note-player values between the engine and a program file.
 * One table of offsets and sizes drives the block copies in both directions, and compile-time
 * checks tie it to the file layout, so plain memcpy is enough. Loading goes from file to checked
 * image to SynthState to synth, and saving takes the same steps backwards. The image is complete
 * before the synth is touched, so a failed read changes neither the synth nor the player's values.
 */
#include "programs/SynthProgram.h"

#include <cstddef>
#include <cstring>
#include <string_view>

#include "programs/ProgramStorage.h"

namespace programs {

namespace {

// Where each counted block of the file lives in the synth's state, in file
// order; the blocks hold exactly their owners' state bytes.
struct StatePart {
    std::size_t offset;
    int size;
};
using engine::SynthState;
// The row number is the block number used with kProgramBlockSize and image.block, so the rows have
// to stay in file order. The second element of a pair starts one element size after the first.
constexpr StatePart kStatePart[kProgramCountedBlocks] = {
    {offsetof(SynthState, synth), sizeof SynthState::synth},
    {offsetof(SynthState, oscillator), sizeof SynthState::oscillator[0]},
    {offsetof(SynthState, oscillator) + sizeof SynthState::oscillator[0], sizeof SynthState::oscillator[1]},
    {offsetof(SynthState, envelope), sizeof SynthState::envelope[0]},
    {offsetof(SynthState, envelope) + sizeof SynthState::envelope[0], sizeof SynthState::envelope[1]},
    {offsetof(SynthState, filter), sizeof SynthState::filter[0]},
    {offsetof(SynthState, filter) + sizeof SynthState::filter[0], sizeof SynthState::filter[1]},
    {offsetof(SynthState, lfo), sizeof SynthState::lfo[0]},
    {offsetof(SynthState, lfo) + sizeof SynthState::lfo[0], sizeof SynthState::lfo[1]},
    {offsetof(SynthState, delay), sizeof SynthState::delay},
};

// Each part must start where the one before it ended, and the last must end at sizeof(SynthState).
// That rules out gaps, overlaps and padding between parts; swapping the two lfo rows fails on the
// offset although their sizes agree.
constexpr bool blocksAreTheOwnersStates() {
    std::size_t covered = 0;
    for (int b = 0; b < kProgramCountedBlocks; ++b) {
        if (kStatePart[b].size != kProgramBlockSize[b] || kStatePart[b].offset != covered) return false;
        covered += static_cast<std::size_t>(kStatePart[b].size);
    }
    return covered == sizeof(SynthState);
}
static_assert(blocksAreTheOwnersStates(), "each block holds exactly its owner's state, all of it");

// The program layout's name of each stored parameter.
constexpr std::string_view layoutName(engine::SynthParam p) {
    // These names are compared with kProgramFields at compile time, so renaming a stored
    // parameter's field in the layout without changing its case here stops the build.
    switch (p) {
    case engine::Lfo2ToCutoff: return "lfo2ToCutoff";
    case engine::Lfo1ToAmplitude: return "lfo1ToAmplitude";
    case engine::Env1ToWidth1: return "env1ToWidth1";
    case engine::Env1ToWidth2: return "env1ToWidth2";
    case engine::OscillatorMix: return "oscillatorMix";
    case engine::Volume: return "volume";
    case engine::Cutoff: return "cutoff";
    case engine::Resonance: return "resonance";
    case engine::Env2ToCutoff: return "env2ToCutoff";
    }
    return "";
}

// The synth's own state is its block of the file field by field: the stored
// parameters in their order as Sample fields, then the switch.
constexpr bool synthBlockIsTheSynthState() {
    const int first = firstProgramFieldOf(ProgramBlock::Synth) + 1;  // past the count
    const int start = programBlockOffset(ProgramBlock::Synth);
    for (int i = 0; i < engine::kStoredSynthParamCount; ++i) {
        const ProgramField& f = kProgramFields[first + i];
        // A Sample field takes four bytes, so parameter i must start 4 * i bytes into the block:
        // the third one, i = 2, at byte 8.
        if (f.type != FieldType::Sample || f.offset - start != 4 * i ||
            f.name != layoutName(engine::kStoredSynthParams[i]))
            return false;
    }
    const ProgramField& s = kProgramFields[first + engine::kStoredSynthParamCount];
    return s.type == FieldType::Int && s.offset - start == engine::Synth::kSecondFilterStateOffset &&
           std::string_view(s.name) == "secondFilter";
}
static_assert(synthBlockIsTheSynthState(), "the file's synth block is the synth's state");

// The block number is not checked here; callers keep it within 0 .. kProgramCountedBlocks - 1.
char* partOf(SynthState& state, int block) { return reinterpret_cast<char*>(&state) + kStatePart[block].offset; }
const char* partOf(const SynthState& state, int block) {
    return reinterpret_cast<const char*>(&state) + kStatePart[block].offset;
}

}  // namespace

engine::SynthState synthStateOf(const ProgramImage& image) {
    // Needs no initial values: the parts cover the whole struct, so the loop writes every byte of
    // it.
    SynthState state;
    for (int b = 0; b < kProgramCountedBlocks; ++b)
        std::memcpy(partOf(state, b), image.block(b), static_cast<std::size_t>(kProgramBlockSize[b]));
    return state;
}

ProgramImage programImageOf(const engine::SynthState& state, const NotePlayerSettings& player) {
    ProgramImage image;
    for (int b = 0; b < kProgramCountedBlocks; ++b)
        std::memcpy(image.block(b), partOf(state, b), static_cast<std::size_t>(kProgramBlockSize[b]));
    // The note-player values are not part of SynthState, so the loop above does not reach them.
    image.setNotePlayer(player);
    return image;
}

void applyProgram(engine::Synth& synth, const ProgramImage& image, NotePlayerSettings* player) {
    synth.setStoredState(synthStateOf(image));
    if (player) *player = image.notePlayer();
}

ProgramImage programImageOf(const engine::Synth& synth, const NotePlayerSettings& player) {
    return programImageOf(synth.storedState(), player);
}

int loadProgram(engine::Synth& synth, const char* path, NotePlayerSettings* player) {
    ProgramImage image;
    // The format has to be this build's own, because applyProgram copies the Sample bytes without
    // converting them.
    if (readProgramFile(path, kSynthSampleFormat, &image) != 0) return 1;
    applyProgram(synth, image, player);
    return 0;
}

int saveProgram(const engine::Synth& synth, const char* path, const NotePlayerSettings& player) {
    const ProgramImage image = programImageOf(synth, player);
    // No reason pointer is passed, so after a failure the caller finds the cause in errno.
    return writeProgramFile(path, image.bytes(), kProgramFileSize);
}

}  // namespace programs
