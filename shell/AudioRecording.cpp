/*
 * Copies the callback's samples into a fixed buffer while recording is on.
 */
#include "shell/AudioRecording.h"

#include <cstring>

namespace shell {

void AudioRecording::start() {
    size_ = 0;
    recording_ = true;
}

void AudioRecording::append(const std::uint8_t* stream, int length) {
    if (!recording_ || length <= 0) return;
    int count = length / 2;
    // Once the buffer is full this gives 0 and nothing is copied.
    if (count > kCapacity - size_) count = kCapacity - size_;
    std::memcpy(samples_ + size_, stream, static_cast<std::size_t>(count) * 2);
    size_ += count;
}

}  // namespace shell
