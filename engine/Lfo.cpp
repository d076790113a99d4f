#include "engine/Lfo.h"

#include "engine/StateBytes.h"
#include "engine/StoredValue.h"
#include "engine/tables/Tables.h"
#include "fixed/UnitReflection.h"

namespace engine {

using fixed::reflectedAtBottom;
using fixed::reflectedAtTop;

Lfo::Lfo(int controlPeriod) : controlPeriod_(controlPeriod) { reset(); }

void Lfo::reset() {
    value_ = kZero;
    rising_ = 1;
    setRate(kHalf);
}

void Lfo::setRate(Sample k) {
    rate_ = k;
    // The table runs from fast to slow, so it is read at the negated control.
    speed_ = Sample(lfoRateTable[tableIndex(negatedInFloat(k), kRateSteps)]);
}

void Lfo::step() {
    if (rising_) value_ = value_ + speed_ * controlPeriod_;
    else value_ = value_ - speed_ * controlPeriod_;
    // Reflect at the bounds (a step is far smaller than the range, so once).
    if (value_ > kOne) {
        value_ = reflectedAtTop(value_);
        rising_ = !rising_;
    } else if (value_ < kMinusOne) {
        value_ = reflectedAtBottom(value_);
        rising_ = !rising_;
    }
}

void Lfo::writeState(char* out) const {
    putSample(out, rate_);
}

void Lfo::readState(const char* in) { setRate(storedValue(getSample(in), rate_)); }

}  // namespace engine
