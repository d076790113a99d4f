// Loading a program file into a synth and saving a synth's program to one,
// as the panel and the renderer do it: the file part through
// programs/ProgramStorage.h, the synth part through applyProgram and
// programImage. Header only, for tests that link an engine flavour and
// program-storage: #include "tests/support/SynthProgramFiles.h".
#pragma once

#include "engine/Synth.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramImage.h"
#include "programs/ProgramStorage.h"

namespace testsupport {

// 0, or 1 when the file cannot be read or is damaged, and then neither the
// synth nor *player has changed.
inline int loadProgramInto(engine::Synth& synth, const char* path, NotePlayerSettings* player) {
    ProgramImage image;
    if (readProgramFile(path, engine::kSynthSampleFormat, &image) != 0) return 1;
    synth.applyProgram(image, player);
    return 0;
}

// 0, or 1 when the file cannot be written, and then the old file is as it was.
inline int saveProgramOf(const engine::Synth& synth, const char* path, const NotePlayerSettings& player) {
    const ProgramImage image = synth.programImage(player);
    return writeProgramFile(path, image.bytes(), kProgramFileSize);
}

}  // namespace testsupport
