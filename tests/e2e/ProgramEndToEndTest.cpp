// The real program as a person plays it: under a virtual X server, with SDL
// writing the audio to a file, the keyboard holds B for half a second, the
// mouse clicks the save button, and START + SELECT end it. The window must
// show the panel, the file must hold note 24 (C2) at its pitch followed by
// silence, the slot must be saved in the working directory, and the program
// must end with status 0. A slot whose file is damaged shows "Err" on the
// LCD for two seconds, then its number. Also the two start-up failures and
// their messages. In a build with MIDI, a MIDI keyboard on a JACK server of
// the test's own holds note 36 and then changes the program: the file must
// hold note 24 while it is held and silence after it, and the LCD the new
// slot. On that server --midi-list and --midi-in find and connect a MIDI
// output, and notes of 0 to 5 ms, also right after a system exclusive
// message that never ends, must each sound in the file.
//
// Every step waits for what it needs (the window, the audio written so far,
// the slot file) within a generous bound, never for a fixed time, so a busy
// machine only makes the tests slower. With SYNTH_TEST_SDL_LIBRARY_PATH set
// (directories, as for LD_LIBRARY_PATH) the programs run on the SDL 1.2 found
// there, such as sdl12-compat (tools/sdl12-compat.sh), and the test checks
// that they do; the format of the audio file is read from the file, as such
// an SDL may write another channel count than the program asked for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#if SYNTH_TEST_MIDI
#include <jack/jack.h>
#endif

#include "gui/PaletteEntry.h"
#include "panel/SynthGUI.h"
#include "programs/NotePlayerSettings.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"
#include "tests/support/TempDirectory.h"

using gui::GUIWidget;
using gui::PaletteEntry;
using panel::SynthGUI;

#ifndef SYNTH_PROGRAM
#error "SYNTH_PROGRAM must name the program under test"
#endif
#if SYNTH_TEST_MIDI && !defined(SYNTH_MIDI_SENDER)
#error "SYNTH_MIDI_SENDER must name the MIDI keyboard of the test"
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

// Polls until done() holds or bound has passed; whether it held.
template <class Done>
bool waitFor(std::chrono::milliseconds bound, Done done, std::chrono::milliseconds step = 20ms) {
    for (const auto end = Clock::now() + bound;; std::this_thread::sleep_for(step)) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
    }
}

// The SDL the programs are to run on instead of the one the system loads:
// the directories of SYNTH_TEST_SDL_LIBRARY_PATH, or none.
std::string otherSdlPath() {
    const char* path = std::getenv("SYNTH_TEST_SDL_LIBRARY_PATH");
    return path ? path : "";
}

// The environment entries every start of the program gets besides extra.
std::vector<std::string> programEnvironment(std::vector<std::string> extra) {
    extra.push_back(std::string("LSAN_OPTIONS=suppressions=") + SYNTH_LSAN_SUPPRESSIONS + ":print_suppressions=0");
    if (!otherSdlPath().empty()) {
        const char* before = std::getenv("LD_LIBRARY_PATH");
        extra.push_back("LD_LIBRARY_PATH=" + otherSdlPath() + (before && *before ? std::string(":") + before : ""));
    }
    return extra;
}

// Whether process pid has mapped an SDL 1.2 library (libSDL-1.2.so...) from
// one of the directories of path.
bool mapsSdlFrom(pid_t pid, const std::string& path) {
    std::stringstream dirs(path);
    std::vector<std::string> prefixes;
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty()) prefixes.push_back(std::filesystem::weakly_canonical(dir).string() + "/libSDL-1.2.so");
    std::stringstream maps(testsupport::readTextFile("/proc/" + std::to_string(pid) + "/maps"));
    for (std::string line; std::getline(maps, line);)
        for (const std::string& prefix : prefixes)
            if (line.find(prefix) != std::string::npos) return true;
    return false;
}

