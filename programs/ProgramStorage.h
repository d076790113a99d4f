// Program files on disk: a slot or a file the user named, read and checked
// into a ProgramImage, or an image written in place of a file. Only files
// here; the synth applies an image and produces one, and a caller that shares
// the synth with the audio thread keeps the file work outside its lock.
#pragma once

#include "programs/ProgramImage.h"
#include "programs/ProgramLayout.h"

namespace programs {

// Reads the program file at path (platform/RegularFileReading.h: a FIFO or a
// device is refused without waiting on it) and checks it in the given Sample
// format. Returns 0 with the image as it loads, or 1 when the file cannot be
// read or is damaged, and then *image is as it was.
int readProgramFile(const char* path, SampleFormat format, ProgramImage* image);

// Replaces the file at path with size bytes, never destroying what was there
// before: the bytes go to a new file in the same directory, are flushed to
// the medium and then renamed over path. A link is written through to its
// file; a terminal, pipe or device is written directly; a write-protected
// file is refused. Returns 0, or 1 on any failure, which leaves the old file
// as it was and no new file behind; the reason (an errno value) is then in
// *reason when it is given, and in errno.
int writeProgramFile(const char* path, const char* data, int size, int* reason = nullptr);

}  // namespace programs
