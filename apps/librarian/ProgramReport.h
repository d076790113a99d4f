// What the librarian prints about a program file: the full account of
// `show`, the one-line summary of `list` and the problem lines of `check`.
#pragma once

#include <string>

#include "apps/librarian/ProgramReading.h"

namespace librarian {

// Every field by name with its value and knob position, the number type
// and how it was told, the layout, and the problems.
std::string showReport(const std::string& name, const ProgramReading& reading);

// "offset N: FIELD: class: what is wrong", or "class: what is wrong" for the
// file as a whole; problemLine puts "NAME: " before it.
std::string problemText(const FileProblem& problem);
std::string problemLine(const std::string& name, const FileProblem& problem);

// Number type, waveforms, filter and delay in a few words; a damaged file
// gets its first problem instead.
std::string summaryLine(const ProgramReading& reading);

// How the number type was told, in a sentence.
std::string numberTypeText(const ProgramReading& reading);

}  // namespace librarian
