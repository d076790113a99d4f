/*
 * Writes 16-bit mono samples to a replacement file, with a 44-byte WAV header in front unless the
 * output is raw. The header goes out in open, before any sample, so the total must be known by
 * then, and commit compares it with the count that write has kept. The first failed write sets
 * failed_, after which write refuses more samples and commit abandons the output with the recorded
 * reason. The order of calls is open, write as often as needed, then commit; the destructor
 * abandons what is left uncommitted.
 */
#include "apps/render/AudioFileWriter.h"

#include <bit>
#include <cerrno>
#include <cstring>

namespace render {

namespace {

// Stores the low bytes of v, lowest first: 44100 (0xAC44) in four bytes gives 44 AC 00 00. At most
// four bytes, since a shift by 32 would be undefined.
void putLe(unsigned char* p, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFFu);
}

}  // namespace

AudioFileWriter::~AudioFileWriter() { abandon(); }

bool AudioFileWriter::open(const std::string& path, bool raw, std::int64_t totalSamples, std::string* error) {
    abandon();
    path_ = path;
    announced_ = totalSamples;
    written_ = 0;
    failed_ = false;
    failure_ = 0;
    // Keeps the header's sizes within 32 bits: at the limit of 2147483629 samples, dataBytes is
    // 4294967258 and the RIFF size 4294967294.
    if (!raw && totalSamples > kMaxWavSamples) {
        *error = "too many samples for a WAV file";
        return false;
    }
    if (const int e = output_.begin(path); e != 0) {
        *error = "cannot write " + path + ": " + std::strerror(e);
        return false;
    }
    file_ = output_.stream();
    if (file_ == nullptr) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    if (!raw) {
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(totalSamples * 2);
        unsigned char header[44];
        std::memcpy(header, "RIFF", 4);
        // The RIFF size leaves out the file's first 8 bytes, so it is 44 - 8 = 36 bytes of header
        // plus the data.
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
            *error = "cannot write " + path + ": " + std::strerror(errno);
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
        if (std::fwrite(samples, 2, static_cast<std::size_t>(count), file_) != static_cast<std::size_t>(count))
            return fail();
        written_ += count;
        return true;
    }
    // Elsewhere each sample is packed low byte first.
    unsigned char bytes[2 * 512];
    while (count > 0) {
        const int n = count < 512 ? count : 512;
        // A negative sample keeps its two's complement bits: -2 becomes 0xFFFE and is stored as FE
        // FF.
        for (int i = 0; i < n; ++i) putLe(bytes + 2 * i, static_cast<std::uint16_t>(samples[i]), 2);
        if (std::fwrite(bytes, 2, static_cast<std::size_t>(n), file_) != static_cast<std::size_t>(n)) return fail();
        samples += n;
        count -= n;
        written_ += n;
    }
    return true;
}

bool AudioFileWriter::fail() {
    if (!failed_) failure_ = errno;
    failed_ = true;
    return false;
}

std::string AudioFileWriter::failure() const {
    // A stream that takes no bytes without saying why (errno 0) is full.
    return "cannot write " + path_ + ": " + std::strerror(failure_ != 0 ? failure_ : ENOSPC);
}

bool AudioFileWriter::commit(std::string* error) {
    if (file_ == nullptr) {
        *error = "no output file is open";
        return false;
    }
    if (failed_) {
        *error = failure();
        abandon();
        return false;
    }
    // Raw output is held to the announced total too, though it has no header.
    if (written_ != announced_) {
        *error = "cannot write " + path_ + ": " + std::to_string(written_) + " samples for the " +
                 std::to_string(announced_) + " the header announces";
        abandon();
        return false;
    }
    file_ = nullptr;  // the replacement flushes and closes it
    if (const int e = output_.commit(); e != 0) {
        *error = "cannot write " + path_ + ": " + std::strerror(e);
        return false;
    }
    return true;
}

void AudioFileWriter::abandon() {
    // With file_ null, write returns false and commit reports that no file is open, until open
    // succeeds again.
    file_ = nullptr;
    output_.abandon();
}

}  // namespace render
