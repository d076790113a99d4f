#include "apps/render/MidiFileReading.h"

#include <cstdint>
#include <vector>

#include "apps/render/Score.h"
#include "platform/RegularFileReading.h"

using render::printableText;

namespace render {

bool readMidiFile(const std::string& path, midi::MidiFile* file, std::string* message) {
    // In a buffer of the file's own size: the largest file taken costs its
    // 16 MiB, an ordinary one its few kilobytes.
    constexpr int kLimit = static_cast<int>(midi::MidiFile::kMaxFileSize);
    std::vector<char> bytes;
    const char* why = nullptr;
    const int size = platform::readRegularFile(path.c_str(), &bytes, kLimit, &why);
    if (size < 0) {
        *message = "cannot read '" + printableText(path) + "': " + (why ? why : "unreadable");
        return false;
    }
    if (size > kLimit) {
        *message = "cannot read '" + printableText(path) + "': larger than " +
                   std::to_string(midi::MidiFile::kMaxFileSize >> 20) + " MiB";
        return false;
    }
    if (!file->read(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(size))) {
        *message = file->error().message(printableText(path));
        return false;
    }
    return true;
}

}  // namespace render
