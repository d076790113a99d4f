// The packing of the blocks' state: the program file's little-endian words
// (programs/ProgramLayout.h), and Sample values as the bits of the number
// type this engine is built with.
#pragma once

#include <cstdint>

#include "fixed/Sample.h"
#include "programs/ProgramLayout.h"

namespace engine {

inline void putSample(char* p, Sample v) { putU32(p, sampleBits(v)); }
inline Sample getSample(const char* p) { return sampleFromBits(getU32(p)); }

}  // namespace engine
