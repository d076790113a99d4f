// The same sound for the other program: every Sample field converted with
// the fixed-point conversions, every integer field copied as it is.
#pragma once

#include <vector>

#include "programs/ProgramImage.h"

namespace librarian {

using programs::ProgramImage;
using programs::SampleFormat;

// The program of image, written by the from program, as the to program
// writes it. *saturated gets the fields (kProgramFields indexes) whose value
// lies at or beyond the Q20 limits and was cut to them.
ProgramImage convertedProgram(const ProgramImage& image, SampleFormat from, SampleFormat to,
                              std::vector<int>* saturated);

}  // namespace librarian