// A child process that dies with the test, whatever ends the test.
class Child {
public:
    // argv[0] is looked up on PATH; env entries are NAME=VALUE added to ours.
    // keepFd stays open in the child; stdinFd and stdoutFd, when set, become
    // its standard input and output (else /dev/null, or ours for keepFd 1).
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& directory,
          const std::string& stderrFile, int keepFd = -1, int stdinFd = -1, int stdoutFd = -1) {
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
        dup2(stdinFd >= 0 ? stdinFd : devnull, 0);
        if (stdoutFd >= 0) {
            dup2(stdoutFd, 1);
        } else if (keepFd != 1) {
            dup2(devnull, 1);
        }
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

    pid_t pid() const { return pid_; }
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }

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

    // screen: the server's screen, WIDTHxHEIGHTxDEPTH.
    bool start(std::string* why, const std::string& screen = "640x480x24") {
        const int base = 100 + static_cast<int>(getpid() % 400) * 2;
        for (int n = base; n < base + 10; ++n) {
            if (server_) server_->stop(SIGTERM);
            server_.reset();
            int fds[2];
            if (pipe(fds) != 0) return false;
            server_.emplace(std::vector<std::string>{"Xvfb", ":" + std::to_string(n), "-displayfd",
                                                     std::to_string(fds[1]), "-screen", "0", screen,
                                                     "-nolisten", "tcp", "-noreset"},
                            std::vector<std::string>{}, "", "", fds[1]);
            close(fds[1]);
            std::string reported;
            pollfd p{fds[0], POLLIN, 0};
            for (auto end = Clock::now() + 20s; Clock::now() < end && reported.find('\n') == std::string::npos;) {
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

// The panel as it draws itself now, in its own colours.
std::vector<std::uint8_t> panelColours(SynthGUI& panel) {
    std::vector<std::uint8_t> indices(320 * 240);
    panel.markDirty();
    panel.draw(indices.data());
    PaletteEntry palette[256] = {};
    panel.fillPalette(palette);
    std::vector<std::uint8_t> rgb;
    for (std::uint8_t i : indices) rgb.insert(rgb.end(), {palette[i].r, palette[i].g, palette[i].b});
    return rgb;
}

// The panel as the program shows it at start, in its own colours.
std::vector<std::uint8_t> expectedPanel(const std::string& emptyDirectory) {
    SynthGUI panel(320, 240, nullptr, emptyDirectory.c_str());
    return panelColours(panel);
}

// An image of the panel's colours (r, g, b per pixel) of a given size.
struct Picture {
    int width = 320, height = 240;
    std::vector<std::uint8_t> pixels;
};

// The panel at scale, every pixel a square of scale x scale, centred on
// black in a picture of width x height (the panel's own size by default).
Picture scaledPanel(const std::vector<std::uint8_t>& panel, int scale, int width = 0, int height = 0) {
    Picture p;
    p.width = width > 0 ? width : 320 * scale;
    p.height = height > 0 ? height : 240 * scale;
    p.pixels.assign(static_cast<std::size_t>(p.width) * p.height * 3, 0);
    const int left = (p.width - 320 * scale) / 2, top = (p.height - 240 * scale) / 2;
    for (int y = 0; y < 240 * scale; ++y)
        for (int x = 0; x < 320 * scale; ++x)
            std::memcpy(&p.pixels[3 * (static_cast<std::size_t>(top + y) * p.width + left + x)],
                        &panel[3 * (static_cast<std::size_t>(y / scale) * 320 + x / scale)], 3);
    return p;
}

// Pixels of a shot that differ from the expected picture; all of them
// when the shot is not the picture's size.
int differingPixels(const Rgb& shot, const Picture& expected) {
    const int all = expected.width * expected.height;
    if (shot.width != expected.width || shot.height != expected.height) return all;
    int differing = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(all); ++i)
        differing += std::memcmp(&shot.pixels[3 * i], &expected.pixels[3 * i], 3) != 0;
    return differing;
}

// The top-level window of the program, shown at its full size wherever it
// is placed (each SDL places it its own way), or nothing after a generous
// wait. The classic SDL maps it small first and then gives it the video
// mode's size; sdl12-compat makes it at full size and maps it later, and a
// window not yet mapped can take neither the focus nor the pointer.
std::optional<Window> waitForWindow(int width = 320, int height = 240) {
    std::optional<Window> window;
    const bool shown = waitFor(20s, [&window, width, height] {
        window = findWindow(programName());
        return window && window->width == width && window->height == height &&
               output("xwininfo -id " + window->id).find("Map State: IsViewable") != std::string::npos;
    });
    return shown ? window : std::nullopt;
}

// Pixels unlike expected on a shot of the screen at x, y, all of them
// when no shot could be taken. The program can be held still meanwhile
// (SIGSTOP), so that what it shows cannot change while it is taken.
int pixelsUnlike(int x, int y, const Picture& expected, const std::string& shotFile, Child* holdStill = nullptr) {
    const std::string area = std::to_string(expected.width) + "x" + std::to_string(expected.height) + "+" +
                             std::to_string(x) + "+" + std::to_string(y);
    if (holdStill) holdStill->signal(SIGSTOP);
    const bool shot = run("import -window root -crop " + area + " +repage -depth 8 " + shotFile);
    if (holdStill) holdStill->signal(SIGCONT);
    const int all = expected.width * expected.height;
    if (!shot) return all;
    const std::optional<Rgb> image = readPpm(shotFile);
    return image ? differingPixels(*image, expected) : all;
}

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The audio file as SDL's disk driver writes it: 16-bit little-endian
// samples, read as the file grows (each look reads only what was added, so
// looking often stays cheap, also in an emulator).
class GrowingAudio {
public:
    explicit GrowingAudio(std::string path) : path_(std::move(path)) {}

    // Takes in the whole samples written since the last look.
    void update() {
        std::ifstream in(path_, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(2 * samples_.size()));
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t from = samples_.size();
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            samples_.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                         (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
        for (std::size_t i = from; i < samples_.size(); ++i)
            if (samples_[i] != 0) {
                if (first_ == kNone) first_ = i;
                last_ = i;
            }
    }

    const std::vector<std::int16_t>& samples() const { return samples_; }
    std::size_t size() const { return samples_.size(); }
    // The first and the last sample that is not 0, or kNone.
    std::size_t firstSounding() const { return first_; }
    std::size_t lastSounding() const { return last_; }

private:
    std::string path_;
    std::vector<std::int16_t> samples_;
    std::size_t first_ = kNone, last_ = kNone;
};

// The channels of an audio file that holds the program's mono sound, judged
// on s[from, to): the program fills mono buffers and SDL copies each sample
// to every channel of the device, so the largest count (up to 8) of which
// every frame there holds equal samples. from is taken back to a frame's
// start for every count (a multiple of 840); 0 when the range has too
// little sound to tell.
int channelsOf(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    from -= from % 840;
    to = std::min(to, s.size());
    std::size_t sounding = 0;
    for (std::size_t i = from; i < to; ++i) sounding += s[i] != 0;
    if (sounding < 2000) return 0;
    for (std::size_t c = 8; c > 1; --c) {
        bool equal = true;
        for (std::size_t f = from; equal && f + c <= to; f += c)
            for (std::size_t k = 1; equal && k < c; ++k) equal = s[f + k] == s[f];
        if (equal) return static_cast<int>(c);
    }
    return 1;
}

// The first channel of each frame.
std::vector<std::int16_t> firstChannel(const std::vector<std::int16_t>& s, int channels) {
    std::vector<std::int16_t> mono;
    for (std::size_t i = 0; i + channels <= s.size(); i += channels) mono.push_back(s[i]);
    return mono;
}

// The fundamental of s[from, from + count) by normalised autocorrelation:
// the first lag (30 .. 200 Hz) whose correlation comes near the best, so a
// multiple of the period is not taken for it, refined by a parabola.
double fundamentalHz(const std::vector<std::int16_t>& s, std::size_t from, std::size_t count) {
    const int shortest = kRate / 200, longest = kRate / 30;
    std::vector<double> r(longest + 2, 0.0);
    for (int lag = shortest - 1; lag <= longest + 1; ++lag) {
        // Sums of products of 16-bit samples, exact in 64-bit integers (and
        // quick where doubles are emulated, as in the ARM tests).
        std::int64_t xy = 0, xx = 0, yy = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            const std::int64_t a = s[i], b = s[i + lag];
            xy += a * b;
            xx += a * a;
            yy += b * b;
        }
        const double norm = std::sqrt(static_cast<double>(xx) * static_cast<double>(yy));
        r[lag] = xx > 0 && yy > 0 ? static_cast<double>(xy) / norm : 0.0;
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
    void SetUp() override {
        if (!onPath("Xvfb")) return;
        for (const char* tool : {"xdotool", "xwininfo", "xdpyinfo", "import"})
            ASSERT_TRUE(onPath(tool)) << tool << " is missing; tools/setup-machine.sh installs it";
    }
    // The program started under the X server with args, with its audio
    // going to out.raw; its window is to be width x height.
    // extra: more of its environment.
    void startOnDisplay(const std::vector<std::string>& args = {}, int width = 320, int height = 240,
                        std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        for (const char* e : {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIODELAY=10"}) extra.push_back(e);
        extra.push_back("SDL_DISKAUDIOFILE=" + audioFile());
        program.emplace(argv, programEnvironment(extra),
                        dir.path(), dir.file("stderr.txt"));
        window = waitForWindow(width, height);
        ASSERT_TRUE(window) << "no window of class " << programName() << " shown at " << width << " x " << height
                            << " on " << display.name()
                            << "\n"
                            << readTextFile(dir.file("stderr.txt"));
        if (!otherSdlPath().empty()) {
            ASSERT_TRUE(mapsSdlFrom(program->pid(), otherSdlPath()))
                << "the program does not run on the SDL of SYNTH_TEST_SDL_LIBRARY_PATH=" << otherSdlPath();
        }
    }
    // Waits until the window shows expected (the panel's colours at 320 x
    // 240, or a picture of the window's size); false after a generous
    // bound, and the last shot is kept beside the test as NAME-screen.ppm.
    bool waitUntilShown(const std::vector<std::uint8_t>& expected, const std::string& name, int* differing) {
        return waitUntilShown(scaledPanel(expected, 1), name, differing);
    }
    bool waitUntilShown(const Picture& expected, const std::string& name, int* differing, bool wholeScreen = false) {
        const std::string shotFile = dir.file("screen.ppm");
        const bool shown = waitFor(20s, [&] {
            *differing = pixelsUnlike(wholeScreen ? 0 : window->x, wholeScreen ? 0 : window->y, expected, shotFile,
                                      &*program);
            return *differing == 0;
        });
        std::error_code noShot;
        if (!shown)
            std::filesystem::copy_file(shotFile, programName() + "-" + name + "-screen.ppm",
                                       std::filesystem::copy_options::overwrite_existing, noShot);
        return shown;
    }
    // START held, then SELECT: the program ends with status 0.
    void quit() {
        ASSERT_TRUE(run("xdotool windowfocus " + window->id));
        ASSERT_TRUE(run("xdotool keydown Return"));
        ASSERT_TRUE(run("xdotool keydown BackSpace"));
        const std::optional<int> status = program->wait(20s);
        run("xdotool keyup BackSpace keyup Return");
        ASSERT_TRUE(status) << "still running 20 s after START + SELECT";
        EXPECT_EQ(*status, 0) << readTextFile(dir.file("stderr.txt"));
    }
    std::string audioFile() const { return dir.file("out.raw"); }

    TempDir dir;  // the program's working directory: its slots go here
    VirtualDisplay display;
    std::optional<Child> program;
    std::optional<Window> window;
};

TEST_F(ProgramEndToEnd, PlaysNote24WhileBIsHeldSavesASlotAndQuitsOnStartSelect) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    std::string why;
    ASSERT_TRUE(display.start(&why)) << why;
    startOnDisplay();
    ASSERT_TRUE(run("xdotool windowfocus " + window->id));

    // The window shows the panel as it draws itself at start-up.
    TempDir empty;
    int differing = 0;
    EXPECT_TRUE(waitUntilShown(expectedPanel(empty.path()), "start", &differing))
        << differing << " pixels of the window unlike the panel";

    // Some silence first, so that the note's start stands clear: a tenth of
    // a second of the stereo an SDL may write, a fifth of mono.
    constexpr std::uintmax_t kLeadBytes = kRate / 10 * 2 * 2;
    std::error_code noFile;
    ASSERT_TRUE(waitFor(20s, [&] { return std::filesystem::file_size(audioFile(), noFile) >= kLeadBytes && !noFile; }))
        << "the audio file stays below " << kLeadBytes << " bytes";

    // B held until the file holds half a second of the note, however long
    // the audio thread takes to write it. Its first stretch tells how many
    // channels SDL writes.
    ASSERT_TRUE(run("xdotool keydown b"));
    GrowingAudio audio(audioFile());
    int channels = 0;
    const bool played = waitFor(30s, [&] {
        audio.update();
        const std::size_t first = audio.firstSounding();
        if (first == kNone) return false;
        if (channels == 0) channels = channelsOf(audio.samples(), first, audio.size() - 64);  // the end may be torn
        return channels != 0 && audio.size() >= first + static_cast<std::size_t>(channels) * kRate / 2;
    });
    ASSERT_TRUE(run("xdotool keyup b"));
    ASSERT_TRUE(played) << "no half second of sound 30 s after B went down";

    // Let it sound out: a quarter of a second of silence after its end.
    ASSERT_TRUE(waitFor(30s, [&] {
        audio.update();
        return audio.size() >= audio.lastSounding() + static_cast<std::size_t>(channels) * (kRate / 4 + 64);
    })) << "the note goes on 30 s after B was let go";

    // The mouse clicks the save button: slot 0 is written here.
    ASSERT_TRUE(run("xdotool mousemove --window " + window->id + " 258 232 click 1"));
    const auto saved = [&] { return std::filesystem::file_size(dir.file("PRG00.QRB"), noFile) == 208u && !noFile; };
    EXPECT_TRUE(waitFor(20s, saved)) << "the save button saved no slot here";

    quit();

    audio.update();  // all of it now
    EXPECT_EQ(channelsOf(audio.samples(), audio.firstSounding(), audio.lastSounding() + 1), channels)
        << "the sound goes on in another layout than it began";
    const std::vector<std::int16_t> s = firstChannel(audio.samples(), channels);
    const std::size_t first = audio.firstSounding() / channels, last = audio.lastSounding() / channels;
    const double toneSeconds = static_cast<double>(last - first) / kRate;
    EXPECT_GE(toneSeconds, 0.49);
    EXPECT_GT(first, static_cast<std::size_t>(kRate / 20)) << "sound before B was pressed";
    EXPECT_GT(s.size() - last, static_cast<std::size_t>(kRate / 5)) << "no silence after the release";

    int peak = 0;
    for (std::size_t i = first; i <= last; ++i) peak = std::max(peak, std::abs(int{s[i]}));
    EXPECT_GT(peak, 16000);
    const std::size_t window1 = first + kRate / 10, span = kRate / 8;
    ASSERT_LT(window1 + span + kRate / 30, last);
    const double hz = fundamentalHz(s, window1, span);
    std::printf("%s: %d channel(s) in the audio file; tone of %.3f s at %.2f Hz, peak %d, %.3f s of silence after it\n",
                programName().c_str(), channels, toneSeconds, hz, peak, static_cast<double>(s.size() - last) / kRate);
    EXPECT_NEAR(hz, kNote24Hz, kNote24Hz * 0.005) << "not note 24";
    const std::size_t window2 = last - span - kRate / 30 - kRate / 20;
    EXPECT_NEAR(fundamentalHz(s, window2, span), kNote24Hz, kNote24Hz * 0.005) << "the pitch drifted";
}

TEST_F(ProgramEndToEnd, ADamagedSlotShowsErrForTwoSecondsThenItsNumber) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    dir.writeText("PRG01.QRB", "too short");
    std::string why;
    ASSERT_TRUE(display.start(&why)) << why;
    startOnDisplay();

    // The same panel here, over the same slots, is what the window must show.
    TempDir twinDir;
    twinDir.writeText("PRG01.QRB", "too short");
    SynthGUI twin(320, 240, nullptr, twinDir.path().c_str());
    const std::vector<std::uint8_t> atStart = panelColours(twin);
    GUIWidget* next = twin.widgetById(45);
    twin.pointerMove(next->x() + 8, next->y() + 4);
    twin.pointerDown();
    twin.pointerUp();
    ASSERT_TRUE(twin.lcdShowsMessage());
    const std::vector<std::uint8_t> withErr = panelColours(twin);
    twin.tick(0);
    twin.tick(SynthGUI::kLcdMessageMs);
    ASSERT_FALSE(twin.lcdShowsMessage());
    const std::vector<std::uint8_t> withNumber = panelColours(twin);

    int differing = 0;
    ASSERT_TRUE(waitUntilShown(atStart, "start", &differing)) << differing << " pixels unlike the panel at start";
    const auto clicked = Clock::now();
    ASSERT_TRUE(run("xdotool mousemove --window " + window->id + " " + std::to_string(next->x() + 8) + " " +
                    std::to_string(next->y() + 4) + " click 1"));
    // The program is held still while each shot is taken, so the message
    // cannot end between the look and the shot.
    EXPECT_TRUE(waitUntilShown(withErr, "err", &differing)) << differing << " pixels unlike the panel showing Err";
    EXPECT_TRUE(waitUntilShown(withNumber, "number", &differing))
        << differing << " pixels unlike the panel showing slot 1 again";
    const double seconds = std::chrono::duration<double>(Clock::now() - clicked).count();
    EXPECT_GE(seconds, SynthGUI::kLcdMessageMs / 1000.0 - 0.01) << "Err gave way too soon";

    quit();
}

TEST_F(ProgramEndToEnd, WithoutAVideoDeviceItCannotInitializeSdl) {
    Child failing({kProgram},
                  programEnvironment({"SDL_VIDEODRIVER=no-such-driver", "SDL_AUDIODRIVER=disk",
                                      "SDL_DISKAUDIOFILE=" + dir.file("out.raw")}),
                  dir.path(), dir.file("stderr.txt"));
    const std::optional<int> status = failing.wait(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(readTextFile(dir.file("stderr.txt")), "Couldn't initialize SDL\n");
}

TEST_F(ProgramEndToEnd, WithoutAnAudioDeviceItSaysWhyAndStops) {
    Child failing({kProgram},
                  programEnvironment({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                                      "SDL_DISKAUDIOFILE=" + dir.file("no-such-directory/out.raw")}),
                  dir.path(), dir.file("stderr.txt"));
    const std::optional<int> status = failing.wait(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    const std::string message = readTextFile(dir.file("stderr.txt"));
    const std::string start = "Couldn't start audio: ";
    const std::size_t at = message.rfind(start);
    ASSERT_NE(at, std::string::npos) << message;
    EXPECT_GT(message.size(), at + start.size() + 1) << "SDL's reason is missing: " << message;
    EXPECT_EQ(message.back(), '\n');
}

#if SYNTH_TEST_DESKTOP
// SDL starts without an audio device and only says so then; the audio step
// came after the joystick's, whose "There are 0 joysticks available" was
// once what the program gave as the audio's reason. sdl12-compat refuses
// an unknown audio driver when SDL starts instead.
TEST_F(ProgramEndToEnd, WithoutASoundDeviceItSaysSoAndHowToPlayIntoAFile) {
    Child failing({kProgram},
                  programEnvironment({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=no-such-audio-driver"}), dir.path(),
                  dir.file("stderr.txt"));
    const std::optional<int> status = failing.wait(20s);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 1);
    const std::string message = readTextFile(dir.file("stderr.txt"));
    EXPECT_EQ(message.find("joystick"), std::string::npos) << "another step's error: " << message;
    if (message != "Couldn't initialize SDL\n") {
        const std::size_t at = message.find("Couldn't start audio: ");
        ASSERT_NE(at, std::string::npos) << message;
        const std::size_t hint = message.find('\n', at) + 1;
        EXPECT_EQ(message.substr(hint), programName() +
                                            ": is a sound server (PulseAudio, PipeWire) or a sound card there? "
                                            "Without a sound device, SDL_AUDIODRIVER=disk plays into a file "
                                            "(SDL_DISKAUDIOFILE, sdlaudio.raw by default)\n");
    }
}

TEST_F(ProgramEndToEnd, AtScaleThreeTheWindowIsThePanelThreeTimesAndADragTurnsAKnobAThirdAsFar) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    std::string why;
    ASSERT_TRUE(display.start(&why, "1920x1080x24")) << why;
    startOnDisplay({"--scale", "3"}, 960, 720);
    TempDir empty;
    int differing = 0;
    EXPECT_TRUE(waitUntilShown(scaledPanel(expectedPanel(empty.path()), 3), "scale-3", &differing))
        << differing << " pixels of the window unlike the panel at 3";

    // The same drag at scale 1 on a panel of its own: the cutoff knob 10
    // pixels down, 10 steps, which its LCD shows. (A saved slot would hold
    // the cutoff as the synth's modulation has moved it meanwhile, which
    // depends on how long the program has played.)
    SynthGUI twin(320, 240, nullptr, empty.path().c_str());
    const GUIWidget* cutoff = twin.widgetById(33);
    const int x = cutoff->x() + 8, y = cutoff->y() + 4;
    const int before = cutoff->value();
    twin.pointerMove(x, y);
    twin.pointerDown();
    twin.pointerMove(x, y + 10);
    twin.pointerUp();
    ASSERT_EQ(cutoff->value(), before - 10);

    // 30 screen pixels at 3; anywhere within a pixel's square is the pixel.
    const std::string at = " --window " + window->id + " ";
    ASSERT_TRUE(run("xdotool mousemove" + at + std::to_string(3 * x + 1) + " " + std::to_string(3 * y + 2) +
                    " mousedown 1 mousemove" + at + std::to_string(3 * x + 1) + " " + std::to_string(3 * y + 32) +
                    " mouseup 1"));
    EXPECT_TRUE(waitUntilShown(scaledPanel(panelColours(twin), 3), "dragged", &differing))
        << differing << " pixels of the window unlike the panel after the same drag at scale 1";
    // SAVE at its place times 3.
    ASSERT_TRUE(run("xdotool mousemove" + at + std::to_string(3 * 258 + 2) + " " + std::to_string(3 * 232) + " click 1"));
    std::error_code noFile;
    EXPECT_TRUE(waitFor(20s, [&] { return std::filesystem::file_size(dir.file("PRG00.QRB"), noFile) == 208u && !noFile; }))
        << "the save button saved no slot here";
    quit();
}

TEST_F(ProgramEndToEnd, TheWindowTakesTheLargestFactorThatFitsTheScreenWithRoomToSpare) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    struct Case {
        const char* screen;
        int scale;
    };
    const Case cases[] = {{"1920x1080x24", 4}, {"1366x768x24", 2}};
    TempDir empty;
    const std::vector<std::uint8_t> panel = expectedPanel(empty.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        VirtualDisplay screen;
        std::string why;
        ASSERT_TRUE(screen.start(&why, c.screen)) << why;
        startOnDisplay({}, 320 * c.scale, 240 * c.scale);
        int differing = 0;
        EXPECT_TRUE(waitUntilShown(scaledPanel(panel, c.scale), "default-scale", &differing))
            << differing << " pixels of the window unlike the panel at " << c.scale;
        quit();
    }
}

TEST_F(ProgramEndToEnd, F11AndAltReturnSwitchToAFullScreenCentredOnBlackAndBackWithoutPressingStart) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    std::string why;
    ASSERT_TRUE(display.start(&why, "1920x1080x24")) << why;
    // With no window manager to make a full screen fill the display, SDL2
    // (under sdl12-compat) leaves it where the window was, which it would
    // centre: the window goes to the corner.
    startOnDisplay({"--scale", "2"}, 640, 480, {"SDL_VIDEO_WINDOW_POS=0,0"});
    TempDir empty;
    const std::vector<std::uint8_t> panel = expectedPanel(empty.path());
    // The whole screen: the panel at 4 (1280 x 960) at 320, 60.
    const Picture full = scaledPanel(panel, 4, 1920, 1080), inWindow = scaledPanel(panel, 2);
    int differing = 0;
    ASSERT_TRUE(waitUntilShown(inWindow, "window", &differing)) << differing << " pixels unlike the panel at 2";

    ASSERT_TRUE(run("xdotool windowfocus " + window->id));
    ASSERT_TRUE(run("xdotool key F11"));
    EXPECT_TRUE(waitUntilShown(full, "f11-full-screen", &differing, true))
        << differing << " pixels of the screen unlike the panel at 4 centred on black";
    ASSERT_TRUE(run("xdotool key F11"));
    window = waitForWindow(640, 480);
    ASSERT_TRUE(window) << "no window at 640 x 480 after the second F11";
    EXPECT_TRUE(waitUntilShown(inWindow, "f11-window", &differing)) << differing << " pixels unlike the panel at 2";

    // Alt+Return held, and SELECT pressed meanwhile: had Return pressed
    // START, START + SELECT would end the program before it could take the
    // F11 that follows.
    ASSERT_TRUE(run("xdotool windowfocus " + window->id));
    ASSERT_TRUE(run("xdotool keydown alt+Return"));
    EXPECT_TRUE(waitUntilShown(full, "alt-return-full-screen", &differing, true))
        << differing << " pixels of the screen unlike the panel at 4 centred on black";
    ASSERT_TRUE(run("xdotool keydown BackSpace keyup BackSpace keyup Return keyup alt key F11"));
    window = waitForWindow(640, 480);
    ASSERT_TRUE(window) << "no window at 640 x 480 after Alt+Return and F11\n" << readTextFile(dir.file("stderr.txt"));
    EXPECT_FALSE(program->wait(0ms)) << "the program ended";
    quit();
}

// A user's ways to end a program on the desktop, each as START + SELECT:
// audio stopped, the panel gone, status 0.
TEST_F(ProgramEndToEnd, ClosingTheWindowSigtermSigintAndSighupEndItWithStatusZero) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    std::string why;
    ASSERT_TRUE(display.start(&why)) << why;
    struct Case {
        const char* name;
        int signal;  // 0: the window closed by its window manager's message
    } cases[] = {{"window closed", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOnDisplay({"--scale", "1"});
        if (c.signal == 0) {
            ASSERT_TRUE(run(std::string(SYNTH_WINDOW_CLOSER) + " " + window->id));
        } else {
            program->signal(c.signal);
        }
        const std::optional<int> status = program->wait(20s);
        ASSERT_TRUE(status) << "still running 20 s later";
        EXPECT_EQ(*status, 0) << readTextFile(dir.file("stderr.txt"));
    }
}

// Holds the program's main thread (the one that saves slots) at its next
// entry to fsync, where a save makes its written temporary durable before
// renaming it over the slot, by tracing it: a signal sent then arrives
// while the save is half done, every time, without any guess at how long a
// save takes. Only the main thread is traced; the audio thread runs on.
class SaveHold {
public:
    explicit SaveHold(pid_t pid) : pid_(pid) {}
    ~SaveHold() { release(); }
    SaveHold(const SaveHold&) = delete;
    SaveHold& operator=(const SaveHold&) = delete;

    // Attaches and stops the thread; false with the reason when the system
    // lets no process trace another (a sandbox, an emulator).
    bool attach(std::string* why) {
        if (ptrace(PTRACE_SEIZE, pid_, nullptr, PTRACE_O_TRACESYSGOOD) != 0) {
            *why = std::string("cannot trace the program: ") + std::strerror(errno);
            return false;
        }
        attached_ = true;
        if (ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) != 0 || !nextStop(20s)) {
            *why = "the traced program did not stop";
            return false;
        }
        return true;
    }
    // Lets the thread run until it enters fsync or fdatasync, and holds it
    // there; false if it did not within bound (or ended).
    bool runToFlush(std::chrono::milliseconds bound) {
        const auto end = Clock::now() + bound;
        int deliver = 0;
        for (;;) {
            if (ptrace(PTRACE_SYSCALL, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0)
                return false;
            deliver = 0;
            if (!nextStop(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()))) return false;
            if (WSTOPSIG(status_) == (SIGTRAP | 0x80)) {
                __ptrace_syscall_info info{};
                if (ptrace(PTRACE_GET_SYSCALL_INFO, pid_, reinterpret_cast<void*>(sizeof info), &info) <= 0)
                    return false;
                if (info.op == PTRACE_SYSCALL_INFO_ENTRY && (info.entry.nr == SYS_fsync || info.entry.nr == SYS_fdatasync))
                    return true;
            } else if (status_ >> 16 == 0) {
                deliver = WSTOPSIG(status_);  // a signal for the thread: passed on
            }
        }
    }
    // Lets it go on untraced; a signal sent meanwhile stays pending for it.
    void release() {
        if (!attached_) return;
        attached_ = false;
        if (ptrace(PTRACE_DETACH, pid_, nullptr, nullptr) == 0) return;
        // Running: stopped first, as a detach needs.
        if (ptrace(PTRACE_INTERRUPT, pid_, nullptr, nullptr) == 0 && nextStop(20s))
            ptrace(PTRACE_DETACH, pid_, nullptr, nullptr);
    }

private:
    // Waits for the thread's next stop within bound; false if it did not
    // stop, or ended.
    bool nextStop(std::chrono::milliseconds bound) {
        const bool stopped = waitFor(std::max(bound, 0ms), [this] {
            const pid_t r = waitpid(pid_, &status_, __WALL | WNOHANG);
            return r == pid_;
        }, 1ms);
        return stopped && WIFSTOPPED(status_);
    }

    pid_t pid_;
    bool attached_ = false;
    int status_ = 0;
};

// The names in a directory that are a save's temporary: the slot's name,
// then ".part" and six letters or digits.
std::vector<std::string> temporariesIn(const std::string& directory) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().filename().string().find(".part") != std::string::npos)
            found.push_back(entry.path().filename().string());
    return found;
}

