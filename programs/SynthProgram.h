// A synth's program: its stored state (engine/SynthState.h) and the note
// player's values, in and out of the file layout of programs/ProgramLayout.h.
// The engine knows nothing of files; this is where its state becomes the
// ten counted blocks and back, in the Sample format of this build.
#pragma once

#include "engine/Synth.h"
#include "engine/SynthState.h"
#include "fixed/Sample.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramImage.h"
#include "programs/ProgramLayout.h"

namespace programs {

using fixed::kFixedPoint;

// How this engine's Sample values are stored in a program file: what a caller
// reads a file as before handing the image to applyProgram.
inline constexpr SampleFormat kSynthSampleFormat = kFixedPoint ? SampleFormat::Q20 : SampleFormat::Float;

// The blocks of an image as the synth's state, and back. Neither checks
// anything: a parsed file already is checked, and the synth holds whatever
// it takes to its own bounds.
engine::SynthState synthStateOf(const ProgramImage& image);
ProgramImage programImageOf(const engine::SynthState& state, const NotePlayerSettings& player);

// The image applied to the synth (engine::Synth::setStoredState) and its
// note-player values given to *player when it is not null; and the synth's
// program as an image. Neither allocates, so a caller may do either while
// the audio waits; reading and writing the file stay outside.
void applyProgram(engine::Synth& synth, const ProgramImage& image, NotePlayerSettings* player);
ProgramImage programImageOf(const engine::Synth& synth, const NotePlayerSettings& player);

// A program file read, checked and applied to the synth, or the synth's
// program written in place of the file at path (programs/ProgramStorage.h).
// 0 on success; 1 when the file cannot be read or is damaged (the synth and
// *player then stay as they were) or cannot be written.
int loadProgram(engine::Synth& synth, const char* path, NotePlayerSettings* player);
int saveProgram(const engine::Synth& synth, const char* path, const NotePlayerSettings& player);

}  // namespace programs
