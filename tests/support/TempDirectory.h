// What several test directories share: a new empty directory of the test's
// own, removed with everything in it at the end, and reading a whole file.
// Header only, included from the project root:
// #include "tests/support/TempDirectory.h".
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// The bytes of the file at path; none when it cannot be read.
inline std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file at path as text; empty when it cannot be read.
inline std::string readTextFile(const std::string& path) {
    const std::vector<char> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A new empty directory in the system's temporary directory, named prefix
// and six random characters; removed with everything in it at the end.
// Tests give it their own prefix (a subclass with a default constructor),
// so that what a failed run leaves behind says whose it is.
class TempDirectory {
public:
    explicit TempDirectory(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
        path_ = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    // Makes or replaces the file name in the directory.
    void write(const std::string& name, const std::vector<char>& bytes) const {
        std::ofstream out(file(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const std::string& name, const std::string& text) const { write(name, {text.begin(), text.end()}); }

    std::vector<char> read(const std::string& name) const { return readFile(file(name)); }
    std::string readText(const std::string& name) const { return readTextFile(file(name)); }

    // Names of the files in the directory, sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            all.push_back(entry.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    std::string path_;
};

}  // namespace testsupport