// Runs what it is given over and over on a thread of its own until it is
// destroyed (also when an assertion leaves the test early).
class Repeating {
public:
    explicit Repeating(std::function<void()> what)
        : thread_([this, what = std::move(what)] {
              while (!stop_.load()) what();
          }) {}
    ~Repeating() {
        stop_ = true;
        thread_.join();
    }
    Repeating(const Repeating&) = delete;
    Repeating& operator=(const Repeating&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A signal that quits the program around a save of slot 0 leaves the slot
// as it was or as the save made it, whole and loadable, never a temporary,
// and the program ends with status 0 as after START + SELECT: the signal
// only asks the main loop to end, so a save it interrupts is finished
// first. The signal comes while the save is half done (its temporary
// written, not yet flushed or renamed: the program held there), right after a save,
// or while SAVE is clicked over and over, where each outcome is checked
// wherever in a save the signal fell.
TEST_F(ProgramEndToEnd, ASignalAroundASaveLeavesTheOldSlotOrTheNewOneWholeAndNoTemporary) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    std::string why;
    ASSERT_TRUE(display.start(&why)) << why;

    // The slot before: a program whose voice 1 plays in octave 5. The
    // program sets its voices back to octave 2 at start, so what it saves
    // differs from this.
    TempDir oldDir;
    programs::NotePlayerSettings player;
    player.voiceOctave[0] = 5;
    {
        SynthGUI maker(320, 240, &player, oldDir.path().c_str());
        ASSERT_EQ(maker.saveCurrentProgram(), 0);
    }
    const std::vector<char> before = oldDir.read("PRG00.QRB");
    ASSERT_EQ(before.size(), 208u);

    enum class When { HalfDone, AfterASave, WhileSavingOverAndOver };
    struct Case {
        const char* name;
        int signal;
        When when;
    };
    const Case cases[] = {
        {"SIGTERM while a save is half done", SIGTERM, When::HalfDone},
        {"SIGHUP while a save is half done", SIGHUP, When::HalfDone},
        {"SIGINT while a save is half done", SIGINT, When::HalfDone},
        {"SIGTERM after a save", SIGTERM, When::AfterASave},
        {"SIGHUP after a save", SIGHUP, When::AfterASave},
        {"SIGINT after a save", SIGINT, When::AfterASave},
        {"SIGTERM while saving over and over", SIGTERM, When::WhileSavingOverAndOver},
        {"SIGHUP while saving over and over", SIGHUP, When::WhileSavingOverAndOver},
        {"SIGINT while saving over and over", SIGINT, When::WhileSavingOverAndOver},
    };
    const std::string slot = dir.file("PRG00.QRB");
    const auto slotBytes = [&] { return dir.read("PRG00.QRB"); };
    const std::vector<std::uint8_t> atStart = expectedPanel(oldDir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("PRG00.QRB", before);
        startOnDisplay({"--scale", "1"});
        // A click before the program's first frame can be lost (on
        // sdl12-compat on a loaded machine it was, every time): the panel
        // with the old slot loaded is shown first.
        int differing = 0;
        ASSERT_TRUE(waitUntilShown(atStart, "start", &differing)) << differing << " pixels unlike the panel at start";
        const std::string save = "xdotool mousemove --window " + window->id + " 258 232";
        std::vector<char> halfDone;  // the temporary as the held save left it
        std::optional<Repeating> clicking;
        if (c.when == When::HalfDone) {
            SaveHold hold(program->pid());
            if (!hold.attach(&why)) {
                hold.release();
                program->stop(SIGKILL);
                GTEST_SKIP() << why;
            }
            ASSERT_TRUE(run(save + " click 1"));
            ASSERT_TRUE(hold.runToFlush(20s)) << "no save flushed its temporary 20 s after SAVE was clicked";
            const std::vector<std::string> temporaries = temporariesIn(dir.path());
            ASSERT_EQ(temporaries.size(), 1u) << "the save's temporary is not there";
            EXPECT_EQ(temporaries[0].rfind("PRG00.QRB.part", 0), 0u) << temporaries[0];
            halfDone = dir.read(temporaries[0]);
            EXPECT_EQ(halfDone.size(), 208u) << "the temporary is written whole before it is flushed";
            EXPECT_EQ(slotBytes(), before) << "the slot changed before its temporary was renamed over it";
            program->signal(c.signal);
            hold.release();
        } else {
            if (c.when == When::AfterASave) {
                ASSERT_TRUE(run(save + " click 1"));
            } else {
                // Each click moved onto SAVE in its own xdotool, as the single
                // clicks are: on sdl12-compat, clicks after a separate move,
                // or repeated after one move with a pause between, saved
                // nothing on a loaded machine. Clicked until the program has
                // ended; what the clicks do meanwhile is checked whenever the
                // signal comes.
                clicking.emplace([&save] { run(save + " click 1"); });
            }
            // The first save is done when the slot holds other bytes; a
            // slot always holds one whole version (it is renamed into place).
            ASSERT_TRUE(waitFor(20s, [&] { return slotBytes() != before; })) << "SAVE saved nothing 20 s after";
            program->signal(c.signal);
        }
        const std::optional<int> status = program->wait(20s);
        clicking.reset();
        ASSERT_TRUE(status) << "still running 20 s after the signal";
        EXPECT_EQ(*status, 0) << readTextFile(dir.file("stderr.txt"));

        EXPECT_EQ(temporariesIn(dir.path()), std::vector<std::string>{}) << "a temporary was left";
        const std::vector<char> after = slotBytes();
        programs::ProgramImage loaded;
        EXPECT_EQ(programs::readProgramFile(slot.c_str(), programs::kSynthSampleFormat, &loaded), 0)
            << "the slot does not load";
        EXPECT_NE(after, before) << "the save that came before the signal is lost";
        if (c.when == When::HalfDone) {
            EXPECT_EQ(after, halfDone) << "the held save was not finished as it was written";
        }
    }
}
#endif

#if SYNTH_TEST_MIDI
// A JACK server of the test's own, on the dummy driver (no sound card), named
// after the test's process and flavour so that tests running side by side
// never share one: every JACK client of this process and of its children
// finds it through JACK_DEFAULT_SERVER.
class JackServer {
public:
    ~JackServer() {
        if (server_) server_->stop(SIGTERM);  // lets it take down its shared memory
    }

