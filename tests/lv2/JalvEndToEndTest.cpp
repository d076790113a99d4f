// The plugin in a real host on a real audio server: jalv runs it as a JACK
// client on a JACK server of the test's own (the dummy driver at 48,000
// Hz, so the resampler is in the path), a keyboard client of the test
// plays a note into its MIDI port and a recorder client takes its output.
// The note sounds as late as the latency port says (counted in samples that
// went through the graph, never in time), and stops when it is let go.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lv2/SynthPlugin.h"
#include "tests/support/TempDirectory.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

template <class Done>
bool waitFor(std::chrono::milliseconds bound, Done done) {
    for (const auto end = Clock::now() + bound;; std::this_thread::sleep_for(20ms)) {
        if (done()) return true;
        if (Clock::now() >= end) return false;
    }
}

// A program of the test's, ended with it.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& outFile,
          int stdinFd = -1) {
        pid_ = fork();
        if (pid_ != 0) return;
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(out, 2);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(stdinFd >= 0 ? stdinFd : devnull, 0);
        for (int fd = 3; fd < 256; ++fd) close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool running() {
        if (pid_ <= 0) return false;
        return waitpid(pid_, nullptr, WNOHANG) == 0;
    }
    // SIGTERM (a JACK server then takes down its shared memory), SIGKILL if
    // it has not gone within a generous bound.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!waitFor(10s, [this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; })) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The keyboard: a MIDI output port that sends what the test asks for at the
// start of the next cycle, noting that cycle's first frame.
struct Keyboard {
    jack_port_t* port = nullptr;
    std::atomic<int> send{0};  // 0 nothing, else the status byte, 0x90 or 0x80
    std::atomic<jack_nframes_t> sentAt{0};
    std::atomic<bool> sent{false};
    jack_client_t* client = nullptr;

    static int process(jack_nframes_t frames, void* arg) {
        auto* k = static_cast<Keyboard*>(arg);
        void* buffer = jack_port_get_buffer(k->port, frames);
        jack_midi_clear_buffer(buffer);
        const int status = k->send.exchange(0);
        if (status != 0) {
            const jack_midi_data_t note[3] = {static_cast<jack_midi_data_t>(status), 48, 100};
            jack_midi_event_write(buffer, 0, note, 3);
            k->sentAt = jack_last_frame_time(k->client);
            k->sent = true;
        }
        return 0;
    }
};

// The recorder: every sample of its input, and each cycle's first frame on
// the server's clock, into room made before it starts. Delays are counted
// in the samples that passed through the graph, so that a cycle the server
// skips on a busy machine (its clock jumps) counts for nothing.
struct Recorder {
    jack_port_t* port = nullptr;
    jack_client_t* client = nullptr;
    std::vector<float> samples = std::vector<float>(48000 * 120);
    std::vector<jack_nframes_t> cycleFrame = std::vector<jack_nframes_t>(20000);
    std::vector<std::size_t> cycleStart = std::vector<std::size_t>(20000);
    std::atomic<std::size_t> count{0};
    std::atomic<std::size_t> cycles{0};

    static int process(jack_nframes_t frames, void* arg) {
        auto* r = static_cast<Recorder*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(r->port, frames));
        const std::size_t at = r->count.load();
        const std::size_t cycle = r->cycles.load();
        if (cycle < r->cycleFrame.size()) {
            r->cycleFrame[cycle] = jack_last_frame_time(r->client);
            r->cycleStart[cycle] = at;
            r->cycles = cycle + 1;
        }
        const std::size_t n = std::min<std::size_t>(frames, r->samples.size() - at);
        std::copy(in, in + n, r->samples.begin() + static_cast<std::ptrdiff_t>(at));
        r->count = at + n;
        return 0;
    }
    // Where the cycle that began at frame starts among the samples.
    std::optional<std::size_t> indexOfCycle(jack_nframes_t frame) const {
        for (std::size_t c = 0; c < cycles.load(); ++c)
            if (cycleFrame[c] == frame) return cycleStart[c];
        return std::nullopt;
    }
};

