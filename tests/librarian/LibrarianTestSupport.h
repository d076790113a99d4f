// What the librarian's tests share: a private directory, running a program
// in it as a user would, and building program images field by field.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "engine/ProgramFile.h"
#include "tools/librarian/SampleWord.h"

extern char** environ;

inline std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new empty directory; removed with everything in it at the end.
class TestDir {
public:
    TestDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "librarian-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
        path_ = pattern;
    }
    ~TestDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    void write(const std::string& name, const std::vector<char>& bytes) const {
        std::ofstream out(file(name), std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void writeText(const std::string& name, const std::string& text) const { write(name, {text.begin(), text.end()}); }
    std::vector<char> read(const std::string& name) const { return readFile(file(name)); }
    std::string readText(const std::string& name) const {
        const std::vector<char> bytes = read(name);
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::directory_iterator(path_)) all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    std::string path_;
};

struct RunResult {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// Runs exe with args in dir, standard input from dir/stdinName or empty.
inline RunResult runIn(const TestDir& dir, const std::string& exe, const std::vector<std::string>& args,
                       const std::string& stdinName = "") {
    const std::string in = stdinName.empty() ? "/dev/null" : dir.file(stdinName);
    const std::string out = dir.file(".stdout"), err = dir.file(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = dir.readText(".stdout");
    result.err = dir.readText(".stderr");
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}

inline std::vector<char> bytesOf(const ProgramImage& image) {
    return std::vector<char>(image.bytes(), image.bytes() + kProgramFileSize);
}

inline int fieldNamed(const std::string& name) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (name == kProgramFields[i].name) return i;
    ADD_FAILURE() << "no field " << name;
    return 0;
}

// Sets a field by name: an integer, a float's bits or a Q20 raw value.
inline void setInt(ProgramImage& image, const std::string& name, std::int32_t v) {
    setWordAt(image, fieldNamed(name), wordOfInt(v));
}
inline void setFloat(ProgramImage& image, const std::string& name, float v) {
    setWordAt(image, fieldNamed(name), wordOfFloat(v));
}
inline void setQ20(ProgramImage& image, const std::string& name, float v) {
    setWordAt(image, fieldNamed(name), wordOfInt(Q20(v).raw()));
}
inline std::uint32_t wordNamed(const ProgramImage& image, const std::string& name) {
    return wordAt(image, fieldNamed(name));
}

// The first size bytes of the valid program of the program-file fixtures
// (float bits): a file that ends early.
inline std::vector<char> truncatedValid(std::size_t size) {
    std::vector<char> bytes = validProgramBytes();
    bytes.resize(size);
    return bytes;
}
