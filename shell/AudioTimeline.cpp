/*
 * Allocates the timeline's buffer up front and later writes the stored entries out as text.
 */
#include "shell/AudioTimeline.h"

#include <cerrno>
#include <cstdio>

namespace shell {

void AudioTimeline::keep(const std::string& path) {
    path_ = path;
    entries_ = std::make_unique<Entry[]>(kCapacity);
    size_ = 0;
}

bool AudioTimeline::write() const {
    std::FILE* out = std::fopen(path_.c_str(), "w");
    if (out == nullptr) return false;
    for (int i = 0; i < size_; ++i)
        std::fprintf(out, "%lld %lld\n", static_cast<long long>(entries_[static_cast<std::size_t>(i)].time),
                     static_cast<long long>(entries_[static_cast<std::size_t>(i)].firstSample));
    const bool written = std::ferror(out) == 0;
    // fclose may change errno, so the failed write's value is saved first. fclose also flushes, so
    // it can fail when every fprintf seemed to succeed.
    const int error = errno;
    if (std::fclose(out) != 0 || !written) {
        if (!written) errno = error;
        return false;
    }
    return true;
}

}  // namespace shell
