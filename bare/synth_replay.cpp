// synth-replay-fixed: the fixed-point engine playing an engine-only score,
// for the console's processor with no C library at all.
//   synth-replay-fixed [SCORE]
// Reads the score from the file SCORE, or from standard input without one
// (or with -), checks all of it, and writes the raw signed 16-bit
// little-endian samples to standard output: the bytes that
// synth-render-fixed --raw writes for that score in a directory without a
// slot 0 file. A bad score writes nothing and ends with status 2 and the
// renderer's message; a failed write ends with status 1.
#include <cstddef>
#include <cstdint>

#include "bare/BumpAllocator.h"
#include "bare/MessageText.h"
#include "bare/ScoreReplay.h"
#include "bare/System.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kOutputError = 1;
// As the renderer: an endless source is not read to the end of memory.
constexpr std::size_t kMaxScoreBytes = std::size_t{16} << 20;

const char* programName = "synth-replay-fixed";

void say(const bare::MessageText& m) {
    long ignored = 0;
    bare::writeAll(2, m.data(), m.size(), &ignored);
}

[[noreturn]] void fail(bare::MessageText& m, int status) {
    m.character('\n');
    say(m);
    bare::exitProcess(status);
}

std::size_t length(const char* s) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
}

struct Text {
    char* data = nullptr;
    std::size_t size = 0;
};

// The whole score, in memory that doubles as it fills.
Text readScore(int fd, const char* name, std::size_t nameSize, bool fromStdin) {
    Text t;
    std::size_t capacity = 0;
    for (;;) {
        if (t.size == capacity) {
            const std::size_t more = capacity == 0 ? 65536 : capacity * 2;
            char* bigger = static_cast<char*>(bare::BumpAllocator::process().allocate(more + 1));
            if (bigger == nullptr) {
                bare::MessageText m;
                m.text(programName).text(": out of memory while reading the score");
                fail(m, 1);
            }
            for (std::size_t i = 0; i < t.size; ++i) bigger[i] = t.data[i];
            t.data = bigger;
            capacity = more;
        }
        const long n = bare::readBytes(fd, t.data + t.size, capacity - t.size);
        if (n == -4) continue;  // EINTR
        if (n < 0) {
            bare::MessageText m;
            m.text(programName).text(": cannot read the score ");
            if (fromStdin) m.text("from standard input");
            else m.text("'").printable(name, nameSize).text("'");
            m.text(": ").text(bare::errorText(-n));
            fail(m, kUsageError);
        }
        if (n == 0) return t;
        if (static_cast<std::size_t>(n) > kMaxScoreBytes - t.size) {
            bare::MessageText m;
            m.text(programName).text(": the score in ");
            if (fromStdin) m.text("standard input");
            else m.text("'").printable(name, nameSize).text("'");
            m.text(" is larger than ").number(static_cast<std::int64_t>(kMaxScoreBytes >> 20));
            m.text(" MiB; not read further");
            fail(m, kUsageError);
        }
        t.size += static_cast<std::size_t>(n);
    }
}

bool writeSamples(void*, const std::int16_t* samples, std::size_t count) {
    long error = 0;
    if (bare::writeAll(1, samples, count * sizeof *samples, &error)) return true;
    bare::MessageText m;
    m.text(programName).text(": cannot write standard output: ").text(bare::errorText(error));
    fail(m, kOutputError);
}

// Whatever the toolchain put into .init_array runs before the program.
extern "C" {
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
}

}  // namespace

extern "C" [[noreturn]] void bareMain(int argc, char** argv) {
    for (void (**f)() = __init_array_start; f != __init_array_end; ++f) (*f)();

    if (argc > 2 || (argc == 2 && argv[1][0] == '-' && argv[1][1] != '\0')) {
        bare::MessageText m;
        m.text("usage: ").text(programName).text(" [SCORE]\n");
        m.text("Plays an engine-only score (render, block, note, noteon, off, param, defaults,\n");
        m.text("press for the waveform, octave and slope buttons) and writes its raw signed\n");
        m.text("16-bit samples to standard output; without SCORE,\n");
        m.text("or with -, the score is read from standard input.");
        fail(m, kUsageError);
    }
    const bool fromStdin = argc < 2 || (argv[1][0] == '-' && argv[1][1] == '\0');
    const char* name = fromStdin ? "<stdin>" : argv[1];
    const std::size_t nameSize = length(name);
    int fd = 0;
    if (!fromStdin) {
        const long opened = bare::openForReading(name);
        if (opened < 0) {
            bare::MessageText m;
            m.text(programName).text(": cannot read the score '").printable(name, nameSize).text("': ");
            m.text(bare::errorText(-opened));
            fail(m, kUsageError);
        }
        fd = static_cast<int>(opened);
    }
    const Text score = readScore(fd, name, nameSize, fromStdin);
    if (!fromStdin) bare::closeFile(fd);

    std::uint64_t line = 0;
    bare::MessageText problem;
    if (!bare::ScoreReplay::check(score.data, score.size, &line, &problem)) {
        bare::MessageText m;
        m.printable(name, nameSize).text(":").number(static_cast<std::int64_t>(line)).text(": ");
        m.text(problem.data(), problem.size());
        fail(m, kUsageError);
    }
    auto* replay = new bare::ScoreReplay;
    replay->run(score.data, score.size, writeSamples, nullptr);
    bare::exitProcess(0);
}
