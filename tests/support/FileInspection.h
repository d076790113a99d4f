// What the file tests look at after a program or the platform library has
// written: a file's permission bits, where a link points, the temporaries
// left in a directory, paths near the system's limit on paths, and a umask
// set for one test. Header only.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// The permission bits of path itself (not of what a link points to), or 0.
inline unsigned modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

inline std::string linkOf(const std::string& path) {
    std::error_code e;
    const std::filesystem::path to = std::filesystem::read_symlink(path, e);
    return e ? std::string("(not a link)") : to.string();
}

// Names in dir that are temporaries of the file replacement: "NAME.part"
// and six characters.
inline std::vector<std::string> temporariesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 11 && name.compare(name.size() - 11, 5, ".part") == 0) found.push_back(name);
    }
    return found;
}

// A path of exactly length bytes below dir whose file name ends in ending:
// nested directories with names of 200 bytes, each within the limit on names
// (255), which are created, and a file name of between 40 and 240 bytes,
// which is not. Empty when dir leaves no room for that.
inline std::string pathOfLength(const std::string& dir, std::size_t length, const std::string& ending) {
    constexpr std::size_t kDirectory = 200, kShortest = 40, kLongest = 240;
    if (dir.size() + 1 + std::max(kShortest, ending.size()) > length) return {};
    std::string path = dir;
    while (length - path.size() - 1 > kLongest) {
        const std::size_t room = length - path.size() - 1;
        path += "/" + std::string(std::min(kDirectory, room - 1 - kShortest), 'd');
    }
    std::error_code ignored;
    std::filesystem::create_directories(path, ignored);
    const std::size_t name = length - path.size() - 1;
    if (name < ending.size()) return {};
    return path + "/" + std::string(name - ending.size(), 'n') + ending;
}

// The names in dir, sorted.
inline std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// The directory part of path (all before its last slash).
inline std::string directoryPart(const std::string& path) { return path.substr(0, path.rfind('/')); }

// The process's umask for the lifetime of this object.
class Umask {
public:
    explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
    ~Umask() { ::umask(saved_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t saved_;
};

}  // namespace testsupport
