// The plugin's user interface as a host shows it, on a real X server (Xvfb
// of the test's own): found through lilv, loaded from the bundle, made
// inside a window of the test's as its parent and driven through its idle
// interface, beside a real instance of the plugin that the test runs as the
// host's audio side: what the panel writes goes to the instance, what the
// instance notifies goes to the panel. The host's port values move the
// panel's knobs; the wheel over a knob, a drag and a click on a choice's
// button write the ports; the program buttons load the factory programs
// and the panel then looks as the renderer's snapshot of that program;
// SAVE keeps an edited sound for its slot through a saved session.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <lilv/lilv.h>
#include <lv2/ui/ui.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <png.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/PanelControls.h"
#include "lv2/PortTable.h"
#include "tests/lv2/LilvHost.h"
#include "tests/lv2/SavedState.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"

// Xlib after the project's headers: its macros would clash with their names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using controls::ControlId;

bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Xvfb on a display of its own, tried from a number that depends on the
// process id until one starts (it reports its number once it is ready).
class VirtualDisplay {
public:
    ~VirtualDisplay() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool start() {
        const int base = 900 + static_cast<int>(getpid() % 400) * 2;
        for (int n = base; n < base + 10; ++n) {
            int fds[2];
            if (pipe(fds) != 0) return false;
            pid_ = fork();
            if (pid_ == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                const int devnull = open("/dev/null", O_RDWR);
                dup2(devnull, 1);
                dup2(devnull, 2);
                const std::string display = ":" + std::to_string(n), fd = std::to_string(fds[1]);
                execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "800x600x24",
                       "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
                _exit(127);
            }
            close(fds[1]);
            std::string reported;
            pollfd p{fds[0], POLLIN, 0};
            for (auto end = Clock::now() + 20s; Clock::now() < end && reported.find('\n') == std::string::npos;) {
                if (poll(&p, 1, 100) > 0) {
                    char c;
                    if (read(fds[0], &c, 1) != 1) break;
                    reported += c;
                }
            }
            close(fds[0]);
            if (reported.find('\n') != std::string::npos) {
                name_ = ":" + std::to_string(n);
                setenv("DISPLAY", name_.c_str(), 1);
                return true;
            }
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

struct Write {
    std::uint32_t port;
    float value;
};

// The snapshot's pixels, 0x00RRGGBB, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

Picture readPng(const std::string& path) {
    Picture picture;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return picture;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return Picture{};
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Whatever the file's kind, eight-bit RGB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (int y = 0; y < picture.height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < picture.width; ++x)
            picture.pixels.push_back(static_cast<std::uint32_t>(row[3 * x]) << 16 |
                                     static_cast<std::uint32_t>(row[3 * x + 1]) << 8 | row[3 * x + 2]);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return picture;
}

class PluginUi : public ::testing::Test {
protected:
    void SetUp() override {
        if (!run("command -v Xvfb") || !run("command -v xdotool"))
            GTEST_SKIP() << "Xvfb or xdotool is not installed (tools/setup-machine.sh installs both)";
        ASSERT_TRUE(display_.start()) << "no Xvfb could be started";
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
        parent_ = XCreateSimpleWindow(x_, DefaultRootWindow(x_), 0, 0, 640, 480, 0, 0, 0);
        XMapWindow(x_, parent_);
        XFlush(x_);

        // The plugin's audio side, and the UI as lilv finds it beside the
        // plugin, and its binary.
        ASSERT_NE(synth_.instance(), nullptr) << host_.log();
        LilvUIs* uis = lilv_plugin_get_uis(host_.plugin());
        ASSERT_EQ(lilv_uis_size(uis), 1u);
        const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
        EXPECT_STREQ(lilv_node_as_uri(lilv_ui_get_uri(ui)), std::string(lv2::kUiUri).c_str());
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        library_ = dlopen(binary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        const auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library_, "lv2ui_descriptor"));
        ASSERT_NE(entry, nullptr);
        descriptor_ = entry(0);
        ASSERT_NE(descriptor_, nullptr);
        idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
        ASSERT_NE(idle_, nullptr);

        parentFeature_ = {LV2_UI__parent, reinterpret_cast<void*>(parent_)};
        idleFeature_ = {LV2_UI__idleInterface, nullptr};
        map_ = {&host_, [](LV2_URID_Map_Handle h, const char* uri) { return static_cast<testsupport::LilvHost*>(h)->map(uri); }};
        mapFeature_ = {LV2_URID__map, &map_};
        eventTransfer_ = host_.map(LV2_ATOM__eventTransfer);
        const LV2_Feature* features[] = {&parentFeature_, &idleFeature_, &mapFeature_, nullptr};
        handle_ = descriptor_->instantiate(descriptor_, lv2::kPluginUri.data(), bundle, write, this, &widget_, features);
        lilv_free(binary);
        lilv_free(bundle);
        lilv_uis_free(uis);
        ASSERT_NE(handle_, nullptr);
        window_ = reinterpret_cast<Window>(widget_);
        // The host's first values: every port's default, as hosts send them.
        for (const params::Parameter& p : params::kParameters) {
            const float v = p.id == params::ParamId::Cutoff ? 127.0f : 0.0f;
            send(lv2::paramPort(p.id), v);
        }
        ASSERT_TRUE(idleUntil([&] { return !picture(0, 0, 640, 480).empty() && !allBlack(picture(0, 0, 640, 480)); }))
            << "the panel was never drawn";
    }

    void TearDown() override {
        if (handle_ != nullptr) descriptor_->cleanup(handle_);
        if (library_ != nullptr) dlclose(library_);
        if (x_ != nullptr) XCloseDisplay(x_);
    }

    // The UI's writes: a control port's value goes to the instance's port
    // as the host's would; an atom to the instance's input.
    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer) {
        auto* self = static_cast<PluginUi*>(controller);
        if (format == self->eventTransfer_) {
            ASSERT_EQ(port, lv2::kMidiInPort);
            ASSERT_GE(size, sizeof(LV2_Atom));
            const auto* atom = static_cast<const LV2_Atom*>(buffer);
            ASSERT_EQ(size, sizeof(LV2_Atom) + atom->size);
            self->messages_.push_back(self->host_.unmap(atom->type) != nullptr &&
                                              atom->type == self->host_.map(LV2_ATOM__Object)
                                          ? self->host_.unmap(reinterpret_cast<const LV2_Atom_Object*>(atom)->body.otype)
                                          : "not an object");
            self->synth_.atom(0, atom->type, LV2_ATOM_BODY_CONST(atom), atom->size);
            return;
        }
        ASSERT_EQ(format, 0u);
        ASSERT_EQ(size, sizeof(float));
        float v;
        std::memcpy(&v, buffer, sizeof v);
        self->writes_.push_back({port, v});
        const LilvPort* p = lilv_plugin_get_port_by_index(self->host_.plugin(), port);
        ASSERT_NE(p, nullptr);
        self->synth_.setControl(lilv_node_as_string(lilv_port_get_symbol(self->host_.plugin(), p)), v);
    }

    void send(std::uint32_t port, float value) { descriptor_->port_event(handle_, port, sizeof value, 0, &value); }

    // One round of the host: the UI's events, a run of the instance (with
    // its worker's answers after it), what it notified to the UI.
    void step() {
        std::vector<float> out;
        synth_.run(256, out);
        for (const std::vector<std::uint8_t>& atom : synth_.notifications()) {
            const auto* a = reinterpret_cast<const LV2_Atom*>(atom.data());
            if (a->type == host_.map(LV2_ATOM__Object) &&
                reinterpret_cast<const LV2_Atom_Object*>(a)->body.otype == host_.map(LV2_STATE__StateChanged))
                ++stateChanges_;
            descriptor_->port_event(handle_, lv2::kNotifyPort, static_cast<std::uint32_t>(atom.size()),
                                    eventTransfer_, atom.data());
        }
    }

    template <class Done>
    bool idleUntil(Done done) {
        for (const auto end = Clock::now() + 20s;; std::this_thread::sleep_for(10ms)) {
            if (idle_->idle(handle_) != 0) return false;
            step();
            if (idle_->idle(handle_) != 0) return false;
            if (done()) return true;
            if (Clock::now() >= end) return false;
        }
    }

    // The UI window's pixels in a rectangle, 0x00RRGGBB.
    std::vector<std::uint32_t> picture(int x, int y, int w, int h) {
        XSync(x_, False);
        XImage* image = XGetImage(x_, window_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                                  ZPixmap);
        std::vector<std::uint32_t> pixels;
        if (image == nullptr) return pixels;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, i, j)) & 0xFFFFFFu);
        XDestroyImage(image);
        return pixels;
    }
    static bool allBlack(const std::vector<std::uint32_t>& p) {
        for (std::uint32_t c : p)
            if (c != 0) return false;
        return true;
    }
    // A control's 16 x 16 panel pixels, in the window's (twice as large).
    std::vector<std::uint32_t> controlPicture(ControlId id) {
        const controls::PanelControl& c = controls::panelControl(id);
        return picture(c.x * 2, c.y * 2, 32, 32);
    }
    std::string pointerAt(ControlId id) const {
        const controls::PanelControl& c = controls::panelControl(id);
        return "xdotool mousemove --window " + std::to_string(window_) + " " + std::to_string(c.x * 2 + 16) + " " +
               std::to_string(c.y * 2 + 8);
    }
    // xdotool's pointer over a control's centre, then a button: 1 a click,
    // 4 the wheel up.
    void click(ControlId id, int button) {
        const std::string command = pointerAt(id) + " click " + std::to_string(button);
        ASSERT_TRUE(run(command)) << command;
    }
    // The left button held on a control and the pointer moved dy window
    // pixels (up is negative), then let go.
    void drag(ControlId id, int dy) {
        ASSERT_TRUE(run(pointerAt(id) + " mousedown 1"));
        ASSERT_TRUE(idleUntil([] { return true; }));
        for (int moved = 0; moved != dy;) {
            const int by = dy > 0 ? 4 : -4;
            ASSERT_TRUE(run("xdotool mousemove_relative -- 0 " + std::to_string(by)));
            moved += by;
            ASSERT_TRUE(idleUntil([] { return true; }));
        }
        ASSERT_TRUE(run("xdotool mouseup 1"));
    }
    // The instance's state as the host saves it, and what it holds.
    std::string state() { return synth_.saveState(); }

    // The whole window against the renderer's --snapshot of the same
    // program, each of its pixels a kScale x kScale square of the window's.
    ::testing::AssertionResult looksLikeSnapshotOf(int slot) {
        testsupport::TempDirectory dir("lv2-ui-test-");
        {
            std::FILE* score = std::fopen(dir.file("score").c_str(), "w");
            std::fprintf(score, "program %d\n", slot);
            std::fclose(score);
        }
        const testsupport::RunResult r = testsupport::runProgram(
            dir, SYNTH_RENDER_EXE,
            {"--dir", std::string(SYNTH_LV2_PATH) + "/synth.lv2/bank", "--snapshot", "panel.png", "-o", "out.wav",
             "score"});
        if (r.status != 0) return ::testing::AssertionFailure() << "the renderer failed: " << r.err;
        const Picture snapshot = readPng(dir.file("panel.png"));
        constexpr int kScale = 2;
        const std::vector<std::uint32_t> window = picture(0, 0, snapshot.width * kScale, snapshot.height * kScale);
        if (snapshot.pixels.empty() || window.size() != snapshot.pixels.size() * kScale * kScale)
            return ::testing::AssertionFailure() << "no snapshot or no window to compare";
        for (int y = 0; y < snapshot.height * kScale; ++y)
            for (int x = 0; x < snapshot.width * kScale; ++x) {
                const std::uint32_t want = snapshot.pixels[static_cast<std::size_t>(y / kScale * snapshot.width + x / kScale)];
                const std::uint32_t got = window[static_cast<std::size_t>(y * snapshot.width * kScale + x)];
                if (want != got) {
                    char text[96];
                    std::snprintf(text, sizeof text, "window pixel (%d, %d) is %06X, the snapshot's (%d, %d) %06X", x,
                                  y, got, x / kScale, y / kScale, want);
                    return ::testing::AssertionFailure() << text;
                }
            }
        return ::testing::AssertionSuccess();
    }

    VirtualDisplay display_;
    testsupport::LilvHost host_{SYNTH_LV2_PATH};
    testsupport::LilvSynth synth_{host_, 44100.0};
    Display* x_ = nullptr;
    Window parent_ = 0;
    Window window_ = 0;
    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2_URID_Map map_{};
    LV2_Feature parentFeature_{}, idleFeature_{}, mapFeature_{};
    std::uint32_t eventTransfer_ = 0;
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    std::vector<Write> writes_;
    std::vector<std::string> messages_;  // the types of the objects the UI sent the plugin
    int stateChanges_ = 0;               // state:StateChanged the plugin told the host
};

