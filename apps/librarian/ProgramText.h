// The text form of a program: one field a line, "NAME = VALUE", under the
// names of the layout, so that sounds can be kept in version control, read
// and compared. The values are exact: a float program's Sample fields as
// floats with 9 significant digits (which read back to the same bits), a
// fixed program's as their Q20 raw integers, each with its meaning after a
// '#'. The counts are not written: they are the block sizes.
#pragma once

#include <string>

#include "programs/ProgramImage.h"

namespace librarian {

using programs::ProgramImage;
using programs::SampleFormat;

// The text of a whole program read as format.
std::string programText(const ProgramImage& image, SampleFormat format);

struct TextError {
    int line = 0;  // 1-based; 0 for the text as a whole (a field missing)
    std::string message;
};

// Reads a program text into *image (counts the block sizes) and its number
// type into *format. False, with the first fault, unless the text has its
// type line and every field exactly once, each with a value of its kind.
bool parseProgramText(const std::string& text, ProgramImage* image, SampleFormat* format, TextError* error);

}  // namespace librarian
