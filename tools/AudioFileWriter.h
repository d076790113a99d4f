// Writes the renderer's output, 44,100 Hz mono signed 16-bit little-endian
// samples, as a RIFF/WAVE file or bare. The samples go to a temporary file
// in the same directory, which is renamed over the path only once it is
// complete, so a failed run leaves no partial output behind. An output that
// is not a regular file (a device such as /dev/null, or a pipe) is written
// directly: renaming over it would replace it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class AudioFileWriter {
public:
    static constexpr int kSampleRate = 44100;
    // Samples a WAV file can announce: its sizes are 32-bit byte counts.
    static constexpr std::int64_t kMaxWavSamples = (0xFFFFFFFFll - 36) / 2;

    AudioFileWriter() = default;
    ~AudioFileWriter();  // abandons an uncommitted file
    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // Creates the temporary file and, unless raw, writes the WAV header for
    // totalSamples samples. False, with a message, when it cannot.
    bool open(const std::string& path, bool raw, std::int64_t totalSamples, std::string* error);
    // Appends count samples; false once anything failed.
    bool write(const std::int16_t* samples, int count);
    // Checks that exactly the announced samples were written, flushes and
    // renames the file into place. False, with a message, on any failure;
    // the temporary file is then removed.
    bool commit(std::string* error);
    // Closes and removes the temporary file.
    void abandon();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string temporaryPath_;
    std::int64_t announced_ = 0;  // samples the header promises
    std::int64_t written_ = 0;
    bool failed_ = false;
    bool direct_ = false;  // writing straight to a device or pipe
};