TEST_F(PluginUi, HostValuesMoveTheKnobs) {
    const std::vector<std::uint32_t> open = controlPicture(ControlId::Cutoff);
    send(lv2::paramPort(params::ParamId::Cutoff), 0.0f);
    ASSERT_TRUE(idleUntil([&] { return controlPicture(ControlId::Cutoff) != open; })) << "the cutoff knob stayed";
    const std::vector<std::uint32_t> closed = controlPicture(ControlId::Cutoff);
    send(lv2::paramPort(params::ParamId::Cutoff), 127.0f);
    ASSERT_TRUE(idleUntil([&] { return controlPicture(ControlId::Cutoff) == open; }))
        << "the knob back at 127 looks as it did";
    EXPECT_NE(open, closed);
    EXPECT_TRUE(writes_.empty()) << "the host's own values are not written back";
}

TEST_F(PluginUi, WheelOnAKnobAndAClickOnAChoiceWriteTheirPorts) {
    click(ControlId::Resonance, 4);
    ASSERT_TRUE(idleUntil([&] { return !writes_.empty(); })) << "no port was written";
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].port, lv2::paramPort(params::ParamId::Resonance));
    EXPECT_EQ(writes_[0].value, 1.0f);
    click(ControlId::FilterSlope, 1);
    ASSERT_TRUE(idleUntil([&] { return writes_.size() >= 2; }));
    EXPECT_EQ(writes_[1].port, lv2::paramPort(params::ParamId::FilterSlope));
    EXPECT_EQ(writes_[1].value, 1.0f) << "12 dB to 24 dB";
}

