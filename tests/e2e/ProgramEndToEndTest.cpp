// The real program as a person plays it: under a virtual X server, with SDL
// writing the audio to a file, the keyboard holds B for half a second, the
// mouse clicks the save button, and START + SELECT end it. The window must
// show the panel, the file must hold note 24 (C2) at its pitch followed by
// silence, the slot must be saved in the working directory, and the program
// must end with status 0. Also the two start-up failures and their messages.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gui/PaletteEntry.h"
#include "panel/SynthGUI.h"
#include "tests/support/TempDirectory.h"

#ifndef SYNTH_PROGRAM
#error "SYNTH_PROGRAM must name the program under test"
#endif

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kProgram = SYNTH_PROGRAM;
constexpr int kRate = 44100;
constexpr double kNote24Hz = 65.406;  // C2

std::string programName() { return std::filesystem::path(kProgram).filename().string(); }

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

class TempDir : public testsupport::TempDirectory {
public:
    TempDir() : TempDirectory("e2e-") {}
};

// A child process that dies with the test, whatever ends the test.
class Child {
public:
    // argv[0] is looked up on PATH; env entries are NAME=VALUE added to ours.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& directory,
          const std::string& stderrFile, int keepFd = -1) {
        pid_ = fork();
        if (pid_ != 0) return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        if (!stderrFile.empty()) {
            const int fd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 2);
        }
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        if (keepFd != 1) dup2(devnull, 1);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd) close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~Child() { stop(SIGKILL); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The exit status, or nothing when it is still running after timeout.
    std::optional<int> wait(std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() >= end) return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }
    // Sends the signal, and kills the child if it has not gone a second later.
    void stop(int signal) {
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        if (!wait(1000ms) && pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

using testsupport::readTextFile;

// Runs a command (with DISPLAY set in our environment), its standard output.
std::string output(const std::string& command) {
    std::string out;
    if (FILE* p = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Xvfb on a display of its own. Tests run in parallel, and other servers
// may be about, so it tries numbers from one that depends on the process id
// until a server starts there (it reports its number on a pipe once it is
// ready) and answers a client. Without -noreset the server resets each time
// its last client leaves, and refuses the next one meanwhile.
class VirtualDisplay {
public:
    ~VirtualDisplay() {
        if (server_) server_->stop(SIGTERM);  // lets it remove its socket and lock
    }

    bool start(std::string* why) {
        const int base = 100 + static_cast<int>(getpid() % 400) * 2;
        for (int n = base; n < base + 10; ++n) {
            if (server_) server_->stop(SIGTERM);
            server_.reset();
            int fds[2];
            if (pipe(fds) != 0) return false;
            server_.emplace(std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-displayfd",
                                                     std::to_string(fds[1]), "-screen", "0", "640x480x24",
                                                     "-nolisten", "tcp", "-noreset"},
                            std::vector<std::string>{}, "", "", fds[1]);
            close(fds[1]);
            std::string reported;
            pollfd p{fds[0], POLLIN, 0};
            for (auto end = Clock::now() + 10s; Clock::now() < end && reported.find('\n') == std::string::npos;) {
                if (poll(&p, 1, 100) > 0) {
                    char c;
                    if (read(fds[0], &c, 1) != 1) break;  // it ended: the number is taken
                    reported += c;
                }
            }
            close(fds[0]);
            display_ = ":" + std::to_string(n);
            if (reported.find('\n') != std::string::npos && run("xdpyinfo -display " + display_)) {
                setenv("DISPLAY", display_.c_str(), 1);
                return true;
            }
        }
        *why = "no Xvfb server could be started on displays :" + std::to_string(base) + " to :" +
               std::to_string(base + 9);
        return false;
    }
    const std::string& name() const { return display_; }

private:
    std::optional<Child> server_;
    std::string display_;
};

struct Window {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;  // absolute position on the root window
};

// The top-level window whose class is the program's name, from lines of
// xwininfo's tree such as
//   0x200003 (has no name): ("synth-float" "synth-float")  320x240+0+0  +0+0
// (instance and class, size and position in the parent, absolute position).
std::optional<Window> findWindow(const std::string& className) {
    std::stringstream tree(output("xwininfo -root -tree"));
    std::string text;
    const std::string names = "(\"" + className + "\" \"";
    while (std::getline(tree, text)) {
        const std::size_t at = text.find(names);
        const std::size_t closing = text.find("\")", at);
        if (at == std::string::npos || closing == std::string::npos) continue;
        Window w;
        std::stringstream(text) >> w.id;
        int relativeX = 0, relativeY = 0;
        if (std::sscanf(text.c_str() + closing + 2, " %dx%d%d%d +%d+%d", &w.width, &w.height, &relativeX, &relativeY,
                        &w.x, &w.y) == 6)
            return w;
    }
    return std::nullopt;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // r, g, b per pixel
};

// A binary PPM (P6, maxval 255) as ImageMagick's import writes it.
std::optional<Rgb> readPpm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    Rgb image;
    in >> magic >> image.width >> image.height >> maxval;
    if (magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0) return std::nullopt;
    in.get();
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    if (!in) return std::nullopt;
    return image;
}

// The panel as the program shows it at start, in its own colours.
std::vector<std::uint8_t> expectedPanel(const std::string& emptyDirectory) {
    SynthGUI panel(320, 240, nullptr, emptyDirectory.c_str());
    std::vector<std::uint8_t> indices(320 * 240);
    panel.draw(indices.data());
    PaletteEntry palette[256] = {};
    panel.fillPalette(palette);
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t i : indices) rgb.insert(rgb.end(), {palette[i].r, palette[i].g, palette[i].b});
    return rgb;
}

// Pixels of the window that differ from the expected panel.
int differingPixels(const Rgb& shot, const Window& w, const std::vector<std::uint8_t>& expected) {
    if (w.x < 0 || w.y < 0 || w.x + 320 > shot.width || w.y + 240 > shot.height) return 320 * 240;
    int differing = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint8_t* got = &shot.pixels[3 * (static_cast<std::size_t>(w.y + y) * shot.width + w.x + x)];
            const std::uint8_t* want = &expected[3 * (static_cast<std::size_t>(y) * 320 + x)];
            differing += std::memcmp(got, want, 3) != 0;
        }
    return differing;
}