TEST(JalvEndToEnd, PlaysANoteAsLateAsItsLatencyPortSaysAndStopsIt) {
    if (!onPath("jackd") || !onPath("jalv"))
        GTEST_SKIP() << "jackd or jalv is not installed (tools/setup-machine.sh installs both)";
    testsupport::TempDirectory dir("lv2-jalv-");
    const std::string server = "synth-lv2-e2e-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    Child jackd({"jackd", "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "512"}, {}, dir.file("jackd.txt"));
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    const std::string suffix = std::to_string(getpid());
    jack_client_t* keyboardClient = nullptr;
    ASSERT_TRUE(waitFor(20s, [&] {
        keyboardClient = jack_client_open(("lv2-e2e-keys-" + suffix).c_str(), JackNoStartServer, nullptr);
        return keyboardClient != nullptr;
    })) << "no JACK server:\n" << testsupport::readTextFile(dir.file("jackd.txt"));
    jack_client_t* recorderClient = jack_client_open(("lv2-e2e-rec-" + suffix).c_str(), JackNoStartServer, nullptr);
    ASSERT_NE(recorderClient, nullptr);

    // jalv with its standard input held open: it reads commands there.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    const std::string name = "synth-jalv-" + suffix;
    Child jalv({"jalv", "-x", "-n", name, std::string(lv2::kPluginUri)},
               {"LV2_PATH=" + std::string(SYNTH_LV2_PATH)}, dir.file("jalv.txt"), input[0]);
    close(input[0]);
    ASSERT_TRUE(waitFor(20s, [&] {
        return jack_port_by_name(keyboardClient, (name + ":midi_in").c_str()) != nullptr &&
               jack_port_by_name(keyboardClient, (name + ":out").c_str()) != nullptr;
    })) << "jalv's ports never appeared:\n" << testsupport::readTextFile(dir.file("jalv.txt"));

    Keyboard keyboard;
    keyboard.client = keyboardClient;
    keyboard.port = jack_port_register(keyboardClient, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    Recorder recorder;
    recorder.client = recorderClient;
    recorder.port = jack_port_register(recorderClient, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ASSERT_NE(keyboard.port, nullptr);
    ASSERT_NE(recorder.port, nullptr);
    jack_set_process_callback(keyboardClient, Keyboard::process, &keyboard);
    jack_set_process_callback(recorderClient, Recorder::process, &recorder);
    ASSERT_EQ(jack_activate(keyboardClient), 0);
    ASSERT_EQ(jack_activate(recorderClient), 0);
    ASSERT_EQ(jack_connect(keyboardClient, jack_port_name(keyboard.port), (name + ":midi_in").c_str()), 0);
    ASSERT_EQ(jack_connect(recorderClient, (name + ":out").c_str(), jack_port_name(recorder.port)), 0);

    // Once the connections have been in the graph for some cycles.
    const std::size_t connectedAt = recorder.count.load();
    ASSERT_TRUE(waitFor(20s, [&] { return recorder.count.load() >= connectedAt + 8 * 512; }));
    keyboard.send = 0x90;
    ASSERT_TRUE(waitFor(20s, [&] { return keyboard.sent.load(); }));
    const auto firstLoud = [&](std::size_t from) -> std::optional<std::size_t> {
        const std::size_t end = recorder.count.load();
        for (std::size_t i = from; i < end; ++i)
            if (std::fabs(recorder.samples[i]) > 0.05f) return i;
        return std::nullopt;
    };
    // The note sounds within a second of audio after it was sent.
    std::optional<std::size_t> sentIndex;
    ASSERT_TRUE(waitFor(20s, [&] { return (sentIndex = recorder.indexOfCycle(keyboard.sentAt)).has_value(); }));
    ASSERT_TRUE(waitFor(20s, [&] { return recorder.count.load() >= *sentIndex + 48000; }));
    const std::optional<std::size_t> onset = firstLoud(0);
    ASSERT_TRUE(onset) << "the note never sounded:\n" << testsupport::readTextFile(dir.file("jalv.txt"));
    const auto delay = static_cast<std::int64_t>(*onset) - static_cast<std::int64_t>(*sentIndex);
    const auto latency = static_cast<std::int64_t>(lv2::SynthPlugin::latencyFrames(48000.0));
    RecordProperty("onset_delay_frames", std::to_string(delay));
    // No earlier than the latency (less the resampler's few frames of
    // pre-echo), no later than one control step more and the attack.
    EXPECT_GE(delay, latency - 16);
    EXPECT_LE(delay, latency + 70 + 16);

    // Let go: the voices are released, and the output falls silent.
    keyboard.sent = false;
    keyboard.send = 0x80;
    ASSERT_TRUE(waitFor(20s, [&] { return keyboard.sent.load(); }));
    std::optional<std::size_t> offIndex;
    ASSERT_TRUE(waitFor(20s, [&] { return (offIndex = recorder.indexOfCycle(keyboard.sentAt)).has_value(); }));
    ASSERT_TRUE(waitFor(20s, [&] { return recorder.count.load() >= *offIndex + 48000; }));
    float peak = 0.0f, tail = 0.0f;
    for (std::size_t i = *onset; i < *offIndex; ++i) peak = std::max(peak, std::fabs(recorder.samples[i]));
    for (std::size_t i = *offIndex + 24000; i < *offIndex + 48000; ++i)
        tail = std::max(tail, std::fabs(recorder.samples[i]));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(tail, 0.001f) << "still sounding half a second after the note-off";

    jack_client_close(keyboardClient);
    jack_client_close(recorderClient);
    close(input[1]);
    jalv.stop();
    jackd.stop();
}

}  // namespace
