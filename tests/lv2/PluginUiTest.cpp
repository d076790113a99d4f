// The plugin's user interface as a host shows it, on a real X server (Xvfb
// of the test's own): found through lilv, loaded from the bundle, made
// inside a window of the test's as its parent and driven through its idle
// interface. The host's port values move the panel's knobs; the wheel over
// a knob and a click on a choice's button write the ports; the program
// buttons write nothing.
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

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controls/PanelControls.h"
#include "lv2/PortTable.h"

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

        // The UI as lilv finds it beside the plugin, and its binary.
        world_ = lilv_world_new();
        LilvNode* path = lilv_new_string(world_, SYNTH_LV2_PATH);
        lilv_world_set_option(world_, LILV_OPTION_LV2_PATH, path);
        lilv_node_free(path);
        lilv_world_load_all(world_);
        LilvNode* uri = lilv_new_uri(world_, std::string(lv2::kPluginUri).c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), uri);
        lilv_node_free(uri);
        ASSERT_NE(plugin, nullptr);
        LilvUIs* uis = lilv_plugin_get_uis(plugin);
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
        const LV2_Feature* features[] = {&parentFeature_, &idleFeature_, nullptr};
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
        if (world_ != nullptr) lilv_world_free(world_);
        if (x_ != nullptr) XCloseDisplay(x_);
    }

    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer) {
        auto* self = static_cast<PluginUi*>(controller);
        ASSERT_EQ(format, 0u);
        ASSERT_EQ(size, sizeof(float));
        float v;
        std::memcpy(&v, buffer, sizeof v);
        self->writes_.push_back({port, v});
    }

    void send(std::uint32_t port, float value) { descriptor_->port_event(handle_, port, sizeof value, 0, &value); }

    template <class Done>
    bool idleUntil(Done done) {
        for (const auto end = Clock::now() + 20s;; std::this_thread::sleep_for(10ms)) {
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
    // xdotool's pointer over a control's centre, then a button: 1 a click,
    // 4 the wheel up.
    void click(ControlId id, int button) {
        const controls::PanelControl& c = controls::panelControl(id);
        const std::string command = "xdotool mousemove --window " + std::to_string(window_) + " " +
                                    std::to_string(c.x * 2 + 16) + " " + std::to_string(c.y * 2 + 8) + " click " +
                                    std::to_string(button);
        ASSERT_TRUE(run(command)) << command;
    }

    VirtualDisplay display_;
    Display* x_ = nullptr;
    Window parent_ = 0;
    Window window_ = 0;
    LilvWorld* world_ = nullptr;
    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    LV2_Feature parentFeature_{}, idleFeature_{};
    LV2UI_Handle handle_ = nullptr;
    LV2UI_Widget widget_ = nullptr;
    std::vector<Write> writes_;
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

TEST_F(PluginUi, WheelOnAKnobAndAClickOnAChoiceWriteTheirPortsAndProgramButtonsNothing) {
    click(ControlId::NextProgram, 1);
    click(ControlId::Resonance, 4);
    ASSERT_TRUE(idleUntil([&] { return !writes_.empty(); })) << "no port was written";
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].port, lv2::paramPort(params::ParamId::Resonance)) << "the program button wrote nothing first";
    EXPECT_EQ(writes_[0].value, 1.0f);
    click(ControlId::FilterSlope, 1);
    ASSERT_TRUE(idleUntil([&] { return writes_.size() >= 2; }));
    EXPECT_EQ(writes_[1].port, lv2::paramPort(params::ParamId::FilterSlope));
    EXPECT_EQ(writes_[1].value, 1.0f) << "12 dB to 24 dB";
}

}  // namespace
