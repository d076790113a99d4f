/*
 * Streams samples through three stages that must run in order: open picks the destination and
 * writes any header, write appends and counts, and commit compares that count with the announced
 * total before putting the file in place. The stages share file_, which is null whenever no output
 * is open, and temporaryPath_, which is non-empty only while a temporary file awaits rename or
 * removal. A failed write sets failed_, which makes later writes return false and commit fail.
 * Cleanup goes through abandon, which does nothing when both members are clear, so the destructor
 * can call it after a successful commit.
 */
#include "tools/AudioFileWriter.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stores the lowest bytes of v, least significant first, whatever the host's byte order: 44100
// (0xAC44) over 4 bytes becomes 44 AC 00 00.
void putLe(unsigned char* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
}

std::string systemError() { return std::strerror(errno); }

}  // namespace

AudioFileWriter::~AudioFileWriter() { abandon(); }

bool AudioFileWriter::open(const std::string& path, bool raw, std::int64_t totalSamples, std::string* error) {
    // Drops any output still pending from an earlier open, so one writer can be reused.
    abandon();
    path_ = path;
    announced_ = totalSamples;
    written_ = 0;
    failed_ = false;
    if (!raw && totalSamples > kMaxWavSamples) {
        *error = "too many samples for a WAV file";
        return false;
    }
    struct stat existing;
    // A path that does not exist fails stat and takes the temporary-file route, as a regular file
    // does.
    direct_ = ::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode);
    if (direct_) {
        if (S_ISDIR(existing.st_mode)) {
            *error = path + " is a directory";
            return false;
        }
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr) {
            *error = "cannot write " + path + ": " + systemError();
            return false;
        }
    } else {
        // mkstemp replaces the X characters in place, so it needs a writable, null-terminated
        // buffer.
        std::vector<char> name(path.begin(), path.end());
        const char suffix[] = ".partXXXXXX";
        name.insert(name.end(), suffix, suffix + sizeof suffix);  // with its terminator
        const int fd = mkstemp(name.data());
        if (fd < 0) {
            *error = "cannot create a file beside " + path + ": " + systemError();
            return false;
        }
        temporaryPath_ = name.data();
        // mkstemp makes the file private; the output gets the usual permissions.
        const mode_t mask = umask(0);
        // umask can only be read by setting it, so the old value is put back at once; a mask of
        // 022 gives the file mode 0644.
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            *error = "cannot write " + temporaryPath_ + ": " + systemError();
            ::close(fd);
            // With file_ still null, abandon closes nothing here and only removes the temporary
            // file, which is why the descriptor is closed separately.
            abandon();
            return false;
        }
    }
    if (!raw) {
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(totalSamples * 2);
        unsigned char header[44];
        std::memcpy(header, "RIFF", 4);
        // The RIFF size leaves out its own 8-byte prefix: 1000 samples give 2000 data bytes, a
        // size of 2036 and a file of 2044 bytes.
        putLe(header + 4, 36 + dataBytes, 4);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        putLe(header + 16, 16, 4);                // fmt chunk size
        putLe(header + 20, 1, 2);                 // PCM
        putLe(header + 22, 1, 2);                 // mono
        putLe(header + 24, kSampleRate, 4);
        putLe(header + 28, kSampleRate * 2, 4);   // bytes per second
        putLe(header + 32, 2, 2);                 // bytes per frame
        putLe(header + 34, 16, 2);                // bits per sample
        std::memcpy(header + 36, "data", 4);
        putLe(header + 40, dataBytes, 4);
        if (std::fwrite(header, 1, sizeof header, file_) != sizeof header) {
            *error = "cannot write " + temporaryPath_ + ": " + systemError();
            abandon();
            return false;
        }
    }
    return true;
}

bool AudioFileWriter::write(const std::int16_t* samples, int count) {
    if (file_ == nullptr || failed_) return false;
    if constexpr (std::endian::native == std::endian::little) {
        // The samples are already little-endian in memory.
        if (count <= 0) return true;
        if (std::fwrite(samples, 2, static_cast<std::size_t>(count), file_) != static_cast<std::size_t>(count)) {
            failed_ = true;
            return false;
        }
        written_ += count;
        return true;
    }
    // Elsewhere each sample is packed low byte first.
    unsigned char bytes[2 * 512];
    while (count > 0) {
        const int n = count < 512 ? count : 512;
        for (int i = 0; i < n; ++i) putLe(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]), 2);
        if (std::fwrite(bytes, 2, static_cast<std::size_t>(n), file_) != static_cast<std::size_t>(n)) {
            failed_ = true;
            return false;
        }
        samples += n;
        count -= n;
        written_ += n;
    }
    return true;
}

bool AudioFileWriter::commit(std::string* error) {
    if (file_ == nullptr) {
        *error = "no output file is open";
        return false;
    }
    if (written_ != announced_) failed_ = true;
    // A device or pipe has nothing to make durable (fsync is not for them).
    const bool flushed = !failed_ && std::fflush(file_) == 0 && (direct_ || fsync(fileno(file_)) == 0);
    const std::string reason = failed_ ? "a write failed" : systemError();
    const bool closed = std::fclose(file_) == 0;
    // The stream is gone even if fclose reported an error, so clearing the pointer keeps abandon
    // from closing it twice.
    file_ = nullptr;
    if (!flushed || !closed) {
        *error = "cannot write " + (direct_ ? path_ : temporaryPath_) + ": " + (flushed ? systemError() : reason);
        abandon();
        return false;
    }
    if (direct_) return true;
    if (std::rename(temporaryPath_.c_str(), path_.c_str()) != 0) {
        *error = "cannot rename " + temporaryPath_ + " to " + path_ + ": " + systemError();
        abandon();
        return false;
    }
    temporaryPath_.clear();
    return true;
}

void AudioFileWriter::abandon() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporaryPath_.empty()) {
        std::remove(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}