    bool start(const std::string& logFile, std::string* why) {
        name_ = "synth-e2e-" + programName() + "-" + std::to_string(getpid());
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        server_.emplace(std::vector<std::string>{"jackd", "--no-realtime", "-d", "dummy", "-r", "44100", "-p", "512"},
                        std::vector<std::string>{}, "", logFile);
        // Ready when a client can open; JACK's own lines about a server not
        // yet there are kept quiet while the test looks.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        // The probe's name is the process's own: JACK's clients of one name
        // on different servers would share their sockets.
        const std::string probe = "e2e-probe-" + std::to_string(getpid());
        const bool ready = waitFor(20s, [&probe] {
            jack_client_t* client = jack_client_open(probe.c_str(), JackNoStartServer, nullptr);
            if (client != nullptr) jack_client_close(client);
            return client != nullptr;
        }, 50ms);
        if (!ready) *why = "no JACK server " + name_ + " 20 s after it was started:\n" + readTextFile(logFile);
        return ready;
    }

private:
    std::optional<Child> server_;
    std::string name_;
};

// The options end the program before SDL comes up: help and the port list
// with status 0, bad usage with 2 and the reason. No JACK server has the
// name set here, so the list comes from the ALSA sequencer or from none.
TEST_F(ProgramEndToEnd, OptionsThatEndTheProgramAtOnce) {
    setenv("JACK_DEFAULT_SERVER", ("synth-e2e-none-" + std::to_string(getpid())).c_str(), 1);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;  // parts of standard output and standard error
    };
    const bool noSequencer = access("/dev/snd/seq", F_OK) != 0;
    const Case cases[] = {
        {{"--help"}, 0, "--midi-channel N", ""},
        {{"--help"}, 0, "CC 74", ""},
        {{"--midi-list"}, 0, "", noSequencer ? programName() + ": no MIDI input: no JACK server" : ""},
        {{"--midi-channel", "0"}, 2, "", "--midi-channel: '0' is too small (at least 1)\n"},
        {{"--bend-range", "9223372036854775808"}, 2, "", "--bend-range: '9223372036854775808' is too large (at most 24)\n"},
        {{"--scale", "\x1b[2J"}, 2, "", "--scale: '\\x1b[2J' is not a decimal integer (a whole factor from 1 to 8)\n"},
        {{"--no-such-option"}, 2, "", "unknown option --no-such-option\nTry '" + programName() + " --help'.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> argv{kProgram};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Standard output into a file of its own, by way of the kept descriptor.
        const int out = open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(out, 0);
        std::fflush(stdout);
        const int saved = dup(1);
        dup2(out, 1);
        Child child(argv, programEnvironment({"SDL_VIDEODRIVER=no-such-driver"}), dir.path(), dir.file("stderr.txt"), 1);
        dup2(saved, 1);
        close(saved);
        close(out);
        const std::optional<int> status = child.wait(20s);
        ASSERT_TRUE(status);
        EXPECT_EQ(*status, c.status);
        const std::string printed = readTextFile(dir.file("stdout.txt")), said = readTextFile(dir.file("stderr.txt"));
        EXPECT_NE(printed.find(c.out), std::string::npos) << printed;
        EXPECT_NE(said.find(c.err), std::string::npos) << said;
        if (c.err.empty()) {
            EXPECT_EQ(said, "");
        }
    }
}

TEST_F(ProgramEndToEnd, PlaysNote36FromAJackMidiKeyboardAndSelectsTheProgramItChangesTo) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    if (!onPath("jackd"))
        GTEST_SKIP() << "jackd is not installed (tools/setup-machine.sh installs jackd2): no MIDI system to run on";
    std::string why;
    JackServer jack;
    ASSERT_TRUE(jack.start(dir.file("jackd.txt"), &why)) << why;
    ASSERT_TRUE(display.start(&why)) << why;
    startOnDisplay();

