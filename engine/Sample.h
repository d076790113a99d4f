// The engine's number type and the helpers that go with it, as the engine
// names them: fixed/ defines them once for both flavours, and every engine
// header includes this one, so that the engine's code says Sample, kOne or
// tableIndex as its own words.
#pragma once

#include "fixed/Q20.h"
#include "fixed/Sample.h"

namespace engine {

using fixed::halved;
using fixed::kFixedPoint;
using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kTwo;
using fixed::kZero;
using fixed::loopFactor;
using fixed::negatedInFloat;
using fixed::oneMinusTimesInFloat;
using fixed::Q20;
using fixed::Q20Factor;
using fixed::ratioInFloat;
using fixed::Sample;
using fixed::sampleBits;
using fixed::sampleFromBits;
using fixed::tableIndex;

}  // namespace engine