TEST_F(PluginUi, DraggingAKnobWritesItsPortAndThePluginPlaysIt) {
    drag(ControlId::Cutoff, 40);
    ASSERT_TRUE(idleUntil([&] { return !writes_.empty(); })) << "the drag wrote nothing";
    for (const Write& w : writes_) EXPECT_EQ(w.port, lv2::paramPort(params::ParamId::Cutoff));
    const float cutoff = writes_.back().value;
    EXPECT_LT(cutoff, 127.0f) << "dragged down from the top";
    EXPECT_EQ(synth_.control("cutoff"), cutoff);
    const auto index = static_cast<std::size_t>(params::paramIndex(params::ParamId::Cutoff));
    ASSERT_TRUE(idleUntil([&] { return testsupport::settingsOf(testsupport::programOf(state()))[index] == cutoff; }))
        << "the instance does not play the dragged cutoff";
}

TEST_F(PluginUi, ProgramButtonsStepThroughTheFactoryProgramsAndThePanelIsTheirSnapshot) {
    ASSERT_TRUE(idleUntil([&] { return !messages_.empty(); }));
    EXPECT_EQ(messages_, std::vector<std::string>{std::string(lv2::kDescribeUri)})
        << "the panel asks what the plugin plays when it opens";
    click(ControlId::PreviousProgram, 1);
    click(ControlId::NextProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return testsupport::slotOf(state()) == 1; })) << "slot 1 never loaded";
    EXPECT_EQ(messages_.size(), 2u) << "below slot 0 the button sends nothing";
    EXPECT_EQ(messages_.back(), lv2::kSelectProgramUri);
    EXPECT_EQ(testsupport::settingsOf(testsupport::programOf(state())),
              testsupport::settingsOf(testsupport::bankFile(1)));
    EXPECT_TRUE(writes_.empty()) << "a program button writes no port";
    // The window follows once the instance has told the panel.
    ASSERT_TRUE(idleUntil([&] { return looksLikeSnapshotOf(1); })) << looksLikeSnapshotOf(1);

    click(ControlId::NextProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return testsupport::slotOf(state()) == 2; }));
    click(ControlId::PreviousProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return testsupport::slotOf(state()) == 1; }));
    EXPECT_TRUE(looksLikeSnapshotOf(1));
}