    TempDir empty;
    int differing = 0;
    ASSERT_TRUE(waitUntilShown(expectedPanel(empty.path()), "start", &differing))
        << differing << " pixels of the window unlike the panel";
    constexpr std::uintmax_t kLeadBytes = kRate / 10 * 2 * 2;
    std::error_code noFile;
    ASSERT_TRUE(waitFor(20s, [&] { return std::filesystem::file_size(audioFile(), noFile) >= kLeadBytes && !noFile; }))
        << "the audio file stays below " << kLeadBytes << " bytes";

    // The keyboard finds the program's port by its name, holds key 36 for
    // 0.8 s, then changes to program 5.
    constexpr int kProgramSent = 5;
    Child keyboard({SYNTH_MIDI_SENDER, programName() + ":midi-in", "36", "800", std::to_string(kProgramSent), "120"},
                   {}, dir.path(), dir.file("sender.txt"));
    const std::optional<int> sent = keyboard.wait(60s);
    ASSERT_TRUE(sent) << "the MIDI keyboard still runs after 60 s";
    ASSERT_EQ(*sent, 0) << readTextFile(dir.file("sender.txt")) << readTextFile(dir.file("stderr.txt"));

    // The note sounded and has sounded out: a quarter of a second of silence
    // after its end.
    GrowingAudio audio(audioFile());
    int channels = 0;
    ASSERT_TRUE(waitFor(30s, [&] {
        audio.update();
        const std::size_t first = audio.firstSounding();
        if (first == kNone) return false;
        if (channels == 0) channels = channelsOf(audio.samples(), first, audio.lastSounding() + 1);
        return channels != 0 &&
               audio.size() >= audio.lastSounding() + static_cast<std::size_t>(channels) * (kRate / 4 + 64);
    })) << "no note, or one that does not end, 30 s after the keyboard let key 36 go";

