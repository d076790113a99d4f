// Reading a Standard MIDI File the user named, for the renderers: a regular
// file of at most midi::MidiFile::kMaxFileSize bytes, parsed whole.
#pragma once

#include <string>

#include "midi/MidiFile.h"

namespace render {

// Reads and parses the file at path into *file. False with the message the
// renderer prints when it cannot be read ("cannot read 'PATH': why") or is
// damaged ("PATH: offset N: what is wrong").
bool readMidiFile(const std::string& path, midi::MidiFile* file, std::string* message);

}  // namespace render
