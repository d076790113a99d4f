// The audio callbacks' timeline, kept for measuring how long live input
// takes to sound: when each callback began (the monotonic clock's
// nanoseconds) and the first sample it rendered. A program keeps it only
// when asked (SYNTH_AUDIO_TIMELINE, see the README's "Live input"), and
// writes it out once the audio has stopped. The callback only stores into a
// buffer allocated before the audio starts; what comes after it is full is
// dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace shell {

class AudioTimeline {
public:
    // Callbacks: 12.7 minutes of 512-sample buffers.
    static constexpr int kCapacity = 1 << 16;

    // Keeps the timeline from now on, for writing to path. Before the audio
    // starts.
    void keep(const std::string& path);
    bool kept() const { return entries_ != nullptr; }

    // The audio thread, at the start of each callback.
    void mark(std::int64_t now, std::int64_t firstSample) {
        if (entries_ == nullptr || size_ == kCapacity) return;
        entries_[static_cast<std::size_t>(size_++)] = Entry{now, firstSample};
    }

    // After the audio has stopped: one callback a line, "NANOSECONDS
    // FIRST-SAMPLE", into the file. False with errno when it cannot be
    // written.
    bool write() const;
    const std::string& path() const { return path_; }

private:
    struct Entry {
        std::int64_t time;
        std::int64_t firstSample;
    };
    std::string path_;
    std::unique_ptr<Entry[]> entries_;
    int size_ = 0;
};

}  // namespace shell