    // The panel as the program shows slot 5 of a directory without slots.
    SynthGUI twin(320, 240, nullptr, empty.path().c_str());
    twin.selectProgram(kProgramSent);
    EXPECT_TRUE(waitUntilShown(panelColours(twin), "program", &differing))
        << differing << " pixels of the window unlike the panel with slot " << kProgramSent << " selected";

    quit();

    audio.update();
    const std::vector<std::int16_t> s = firstChannel(audio.samples(), channels);
    const std::size_t first = audio.firstSounding() / channels, last = audio.lastSounding() / channels;
    const double toneSeconds = static_cast<double>(last - first) / kRate;
    // Held 0.8 s of the clock; SDL's disk driver writes about as fast.
    EXPECT_GE(toneSeconds, 0.3);
    EXPECT_LE(toneSeconds, 10.0);
    EXPECT_GT(s.size() - last, static_cast<std::size_t>(kRate / 5)) << "no silence after the note-off";
    int peak = 0;
    for (std::size_t i = first; i <= last; ++i) peak = std::max(peak, std::abs(int{s[i]}));
    EXPECT_GT(peak, 4000);
    const std::size_t span = kRate / 8, window1 = first + kRate / 10;
    ASSERT_LT(window1 + span + kRate / 30, last);
    const double hz = fundamentalHz(s, window1, span);
    std::printf("%s over JACK MIDI: tone of %.3f s at %.2f Hz, peak %d, %.3f s of silence after it\n",
                programName().c_str(), toneSeconds, hz, peak, static_cast<double>(s.size() - last) / kRate);
    EXPECT_NEAR(hz, kNote24Hz, kNote24Hz * 0.005) << "key 36 does not play note 24";
}