std::vector<std::int16_t> readSamples(const std::string& path) {
    const std::string bytes = readTextFile(path);
    std::vector<std::int16_t> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                         (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    return s;
}

// The fundamental of s[from, from + count) by normalised autocorrelation:
// the first lag (30 .. 200 Hz) whose correlation comes near the best, so a
// multiple of the period is not taken for it, refined by a parabola.
double fundamentalHz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
    const int shortest = kRate / 200, longest = kRate / 30;
    std::vector<double> r(longest + 2, 0.0);
    for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
        double xy = 0, xx = 0, yy = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            const double a = s[i], b = s[i + lag];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        r[lag] = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
    }
    double best = 0;
    for (int lag = shortest; lag <= longest; ++lag) best = std::max(best, r[lag]);
    for (int lag = shortest; lag <= longest; ++lag) {
        if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double curve = r[lag - 1] - 2 * r[lag] + r[lag + 1];
            const double shift = curve != 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / curve : 0.0;
            return kRate / (lag + shift);
        }
    }
    return 0;
}

class ProgramEndToEnd : public ::testing::Test {
protected:
    TempDir dir;  // the program's working directory: its slots go here
};

TEST_F(ProgramEndToEnd, PlaysNote24WhileBIsHeldSavesASlotAndQuitsOnStartSelect) {
    if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    for (const char* tool : {"xdotool", "xwininfo", "xdpyinfo", "import"})
        ASSERT_TRUE(onPath(tool)) << tool << " is missing; tools/setup-machine.sh installs it";

    VirtualDisplay display;
    std::string why;
    ASSERT_TRUE(display.start(&why)) << why;

    const std::string audio = dir.file("out.raw");
    Child program({kProgram},
                  {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio, "SDL_DISKAUDIODELAY=10",
                   std::string("LSAN_OPTIONS=suppressions=") + SYNTH_LSAN_SUPPRESSIONS + ":print_suppressions=0"},
                  dir.path(), dir.file("stderr.txt"));

    // SDL maps its window small first and then gives it the video mode's size.
    std::optional<Window> window;
    const auto full = [&window] { return window && window->width == 320 && window->height == 240; };
    for (auto end = Clock::now() + 10s; !full() && Clock::now() < end; std::this_thread::sleep_for(20ms))
        window = findWindow(programName());
    ASSERT_TRUE(window) << "no window of class " << programName() << " on " << display.name() << "\n"
                        << readTextFile(dir.file("stderr.txt"));
    ASSERT_TRUE(full()) << "the window is " << window->width << " x " << window->height << ", not 320 x 240";
    ASSERT_TRUE(run("xdotool windowfocus " + window->id));

    // The window shows the panel as it draws itself at start-up.
    TempDir empty;
    const std::vector<std::uint8_t> expected = expectedPanel(empty.path());
    const std::string shotFile = dir.file("screen.ppm");
    int differing = 320 * 240;
    for (auto end = Clock::now() + 5s; differing != 0 && Clock::now() < end; std::this_thread::sleep_for(50ms)) {
        if (!run("import -window root -depth 8 " + shotFile)) continue;
        if (const std::optional<Rgb> shot = readPpm(shotFile)) differing = differingPixels(*shot, *window, expected);
    }
    EXPECT_EQ(differing, 0) << "pixels of the window unlike the panel";
    if (differing != 0)
        std::filesystem::copy_file(shotFile, programName() + "-screen.ppm", std::filesystem::copy_options::overwrite_existing);

    // B for half a second, then let it sound out.
    ASSERT_TRUE(run("xdotool keydown b"));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(run("xdotool keyup b"));
    std::this_thread::sleep_for(300ms);

    // The mouse clicks the save button: slot 0 is written here.
    ASSERT_TRUE(run("xdotool mousemove --window " + window->id + " 258 232 click 1"));
    std::this_thread::sleep_for(200ms);

    // START held, then SELECT.
    ASSERT_TRUE(run("xdotool keydown Return"));
    std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(run("xdotool keydown BackSpace"));
    const std::optional<int> status = program.wait(10s);
    run("xdotool keyup BackSpace keyup Return");
    ASSERT_TRUE(status) << "still running 10 s after START + SELECT";
    EXPECT_EQ(*status, 0) << readTextFile(dir.file("stderr.txt"));

    std::error_code noFile;
    EXPECT_EQ(std::filesystem::file_size(dir.file("PRG00.QRB"), noFile), 208u) << "the save button saved no slot here";

    const std::vector<std::int16_t> s = readSamples(audio);
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != 0) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, s.size()) << "the audio file holds only silence (" << s.size() << " samples)";
    const double toneSeconds = static_cast<double>(last - first) / kRate;
    // Half a second of B: the disk writer runs a little faster than real
    // time when the machine is idle, slower when it is busy.
    EXPECT_GT(toneSeconds, 0.3);
    EXPECT_LT(toneSeconds, 1.2);
    EXPECT_GT(first, static_cast<std::size_t>(kRate / 20)) << "sound before B was pressed";
    EXPECT_GT(s.size() - last, static_cast<std::size_t>(kRate / 5)) << "no silence after the release";

    int peak = 0;
    for (std::size_t i = first; i <= last; ++i) peak = std::max(peak, std::abs(int{s[i]}));
    EXPECT_GT(peak, 16000);
    const std::size_t window1 = first + kRate / 10, span = kRate / 8;
    ASSERT_LT(window1 + span + kRate / 30, last);
    const double hz = fundamentalHz(s, window1, span);
    std::printf("%s: tone of %.3f s at %.2f Hz, peak %d, %.3f s of silence after it\n", programName().c_str(),
                toneSeconds, hz, peak, static_cast<double>(s.size() - last) / kRate);
    EXPECT_NEAR(hz, kNote24Hz, kNote24Hz * 0.005) << "not note 24";
    const std::size_t window2 = last - span - kRate / 30 - kRate / 20;
    EXPECT_NEAR(fundamentalHz(s, window2, span), kNote24Hz, kNote24Hz * 0.005) << "the pitch drifted";
}

TEST_F(ProgramEndToEnd, WithoutAVideoDeviceItCannotInitializeSdl) {
    Child program({kProgram}, {"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=disk",
                               "SDL_DISKAUDIOFILE=" + dir.file("out.raw")},
                  dir.path(), dir.file("stderr.txt"));
    const std::optional<int> status = program.wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(readTextFile(dir.file("stderr.txt")), "Couldn't initialize SDL\n");
}

TEST_F(ProgramEndToEnd, WithoutAnAudioDeviceItSaysWhyAndStops) {
    Child program({kProgram}, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                               "SDL_DISKAUDIOFILE=" + dir.file("no-such-directory/out.raw")},
                  dir.path(), dir.file("stderr.txt"));
    const std::optional<int> status = program.wait(10s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    const std::string message = readTextFile(dir.file("stderr.txt"));
    const std::string start = "Couldn't start audio: ";
    const std::size_t at = message.rfind(start);
    ASSERT_NE(at, std::string::npos) << message;
    EXPECT_GT(message.size(), at + start.size() + 1) << "SDL's reason is missing: " << message;
    EXPECT_EQ(message.back(), '\n');
}

}  // namespace
