// Runs the renderer executable of this build's number type in a private
// directory, and reads back what it wrote.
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

extern char** environ;

#ifndef SYNTH_RENDER_EXE
#error "SYNTH_RENDER_EXE must name the renderer executable of this number type"
#endif

// A new empty directory, the renderer's working directory; removed at the end.
class RenderDir {
public:
    RenderDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "render-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
        path_ = pattern;
    }
    ~RenderDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    RenderDir(const RenderDir&) = delete;
    RenderDir& operator=(const RenderDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

    void write(const std::string& name, const std::string& text) const {
        std::ofstream out(file(name), std::ios::binary);
        out << text;
    }
    std::vector<char> read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string readText(const std::string& name) const {
        const std::vector<char> bytes = read(name);
        return std::string(bytes.begin(), bytes.end());
    }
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

struct RunResult {
    int status = -1;  // exit status, or -1 when it did not exit normally
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the renderer with args in dir; standard input from the file
// stdinName in dir, or empty.
inline RunResult runRenderer(const RenderDir& dir, const std::vector<std::string>& args,
                             const std::string& stdinName = "") {
    const std::string in = stdinName.empty() ? "/dev/null" : dir.file(stdinName);
    const std::string out = dir.path() + "/.stdout";
    const std::string err = dir.path() + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<std::string> all{SYNTH_RENDER_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, SYNTH_RENDER_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << SYNTH_RENDER_EXE;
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

// Writes the score and renders it to out; returns the run.
inline RunResult renderScore(const RenderDir& dir, const std::string& score, const std::string& out,
                             std::vector<std::string> extra = {}) {
    dir.write("score.txt", score);
    extra.insert(extra.end(), {"-o", out, "score.txt"});
    return runRenderer(dir, extra);
}

inline std::uint32_t le32(const std::vector<char>& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}
inline std::uint16_t le16(const std::vector<char>& b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The samples of bare little-endian 16-bit data from byte offset first.
inline std::vector<std::int16_t> samplesOf(const std::vector<char>& bytes, std::size_t first = 0) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = first; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(le16(bytes, i)));
    return samples;
}

// The samples of a WAV file the renderer wrote, after checking its header.
inline std::vector<std::int16_t> wavSamples(const std::vector<char>& file) {
    EXPECT_GE(file.size(), 44u);
    if (file.size() < 44) return {};
    EXPECT_EQ(std::string(file.data(), 4), "RIFF");
    EXPECT_EQ(le32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.data() + 8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(file, 16), 16u);
    EXPECT_EQ(le16(file, 20), 1);      // PCM
    EXPECT_EQ(le16(file, 22), 1);      // mono
    EXPECT_EQ(le32(file, 24), 44100u);
    EXPECT_EQ(le32(file, 28), 88200u);
    EXPECT_EQ(le16(file, 32), 2);
    EXPECT_EQ(le16(file, 34), 16);
    EXPECT_EQ(std::string(file.data() + 36, 4), "data");
    EXPECT_EQ(le32(file, 40), file.size() - 44);
    return samplesOf(file, 44);
}