// On JACK the program lists the MIDI outputs by their full names and
// connects those --midi-in names, and says which name matched none.
TEST_F(ProgramEndToEnd, ListsJackMidiOutputsAndConnectsThoseMidiInNames) {
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
    if (!onPath("jackd"))
        GTEST_SKIP() << "jackd is not installed (tools/setup-machine.sh installs jackd2): no MIDI system to run on";
    std::string why;
    JackServer jack;
    ASSERT_TRUE(jack.start(dir.file("jackd.txt"), &why)) << why;
    // A source of the test's own: a client with one MIDI output and no
    // process callback, active so that the server connects it.
    const std::string sourceClient = "e2e-source-" + std::to_string(getpid());
    jack_client_t* source = jack_client_open(sourceClient.c_str(), JackNoStartServer, nullptr);
    ASSERT_NE(source, nullptr);
    const std::unique_ptr<jack_client_t, int (*)(jack_client_t*)> closeSource(source, jack_client_close);
    jack_port_t* keys = jack_port_register(source, "keys", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(jack_activate(source), 0);
    const std::string keysName = sourceClient + ":keys";

    const int out = open(dir.file("stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(out, 0);
    Child lister({kProgram, "--midi-list"}, programEnvironment({"SDL_VIDEODRIVER=no-such-driver"}), dir.path(),
                 dir.file("stderr.txt"), -1, -1, out);
    close(out);
    const std::optional<int> listed = lister.wait(20s);
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, 0);
    EXPECT_EQ(readTextFile(dir.file("stdout.txt")), keysName + "\n");
    EXPECT_EQ(readTextFile(dir.file("stderr.txt")), "");

    ASSERT_TRUE(display.start(&why)) << why;
    startOnDisplay({"--midi-in", sourceClient, "--midi-in", "no-such-port"});
    if (HasFailure()) return;
    const std::string ours = programName() + ":midi-in";
    EXPECT_TRUE(waitFor(120s, [&] { return jack_port_connected_to(keys, ours.c_str()) != 0; }))
        << keysName << " is not connected to " << ours << "\n" << readTextFile(dir.file("stderr.txt"));
    const std::string missing = programName() + ": no JACK MIDI port's name contains 'no-such-port'\n";
    EXPECT_TRUE(waitFor(120s, [&] { return readTextFile(dir.file("stderr.txt")).find(missing) != std::string::npos; }))
        << readTextFile(dir.file("stderr.txt"));
    quit();
}

// midi-note-sender --script as a MIDI keyboard that the test plays a few
// lines at a time, each time until the keyboard says that the JACK server
// has passed them on, so that what the program is sent is paced by what the
// test has heard, never by a clock.
class ScriptedKeyboard {
public:
    ~ScriptedKeyboard() {
        if (toKeyboard_ >= 0) close(toKeyboard_);
        if (fromKeyboard_ >= 0) close(fromKeyboard_);
    }

    // The keyboard, started to connect to the port whose name contains port.
    bool start(const std::string& port, const std::string& directory, const std::string& stderrFile) {
        // A keyboard that has ended must fail a write, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2], out[2];
        if (pipe(in) != 0) return false;
        if (pipe(out) != 0) {
            close(in[0]);
            close(in[1]);
            return false;
        }
        keyboard_.emplace(std::vector<std::string>{SYNTH_MIDI_SENDER, port, "--script", "120"},
                          std::vector<std::string>{}, directory, stderrFile, -1, in[0], out[1]);
        close(in[0]);
        close(out[1]);
        toKeyboard_ = in[1];
        fromKeyboard_ = out[0];
        return true;
    }

    // Sends the lines (each ending in a newline); true once the keyboard
    // has said that they reached the port, false when it did not within
    // bound.
    bool play(const std::string& lines, std::chrono::milliseconds bound = 150s) {
        const std::string all = lines + "wait\n";
        if (write(toKeyboard_, all.data(), all.size()) != static_cast<ssize_t>(all.size())) return false;
        std::string said;
        pollfd p{fromKeyboard_, POLLIN, 0};
        for (const auto end = Clock::now() + bound; said.find("sent\n") == std::string::npos;) {
            if (Clock::now() >= end) return false;
            if (poll(&p, 1, 100) > 0) {
                char buffer[64];
                const ssize_t n = read(fromKeyboard_, buffer, sizeof buffer);
                if (n <= 0) return false;  // it ended
                said.append(buffer, static_cast<std::size_t>(n));
            }
        }
        return true;
    }

    // Ends the keyboard's input, which ends it: its status, or nothing if
    // it still runs after bound.
    std::optional<int> finish(std::chrono::milliseconds bound) {
        close(toKeyboard_);
        toKeyboard_ = -1;
        return keyboard_->wait(bound);
    }

private:
    std::optional<Child> keyboard_;
    int toKeyboard_ = -1, fromKeyboard_ = -1;
};

// Notes far shorter than the audio buffer (512 samples, 11.6 ms) and than
// the JACK server's cycle (512 frames): their note-off mostly reaches the
// program in the same pass as their note-on, before the audio has rendered
// either.
class ShortNotesOverJack : public ProgramEndToEnd {
protected:
    // Every test here plays the program under X from a JACK keyboard.
    void SetUp() override {
        ProgramEndToEnd::SetUp();
        if (HasFatalFailure()) return;
        if (!onPath("Xvfb"))
            GTEST_SKIP() << "Xvfb is not installed (tools/setup-machine.sh installs it): no X display to run on";
        if (!onPath("jackd"))
            GTEST_SKIP() << "jackd is not installed (tools/setup-machine.sh installs jackd2): no MIDI system to run on";
    }

    static constexpr int kNotesEach = 20;
    static constexpr int kLengthsMs[] = {0, 1, 3, 5};

    struct Note {
        int ms = 0;
        std::size_t from = 0;       // the audio file's size when it was sent
        std::size_t onset = kNone;  // its first sounding sample, or kNone
        std::size_t end = kNone;    // its last
    };

    // Plays kNotesEach notes of key 36 of each length, the lengths taking
    // turns, each one sent once the one before has sounded out (or, when
    // it did not sound, once two seconds of mono audio have passed, a
    // second of stereo, without it), and each after the lines before.
    // The notes, in the order played.
    std::vector<Note> play(const std::string& before) {
        std::vector<Note> notes;
        std::string why;
        EXPECT_TRUE(jack.start(dir.file("jackd.txt"), &why)) << why;
        EXPECT_TRUE(display.start(&why)) << why;
        if (::testing::Test::HasFailure()) return notes;
        startOnDisplay();
        if (::testing::Test::HasFailure()) return notes;
        std::error_code noFile;
        constexpr std::uintmax_t kLeadBytes = kRate / 10 * 2 * 2;
        EXPECT_TRUE(waitFor(20s, [&] { return std::filesystem::file_size(audioFile(), noFile) >= kLeadBytes && !noFile; }))
            << "the audio file stays below " << kLeadBytes << " bytes";
        ScriptedKeyboard keyboard;
        EXPECT_TRUE(keyboard.start(programName() + ":midi-in", dir.path(), dir.file("sender.txt")));
        if (::testing::Test::HasFailure()) return notes;

        // Silence this long (samples of the file) after a note is its end.
        constexpr std::size_t kSilence = kRate / 10;
        constexpr std::size_t kNoNoteAfter = 2 * kRate;
        audio.emplace(audioFile());
        const auto soundedSince = [this](std::size_t from) {
            return audio->lastSounding() != kNone && audio->lastSounding() >= from;
        };
        for (int round = 0; round < kNotesEach; ++round) {
            for (int ms : kLengthsMs) {
                audio->update();
                Note note;
                note.ms = ms;
                note.from = audio->size();
                if (!keyboard.play(before + "note 36 " + std::to_string(ms) + "\n")) {
                    ADD_FAILURE() << "the keyboard did not send note " << notes.size() << "\n"
                                  << readTextFile(dir.file("sender.txt"));
                    return notes;
                }
                audio->update();
                const std::size_t sentAt = audio->size();
                if (!waitFor(30s, [&] {
                        audio->update();
                        return soundedSince(note.from) || audio->size() >= sentAt + kNoNoteAfter;
                    })) {
                    ADD_FAILURE() << "the audio file stopped growing";
                    return notes;
                }
                if (soundedSince(note.from)) {
                    if (!waitFor(30s, [&] {
                            audio->update();
                            return audio->size() >= audio->lastSounding() + kSilence;
                        })) {
                        ADD_FAILURE() << "a note of " << ms << " ms goes on 30 s after it began";
                        return notes;
                    }
                    const std::vector<std::int16_t>& s = audio->samples();
                    note.onset = note.from;
                    while (s[note.onset] == 0) ++note.onset;
                    note.end = audio->lastSounding();
                }
                notes.push_back(note);
            }
        }
        const std::optional<int> ended = keyboard.finish(20s);
        EXPECT_TRUE(ended && *ended == 0) << readTextFile(dir.file("sender.txt"));
        quit();
        return notes;
    }

    // How many notes of each length sounded, printed with the peaks and
    // lengths of their sound; each length must have sounded every time.
    void expectAllSounded(const std::vector<Note>& notes, const std::string& what) {
        ASSERT_EQ(notes.size(), std::size(kLengthsMs) * kNotesEach);
        audio->update();
        const std::vector<std::int16_t>& s = audio->samples();
        const int channels = std::max(1, channelsOf(s, audio->firstSounding(), audio->lastSounding() + 1));
        for (int ms : kLengthsMs) {
            int sounded = 0, lowest = 1 << 16, highest = 0;
            double shortest = 1e9, longest = 0;
            for (const Note& note : notes) {
                if (note.ms != ms || note.onset == kNone) continue;
                ++sounded;
                int peak = 0;
                for (std::size_t i = note.onset; i <= note.end; ++i) peak = std::max(peak, std::abs(int{s[i]}));
                lowest = std::min(lowest, peak);
                highest = std::max(highest, peak);
                const double seconds = static_cast<double>(note.end - note.onset) / channels / kRate;
                shortest = std::min(shortest, seconds);
                longest = std::max(longest, seconds);
            }
            std::printf("%s over JACK MIDI%s: %d of %d notes of %d ms sounded", programName().c_str(), what.c_str(),
                        sounded, kNotesEach, ms);
            if (sounded > 0)
                std::printf(", peaks %d to %d, sound of %.1f to %.1f ms", lowest, highest, 1000 * shortest,
                            1000 * longest);
            std::printf("\n");
            EXPECT_EQ(sounded, kNotesEach) << "notes of " << ms << " ms" << what;
            if (sounded > 0) {
                EXPECT_GT(lowest, 1000) << "a note of " << ms << " ms" << what << " hardly sounded";
            }
        }
    }

    JackServer jack;
    std::optional<GrowingAudio> audio;
};

TEST_F(ShortNotesOverJack, NotesOfZeroOneThreeAndFiveMillisecondsAllSound) {
    const std::vector<Note> notes = play("");
    if (HasFailure()) return;
    expectAllSounded(notes, "");
}

// A system exclusive message whose 0xF7 never comes, in its own JACK event
// right before each note-on: the note-on's status byte ends it, as any
// status byte does.
TEST_F(ShortNotesOverJack, NotesRightAfterAnUnterminatedSystemExclusiveAllSound) {
    const std::vector<Note> notes = play("send F0 01 02 03\n");
    if (HasFailure()) return;
    expectAllSounded(notes, " after F0 01 02 03");
}
#endif

}  // namespace
