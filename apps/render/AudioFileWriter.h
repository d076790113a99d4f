// Writes the renderer's output, 44,100 Hz mono signed 16-bit little-endian
// samples, as a RIFF/WAVE file or bare. The output is replaced as every file
// we write is (platform/FileReplacement.h): the samples go to a temporary
// file beside the target, which is renamed over it only once it is
// complete, so a failed run leaves no partial output behind; a link is
// written through to its file; a terminal, a pipe, a device or standard
// output (-o /dev/stdout) is written to directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/FileReplacement.h"

namespace render {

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
    // Why the writes stopped, with the system's reason ("cannot write OUT:
    // No space left on device"), once write has returned false.
    std::string failure() const;
    // Closes and removes the temporary file.
    void abandon();

private:
    bool fail();  // notes the reason of a failed write; false

    platform::FileReplacement output_;
    std::FILE* file_ = nullptr;  // output_'s stream
    std::string path_;
    std::int64_t announced_ = 0;  // samples the header promises
    std::int64_t written_ = 0;
    bool failed_ = false;
    int failure_ = 0;  // the errno value of the first failed write
};

}  // namespace render
