// A recording of the 16-bit samples the audio callback sends, for the page's
// tests: a fixed buffer, so that the callback never allocates; what comes
// after the buffer is full is dropped.
#pragma once

#include <cstdint>

namespace shell {

class AudioRecording {
public:
    static constexpr int kCapacity = 44100 * 16;  // samples: 16 s at 44,100 Hz

    // Forgets what was recorded and records from now on.
    void start();
    void stop() { recording_ = false; }
    // The callback's stream of length bytes (mono, signed 16-bit, the
    // machine's byte order), while recording.
    void append(const std::uint8_t* stream, int length);

    bool recording() const { return recording_; }
    int size() const { return size_; }
    const std::int16_t* samples() const { return samples_; }

private:
    std::int16_t samples_[kCapacity] = {};
    int size_ = 0;
    bool recording_ = false;
};

}  // namespace shell
