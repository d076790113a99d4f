#include "engine/Delay.h"

#include "engine/StateBytes.h"

Delay::Delay(int capacity)
    // One cell at least, so that a zero-length line still has a cell to use.
    : buffer_(new Sample[capacity > 0 ? capacity : 1]), capacity_(capacity > 0 ? capacity : 0) {
    position_ = 0;
    length_ = 0;
    clear();
    reset();
}

void Delay::reset() {
    setLength(capacity_ / 2);
    wet_ = kZero;
    feedback_ = kHalf;
    clear();
}

void Delay::clear() {
    const int cells = capacity_ > 0 ? capacity_ : 1;
    for (int i = 0; i < cells; ++i) buffer_[i] = kZero;
}

void Delay::setLength(int n) {
    if (n > capacity_) return;
    position_ = 0;
    length_ = n;
    clear();
}

void Delay::setWet(Sample w) { wet_ = w < kMinusOne ? kMinusOne : (w > kOne ? kOne : w); }

void Delay::process(const Sample* in, Sample* out, int count) {
    Sample* line = buffer_.get();
    const auto wet = loopFactor(wet_);
    const auto feedback = loopFactor(feedback_);
    int position = position_;
    int i = 0;
    while (i < count) {
        // Run up to the wrap point without testing it per sample. An index at
        // or past the length (a length of 0 or 1, or one shortened by a
        // program load) takes one sample and then wraps.
        int run = position < length_ ? length_ - position : 1;
        if (run > count - i) run = count - i;
        Sample* cell = line + position;
        const Sample* source = in + i;
        Sample* target = out + i;
        #pragma GCC unroll 4  // the loop's own counting then costs a quarter per sample
        for (int j = 0; j < run; ++j) {
            const Sample d = cell[j];
            const Sample x = source[j];
            Sample s = x + d;
            s = s < kMinusOne ? kMinusOne : s;
            s = kOne < s ? kOne : s;
            cell[j] = feedback * s;
            target[j] = x + wet * d;
        }
        i += run;
        position += run;
        if (position >= length_) position = 0;
    }
    position_ = position;
}

std::unique_ptr<char[]> Delay::state(int* size) const {
    std::unique_ptr<char[]> data(new char[kStateSize]);
    putInt(data.get() + 0, length_);
    putSample(data.get() + 4, wet_);
    putSample(data.get() + 8, feedback_);
    *size = kStateSize;
    return data;
}

void Delay::setState(const char* data) {
    // The line is neither cleared nor restarted. A length beyond the line
    // (never written by the program, only found in a damaged file) is
    // ignored as setLength ignores it, so the index stays inside the buffer.
    const int length = getInt(data + 0);
    if (length <= capacity_) length_ = length;
    wet_ = getSample(data + 4);
    feedback_ = getSample(data + 8);
}
