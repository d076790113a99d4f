// The number type and its helpers as the instrument core names them (the
// conversions between knob positions and engine values are the core's own
// arithmetic in either type).
#pragma once

#include "fixed/Q20.h"
#include "fixed/Sample.h"

namespace core {

using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Q20;
using fixed::ratioInFloat;
using fixed::Sample;

}  // namespace core
