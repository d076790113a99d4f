// What the file tests look at after a program or the platform library has
// written: a file's permission bits, where a link points, the temporaries
// left in a directory, and a umask set for one test. Header only.
#pragma once

#include <sys/stat.h>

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
