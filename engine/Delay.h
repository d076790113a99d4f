// A feedback echo at the end of the chain: one circular line with a single
// read-and-write index, so the delay is exactly `length` samples. What enters
// the line is the clamped sum of input and echo, times the feedback.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Sample.h"

namespace engine {

class Delay {
public:
    static constexpr int kStateSize = 12;

    explicit Delay(int capacity);

    void reset();
    void clear();  // silence the whole line

    // Accepted when n <= capacity: restarts the line empty. Otherwise ignored.
    void setLength(int n);
    void setWet(Sample w);
    void setFeedback(Sample f) { feedback_ = f; }

    int capacity() const { return capacity_; }
    int length() const { return length_; }
    int position() const { return position_; }
    Sample wet() const { return wet_; }
    Sample feedback() const { return feedback_; }
    const Sample* line() const { return buffer_.get(); }

    void process(const Sample* in, Sample* out, int count);

    // length (int32), wet, feedback: 12 bytes, little-endian.
    // readState lets no value in that is not a number (the float program's
    // NaN: the old value stays) or beyond the Q20 range (cut to its end).
    void writeState(char* out) const;  // kStateSize bytes
    void readState(const char* in);

private:
    friend struct EngineTestAccess;  // lets the tests set running state directly

    template <class Shift>
    void processWith(const Sample* in, Sample* out, int count, Shift& shift);

    std::unique_ptr<Sample[]> buffer_;  // the line, allocated once
    int capacity_;                      // samples in buffer_
    int position_;                      // the read-and-write index
    int length_;                        // delay in samples; the line wraps here
    Sample wet_;                        // gain of the echo in the output, [-1, 1]
    Sample feedback_;                   // gain of what goes back into the line
    // Q20 only: the part of the last write's shift to 10 fraction bits that
    // is carried into the next write. Unused in the float build.
    std::int32_t lineRemainder_ = 0;
};

}  // namespace engine