TEST_F(PluginUi, SaveKeepsTheEditedProgramForItsSlotThroughASavedSession) {
    click(ControlId::NextProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return testsupport::slotOf(state()) == 1 && looksLikeSnapshotOf(1); }));
    drag(ControlId::Resonance, -40);
    ASSERT_TRUE(idleUntil([&] { return !writes_.empty(); })) << "the drag wrote nothing";
    const auto resonance = static_cast<std::size_t>(params::paramIndex(params::ParamId::Resonance));
    const int edit = static_cast<int>(writes_.back().value);
    ASSERT_TRUE(idleUntil([&] { return testsupport::settingsOf(testsupport::programOf(state()))[resonance] == edit; }));
    const std::vector<int> edited = testsupport::settingsOf(testsupport::programOf(state()));
    ASSERT_NE(edited, testsupport::settingsOf(testsupport::bankFile(1)));

    EXPECT_EQ(stateChanges_, 0);
    click(ControlId::SaveProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return stateChanges_ == 1; })) << "the host never heard that the state changed";
    EXPECT_EQ(messages_.back(), lv2::kSaveProgramUri);

    // Away and back: the slot brings the saved sound, not the bank's.
    click(ControlId::PreviousProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return testsupport::slotOf(state()) == 0; }));
    EXPECT_EQ(testsupport::settingsOf(testsupport::programOf(state())),
              testsupport::settingsOf(testsupport::bankFile(0)));
    click(ControlId::NextProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return testsupport::slotOf(state()) == 1; }));
    EXPECT_EQ(testsupport::settingsOf(testsupport::programOf(state())), edited);

    // The session, saved while slot 0 plays, into a second instance: slot 1
    // is the edited sound there too.
    click(ControlId::PreviousProgram, 1);
    ASSERT_TRUE(idleUntil([&] { return testsupport::slotOf(state()) == 0; }));
    const std::string session = state();
    testsupport::LilvSynth reloaded(host_, 44100.0);
    ASSERT_TRUE(reloaded.restoreState(session));
    std::vector<float> out;
    reloaded.run(64, out);
    reloaded.midi(0, {0xC0, 1});
    reloaded.run(64, out);
    reloaded.run(64, out);
    const std::string after = reloaded.saveState();
    EXPECT_EQ(testsupport::slotOf(after), 1);
    EXPECT_EQ(testsupport::settingsOf(testsupport::programOf(after)), edited);
    // And slot 2, never saved, is still the bank's.
    reloaded.midi(0, {0xC0, 2});
    reloaded.run(64, out);
    reloaded.run(64, out);
    EXPECT_EQ(testsupport::settingsOf(testsupport::programOf(reloaded.saveState())),
              testsupport::settingsOf(testsupport::bankFile(2)));
}

}  // namespace
