#include "programs/ProgramStorage.h"

#include <cerrno>
#include <cstddef>
#include <memory>

#include "platform/FileReplacement.h"
#include "platform/RegularFileReading.h"
#include "programs/ProgramParser.h"

namespace programs {

int readProgramFile(const char* path, SampleFormat format, ProgramImage* image) {
    // The whole file is read and checked before the image changes, so a
    // damaged file leaves the caller's program as it was. The buffer is
    // bounded by the largest file the layout allows; anything after that is
    // never read.
    const std::unique_ptr<char[]> file(new char[kMaxProgramFileBytes]);
    const int size = platform::readRegularFile(path, file.get(), kMaxProgramFileBytes);
    if (size < 0) return 1;
    const ProgramParse parse = parseProgram(file.get(), size, format);
    if (parse.damaged) return 1;
    *image = parse.image;
    return 0;
}

int writeProgramFile(const char* path, const char* data, int size, int* reason) {
    // A slot is replaced as every file we write is (platform/FileReplacement.h):
    // the old file stays whole until the new one is, a link to a sound
    // library writes the library's file, a write-protected slot is refused.
    const int e = path == nullptr || data == nullptr || size < 0
                      ? EINVAL
                      : platform::replaceFile(path, data, static_cast<std::size_t>(size));
    if (reason != nullptr) *reason = e;
    if (e == 0) return 0;
    errno = e;  // for callers that print the reason without asking for it
    return 1;
}

}  // namespace programs
