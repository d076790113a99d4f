// The packing of the blocks' state: little-endian words (engine/StateWords.h),
// and Sample values as the bits of the number type this engine is built with.
#pragma once

#include <cstdint>

#include "engine/Sample.h"
#include "engine/StateWords.h"

namespace engine {

inline void putSample(char* p, Sample v) { putU32(p, sampleBits(v)); }
inline Sample getSample(const char* p) { return sampleFromBits(getU32(p)); }

}  // namespace engine
