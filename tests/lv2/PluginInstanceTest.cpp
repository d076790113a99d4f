// One plugin instance driven directly, as a host's audio thread drives it:
// events land at the control step at or after their frame whatever the
// host's blocks, what wins between a port, a controller and a restored
// program, the host's transport stepping the arpeggiator, two instances
// keeping their own random numbers, and run() allocating nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include "lv2/PortTable.h"
#include "lv2/SynthPlugin.h"
#include "programs/SynthProgram.h"
#include "tests/lv2/AtomSequence.h"
#include "tests/lv2/MallocCounter.h"
#include "tests/support/AllocationCounter.h"

namespace {

using lv2::SynthPlugin;
using params::ParamId;
using testsupport::AtomSequence;

// The host around one instance: URIDs, a worker whose requests wait until
// the test runs them (never inside run), the ports.
class Host {
public:
    explicit Host(double rate = 44100.0) {
        mapFeature_ = {LV2_URID__map, &map_};
        scheduleFeature_ = {LV2_WORKER__schedule, &schedule_};
        features_[0] = &mapFeature_;
        features_[1] = &scheduleFeature_;
        features_[2] = nullptr;
        plugin_ = SynthPlugin::create(rate, SYNTH_LV2_BUNDLE, features_);
        if (plugin_ == nullptr) return;
        for (std::uint32_t p = lv2::kFirstParamPort; p < lv2::kLatencyPort; ++p) {
            controls_[p] = defaultOf(p);
            plugin_->connectPort(p, &controls_[p]);
        }
        plugin_->connectPort(lv2::kLatencyPort, &latency_);
        plugin_->connectPort(lv2::kMidiInPort, sequence_.data());
        plugin_->connectPort(lv2::kNotifyPort, notify_.data());
        plugin_->activate();
    }
    ~Host() { delete plugin_; }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    SynthPlugin& plugin() { return *plugin_; }
    std::uint32_t map(const char* uri) {
        auto [it, added] = ids_.emplace(uri, static_cast<std::uint32_t>(ids_.size() + 1));
        return it->second;
    }
    float& port(std::uint32_t index) { return controls_[index]; }
    float& knob(ParamId id) { return controls_[lv2::paramPort(id)]; }
    AtomSequence& input() { return sequence_; }

    void midi(std::uint32_t frame, std::initializer_list<std::uint8_t> bytes) {
        const std::vector<std::uint8_t> b(bytes);
        sequence_.add(frame, map(LV2_MIDI__MidiEvent), b.data(), b.size());
    }
    void position(std::uint32_t frame, double speed, double bpm, double beat) {
        sequence_.addPosition(frame, map(LV2_ATOM__Object), map(LV2_TIME__Position), map(LV2_ATOM__Double),
                              {{map(LV2_TIME__speed), speed},
                               {map(LV2_TIME__beatsPerMinute), bpm},
                               {map(LV2_TIME__beat), beat}});
    }

    // An object as the panel sends it: its type, and a slot when slot >= 0.
    void panel(const char* type, int slot = -1) {
        std::vector<std::uint8_t> body(8, 0);
        const std::uint32_t otype = map(type);
        std::memcpy(body.data() + 4, &otype, 4);
        if (slot >= 0) {
            LV2_Atom_Property_Body p{};
            p.key = map("http://example.org/synth#slot");
            p.value.size = 4;
            p.value.type = map(LV2_ATOM__Int);
            body.resize(8 + sizeof p + 8, 0);
            std::memcpy(body.data() + 8, &p, sizeof p);
            const std::int32_t n = slot;
            std::memcpy(body.data() + 8 + sizeof p, &n, 4);
        }
        sequence_.add(0, map(LV2_ATOM__Object), body.data(), body.size());
    }
    // The room the host gives the notify port in each run, in bytes.
    void setNotifyRoom(std::uint32_t bytes) { notifyRoom_ = bytes; }
    // The object types the last run notified, with the slot of a loaded program.
    std::vector<std::pair<std::uint32_t, int>> notified() const {
        std::vector<std::pair<std::uint32_t, int>> all;
        const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(notify_.data());
        LV2_ATOM_SEQUENCE_FOREACH(seq, ev) {
            const auto* o = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
            int slot = -1;
            LV2_ATOM_OBJECT_FOREACH(o, prop) {
                if (prop->value.type == intType_) slot = reinterpret_cast<const LV2_Atom_Int*>(&prop->value)->body;
            }
            all.emplace_back(o->body.otype, slot);
        }
        return all;
    }

    // One run of n frames into out (appended); the input is emptied after.
    void run(std::uint32_t n, std::vector<float>& out) {
        const std::size_t at = out.size();
        out.resize(at + n);
        plugin_->connectPort(lv2::kAudioOutPort, out.data() + at);
        // The notify port's room, as a host gives it before each run.
        LV2_Atom_Sequence room{};
        room.atom.size = notifyRoom_ - static_cast<std::uint32_t>(sizeof(LV2_Atom));
        std::memcpy(notify_.data(), &room, sizeof room);
        plugin_->run(n);
        sequence_.clear();
    }
    void run(std::uint32_t n) {
        std::vector<float> out;
        run(n, out);
    }

    // The worker's thread: every request waiting, each answer handed back.
    void runWorker() {
        for (std::size_t i = 0; i < requestCount_; ++i) {
            const Request& r = requests_[i];
            std::vector<char> answer;
            plugin_->work(
                [](LV2_Worker_Respond_Handle h, std::uint32_t size, const void* data) {
                    auto* a = static_cast<std::vector<char>*>(h);
                    a->assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
                    return LV2_WORKER_SUCCESS;
                },
                &answer, r.size, r.bytes.data());
            plugin_->workResponse(static_cast<std::uint32_t>(answer.size()), answer.data());
        }
        requestCount_ = 0;
    }
    std::size_t requestsWaiting() const { return requestCount_; }

    // The state the plugin saves, property by property.
    std::map<std::uint32_t, std::vector<char>> save() {
        std::map<std::uint32_t, std::vector<char>> saved;
        plugin_->save(
            [](LV2_State_Handle h, std::uint32_t key, const void* value, std::size_t size, std::uint32_t,
               std::uint32_t) {
                (*static_cast<std::map<std::uint32_t, std::vector<char>>*>(h))[key].assign(
                    static_cast<const char*>(value), static_cast<const char*>(value) + size);
                return LV2_STATE_SUCCESS;
            },
            &saved, nullptr);
        return saved;
    }
    void restore(const std::vector<char>& program) {
        restoring_ = &program;
        plugin_->restore(
            [](LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
               std::uint32_t* flags) -> const void* {
                auto* self = static_cast<Host*>(h);
                if (key != self->map("http://example.org/synth#program")) return nullptr;
                *size = self->restoring_->size();
                *type = self->map(LV2_ATOM__Chunk);
                *flags = LV2_STATE_IS_POD;
                return self->restoring_->data();
            },
            this, features_);
    }

private:
    float defaultOf(std::uint32_t p) {
        if (p >= lv2::kFirstPlayerPort) return static_cast<float>(lv2::kPlayerPorts[p - lv2::kFirstPlayerPort].initial);
        return static_cast<float>(plugin_->instrument().get(params::kParameters[p - lv2::kFirstParamPort].id));
    }
    static LV2_URID mapUri(LV2_URID_Map_Handle h, const char* uri) { return static_cast<Host*>(h)->map(uri); }
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, std::uint32_t size, const void* data) {
        auto* self = static_cast<Host*>(h);
        if (self->requestCount_ == self->requests_.size() || size > sizeof(Request::bytes)) return LV2_WORKER_ERR_NO_SPACE;
        Request& r = self->requests_[self->requestCount_++];
        std::memcpy(r.bytes.data(), data, size);
        r.size = size;
        return LV2_WORKER_SUCCESS;
    }

    std::map<std::string, std::uint32_t> ids_;
    LV2_URID_Map map_{this, mapUri};
    LV2_Worker_Schedule schedule_{this, schedule};
    LV2_Feature mapFeature_{}, scheduleFeature_{};
    const LV2_Feature* features_[3]{};
    SynthPlugin* plugin_ = nullptr;
    std::array<float, lv2::kPortCount> controls_{};
    float latency_ = -1.0f;
    AtomSequence sequence_{65536, 0};
    std::array<std::uint64_t, 512> notify_{};
    std::uint32_t notifyRoom_ = sizeof(std::uint64_t) * 512;
    std::uint32_t intType_ = map(LV2_ATOM__Int);
    // Fixed room, so that scheduling inside run allocates nothing in the host either.
    struct Request {
        std::array<char, 512> bytes;
        std::uint32_t size;
    };
    std::array<Request, 64> requests_{};
    std::size_t requestCount_ = 0;
    const std::vector<char>* restoring_ = nullptr;
};

std::size_t firstSound(const std::vector<float>& out) {
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] != 0.0f) return i;
    return out.size();
}

TEST(PluginInstance, NoteLandsAtTheFirstControlStepAtOrAfterItsFrameWhateverTheBlocks) {
    const struct {
        const char* name;
        std::vector<std::uint32_t> blocks;
    } cases[] = {{"one run", {4096}}, {"single frames", {1}}, {"odd", {37, 300, 511}}, {"a step", {64}},
                 {"ending on the step", {128, 1000}}};
    // Note-on at sample 70: the step at 128. Another at 320, on a step: 320.
    for (const std::int64_t noteAt : {std::int64_t{70}, std::int64_t{320}}) {
        std::vector<float> reference;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " note at " + std::to_string(noteAt));
            Host host;
            ASSERT_NE(&host.plugin(), nullptr);
            host.port(lv2::playerPort(lv2::PlayerPort::ArpMode)) = 0.0f;
            std::vector<float> out;
            std::int64_t at = 0;
            std::size_t b = 0;
            while (at < 2048) {
                const std::uint32_t n = c.blocks[b++ % c.blocks.size()];
                if (noteAt >= at && noteAt < at + n) host.midi(static_cast<std::uint32_t>(noteAt - at), {0x90, 60, 100});
                host.run(n, out);
                at += n;
            }
            out.resize(2048);
            const std::size_t expected = static_cast<std::size_t>((noteAt + 63) / 64 * 64);
            EXPECT_GE(firstSound(out), expected);
            EXPECT_LT(firstSound(out), expected + 4) << "the attack starts at the step";
            if (reference.empty()) reference = out;
            EXPECT_EQ(out, reference) << "every block pattern sounds the same";
        }
    }
}

TEST(PluginInstance, PortAppliesWhenChangedAndAControllerMovesTheKnobUntilThePortChangesAgain) {
    Host host;
    ASSERT_NE(&host.plugin(), nullptr);
    core::Instrument& in = host.plugin().instrument();
    host.knob(ParamId::Cutoff) = 30.0f;
    host.run(256);
    EXPECT_EQ(in.get(ParamId::Cutoff), 30);
    host.midi(5, {0xB0, 74, 90});
    host.run(256);
    EXPECT_EQ(in.get(ParamId::Cutoff), 90) << "the controller moves the knob";
    host.run(256);
    host.run(256);
    EXPECT_EQ(in.get(ParamId::Cutoff), 90) << "the port, unchanged, does not take it back";
    host.knob(ParamId::Cutoff) = 31.4f;
    host.run(256);
    EXPECT_EQ(in.get(ParamId::Cutoff), 31) << "the port changed: its value, rounded";
    // Out of range and not a number: kept inside the knob's positions.
    const struct {
        float value;
        int position;
    } values[] = {{500.0f, 127}, {-3.0f, 0}, {NAN, 0}, {126.5f, 127}};
    for (const auto& v : values) {
        host.knob(ParamId::Cutoff) = v.value;
        host.run(64);
        EXPECT_EQ(in.get(ParamId::Cutoff), v.position) << v.value;
    }
    // A bipolar knob and a choice.
    host.knob(ParamId::Envelope2ToCutoff) = -64.0f;
    host.knob(ParamId::FilterSlope) = 1.0f;
    host.run(64);
    EXPECT_EQ(in.get(ParamId::Envelope2ToCutoff), -64);
    EXPECT_EQ(in.get(ParamId::FilterSlope), 1);
}

TEST(PluginInstance, HoldPortKeepsALetGoNoteSoundingUntilItGoesOff) {
    Host host;
    ASSERT_NE(&host.plugin(), nullptr);
    core::Instrument& in = host.plugin().instrument();
    float& hold = host.port(lv2::playerPort(lv2::PlayerPort::Hold));
    hold = 1.0f;
    host.midi(0, {0x90, 60, 100});
    host.run(256);
    host.midi(0, {0x80, 60, 0});
    host.run(256);
    host.run(256);
    EXPECT_TRUE(in.gateOpen(0)) << "held after the note-off";
    EXPECT_EQ(host.plugin().notePlayer().holdOn(), 1);
    hold = 0.0f;
    host.run(256);
    host.run(256);
    EXPECT_FALSE(in.gateOpen(0)) << "released when hold goes off";
    // Without hold the same note ends at its note-off.
    host.midi(0, {0x90, 60, 100});
    host.run(256);
    host.midi(0, {0x80, 60, 0});
    host.run(256);
    host.run(256);
    EXPECT_FALSE(in.gateOpen(0));
}

TEST(PluginInstance, RestoredProgramWinsOverThePortsUntilTheyChange) {
    Host host;
    ASSERT_NE(&host.plugin(), nullptr);
    core::Instrument& in = host.plugin().instrument();
    host.knob(ParamId::Cutoff) = 30.0f;
    host.port(lv2::playerPort(lv2::PlayerPort::ArpStepMs)) = 120.0f;
    host.run(256);
    // A program with the cutoff at 100 and a step time of 333 ms.
    core::Instrument other;
    other.set(ParamId::Cutoff, 100);
    other.notePlayer().arpStepMs = 333;
    const programs::ProgramImage image = programs::programImageOf(other.synth(), other.notePlayer());
    host.restore(std::vector<char>(image.bytes(), image.bytes() + programs::kProgramFileSize));
    ASSERT_EQ(host.requestsWaiting(), 1u) << "the program goes through the worker";
    host.runWorker();
    host.run(256);
    EXPECT_EQ(in.get(ParamId::Cutoff), 100);
    EXPECT_EQ(in.notePlayer().arpStepMs, 333);
    host.run(256);
    EXPECT_EQ(in.get(ParamId::Cutoff), 100) << "the ports' old values do not undo the program";
    host.knob(ParamId::Cutoff) = 50.0f;
    host.run(256);
    EXPECT_EQ(in.get(ParamId::Cutoff), 50);
    EXPECT_EQ(in.notePlayer().arpStepMs, 333) << "only the port that changed applies";
}

TEST(PluginInstance, HostTransportStepsTheArpeggiatorOnItsSixteenths) {
    Host host;
    ASSERT_NE(&host.plugin(), nullptr);
    host.port(lv2::playerPort(lv2::PlayerPort::ArpMode)) = 1.0f;  // up
    host.port(lv2::playerPort(lv2::PlayerPort::ArpRange)) = 4.0f;
    // 120 beats a minute: a sixteenth is 5512.5 samples, where the step
    // time of 200 ms would step every 8820.
    host.position(0, 1.0, 120.0, 0.0);
    host.midi(0, {0x90, 48, 100});
    std::vector<std::int64_t> steps;
    int offset = host.plugin().notePlayer().arpOffset(0);
    for (std::int64_t at = 0; at < 4 * 5513 + 64; at += 64) {
        host.run(64);
        const int now = host.plugin().notePlayer().arpOffset(0);
        // A step lands at a control step at the start of a run.
        if (now != offset) steps.push_back(at);
        offset = now;
    }
    EXPECT_TRUE(host.plugin().notePlayer().clockDriven());
    // Steps on the clocks at 5513, 11025, 16538, 22050, each at the control
    // step after it.
    EXPECT_EQ(steps, (std::vector<std::int64_t>{5568, 11072, 16576, 22080}));
    host.position(0, 0.0, 120.0, 4.0);
    host.run(64);
    EXPECT_FALSE(host.plugin().notePlayer().clockDriven()) << "a stopped transport gives the step time back";
}

TEST(PluginInstance, EachInstanceDrawsItsOwnRandomNumbers) {
    // The random arpeggio, alone and with a second instance running the
    // same between its runs: one shared generator would give each a
    // different arpeggio.
    const auto play = [](bool withNeighbour) {
        Host a;
        Host b;
        std::vector<float> outA, outB;
        for (Host* h : {&a, &b}) {
            h->port(lv2::playerPort(lv2::PlayerPort::ArpMode)) = 5.0f;
            h->port(lv2::playerPort(lv2::PlayerPort::ArpStepMs)) = 20.0f;
            h->midi(0, {0x90, 48, 100});
        }
        for (int i = 0; i < 200; ++i) {
            a.run(441, outA);
            if (withNeighbour) b.run(441, outB);
        }
        return outA;
    };
    EXPECT_EQ(play(false), play(true));
}

TEST(PluginInstance, SaveBesideRunningRunsGetsAWholeProgram) {
    // A host may save while its audio thread runs the instance. The runs
    // switch two knobs together between two settings; every saved program
    // must hold one setting or the other, never half of each.
    Host host;
    ASSERT_NE(&host.plugin(), nullptr);
    const std::uint32_t programKey = host.map("http://example.org/synth#program");
    const auto positionsOf = [](const std::vector<char>& bytes) {
        programs::ProgramImage image;
        std::memcpy(static_cast<void*>(&image), bytes.data(), sizeof image);
        core::Instrument in;
        in.takeProgram(0, &image);
        return std::pair{in.get(ParamId::Cutoff), in.get(ParamId::Resonance)};
    };
    // The first setting in place before the saves begin.
    host.knob(ParamId::Cutoff) = 10.0f;
    host.knob(ParamId::Resonance) = 10.0f;
    host.plugin().run(64);
    std::atomic<bool> running{true};
    std::thread audio([&] {
        for (int i = 1; i < 3000; ++i) {
            const float v = i % 2 == 0 ? 10.0f : 120.0f;
            host.knob(ParamId::Cutoff) = v;
            host.knob(ParamId::Resonance) = v;
            host.plugin().run(64);
        }
        running = false;
    });
    int saves = 0;
    std::set<std::pair<int, int>> seen;
    while (running || saves < 100) {
        const std::vector<char> program = host.save()[programKey];
        ASSERT_EQ(program.size(), 208u);
        seen.insert(positionsOf(program));
        ++saves;
    }
    audio.join();
    for (const auto& [cutoff, resonance] : seen) EXPECT_EQ(cutoff, resonance) << "a torn program";
}

TEST(PluginInstance, NotifyTellsTheProgramThatLandedOnceThereIsRoom) {
    Host host;
    ASSERT_NE(&host.plugin(), nullptr);
    const std::uint32_t loaded = host.map("http://example.org/synth#programLoaded");
    const std::uint32_t changed = host.map(LV2_STATE__StateChanged);
    host.run(64);
    EXPECT_TRUE(host.notified().empty()) << "nothing to tell";
    // The sequence's size is the room after its atom header. Its body's
    // header and the whole message, not a byte more, fit; a byte less, and
    // the message waits, whole.
    host.setNotifyRoom(8 + 16 + 24 + 24 + 16 + 208 - 1);
    host.panel("http://example.org/synth#describe");
    host.run(64);
    EXPECT_TRUE(host.notified().empty());
    host.setNotifyRoom(8 + 16 + 24 + 24 + 16 + 208);
    host.run(64);
    EXPECT_EQ(host.notified(), (std::vector<std::pair<std::uint32_t, int>>{{loaded, 0}}));

    // A MIDI program change and the panel's button alike; a room too small
    // for the program holds the message back, not the one after.
    host.midi(0, {0xC0, 6});
    host.run(64);
    host.runWorker();
    host.setNotifyRoom(64);
    host.panel("http://example.org/synth#saveProgram");
    host.run(64);
    EXPECT_EQ(host.notified(), (std::vector<std::pair<std::uint32_t, int>>{{changed, -1}}));
    host.setNotifyRoom(4096);
    host.run(64);
    EXPECT_EQ(host.notified(), (std::vector<std::pair<std::uint32_t, int>>{{loaded, 6}}));
    host.runWorker();  // SAVE's store

    host.panel("http://example.org/synth#selectProgram", 9);
    host.panel("http://example.org/synth#selectProgram", 16);  // no such slot: nothing asked
    host.run(64);
    EXPECT_EQ(host.requestsWaiting(), 1u);
    host.runWorker();
    host.run(64);
    EXPECT_EQ(host.notified(), (std::vector<std::pair<std::uint32_t, int>>{{loaded, 9}}));
    EXPECT_EQ(host.plugin().instrument().program(), 9);
}

TEST(PluginInstance, SaveBesideTheWorkerStoringSavedPrograms) {
    // The host's save (its main thread) beside the worker keeping what SAVE
    // stored (the worker's thread) and the runs asking for it.
    Host host;
    ASSERT_NE(&host.plugin(), nullptr);
    const std::uint32_t savedKey = host.map("http://example.org/synth#saved");
    std::atomic<bool> running{true};
    std::thread audio([&] {
        for (int i = 0; i < 300; ++i) {
            host.knob(ParamId::Cutoff) = static_cast<float>(i % 128);
            if (i % 20 == 0) host.panel("http://example.org/synth#selectProgram", i / 20 % 16);
            host.panel("http://example.org/synth#saveProgram");
            host.run(64);
            host.runWorker();
        }
        running = false;
    });
    int saves = 0;
    while (running || saves < 20) {
        const std::map<std::uint32_t, std::vector<char>> state = host.save();
        if (const auto it = state.find(savedKey); it != state.end()) {
            EXPECT_EQ(it->second.size(), 16u * 209u);
        }
        ++saves;
    }
    audio.join();
    const std::vector<char> table = host.save()[savedKey];
    ASSERT_EQ(table.size(), 16u * 209u);
    for (std::size_t n = 0; n < 15; ++n) EXPECT_EQ(table[n * 209], 1) << "slot " << n << " was saved";
}

// At the engine's rate and through the resampler.
class PluginAllocations : public ::testing::TestWithParam<double> {};

TEST_P(PluginAllocations, RunAllocatesNothing) {
    // The counter of C allocations must see one, or its zero below means nothing.
    if (testsupport::mallocCountingWorks()) {
        testsupport::mallocsCounted = 0;
        testsupport::mallocCounting = true;
        void* volatile p = std::malloc(16);
        std::free(p);
        testsupport::mallocCounting = false;
        ASSERT_EQ(testsupport::mallocsCounted, 2);
    }
    Host host(GetParam());
    ASSERT_NE(&host.plugin(), nullptr);
    core::Instrument other;
    other.set(ParamId::Resonance, 77);
    const programs::ProgramImage image = programs::programImageOf(other.synth(), other.notePlayer());
    const std::vector<char> program(image.bytes(), image.bytes() + programs::kProgramFileSize);
    std::vector<float> out(1024);
    const std::uint32_t sizes[] = {1, 37, 300, 511, 1024};
    long allocations = 0;
    for (int i = 0; i < 400; ++i) {
        const std::uint32_t n = sizes[i % 5];
        host.midi(0, {0x90, static_cast<std::uint8_t>(36 + i % 24), 100});
        host.midi(n / 2, {0xB0, 74, static_cast<std::uint8_t>(i % 128)});
        host.midi(n / 2, {0xE0, 0x00, static_cast<std::uint8_t>(i % 128)});
        host.midi(n - 1, {0x80, static_cast<std::uint8_t>(36 + i % 24), 0});
        if (i % 50 == 7) host.midi(0, {0xC0, static_cast<std::uint8_t>(i % 16)});
        if (i % 40 == 3) host.midi(0, {0xF0, 0x01, 0x02, 0xF7});
        if (i % 25 == 0) host.position(0, (i / 25) % 2, 140.0, i / 10.0);
        host.knob(ParamId::DelayLevel) = static_cast<float>(i % 100);
        host.port(lv2::playerPort(lv2::PlayerPort::ArpMode)) = static_cast<float>(i / 50 % 8);
        host.port(lv2::playerPort(lv2::PlayerPort::Hold)) = static_cast<float>(i / 30 % 2);
        host.plugin().connectPort(lv2::kAudioOutPort, out.data());
        testsupport::allocationsCounted = 0;
        testsupport::mallocsCounted = 0;
        testsupport::allocationCounting = true;
        testsupport::mallocCounting = true;
        host.plugin().run(n);
        testsupport::mallocCounting = false;
        testsupport::allocationCounting = false;
        allocations += testsupport::allocationsCounted + testsupport::mallocsCounted;
        host.input().clear();
        // Between runs, as a host's worker thread: the slots read, a state restored.
        if (i % 60 == 11) host.restore(program);
        host.runWorker();
        testsupport::allocationCounting = true;
        host.plugin().save(
            [](LV2_State_Handle, std::uint32_t, const void*, std::size_t, std::uint32_t, std::uint32_t) {
                return LV2_STATE_SUCCESS;
            },
            nullptr, nullptr);
        testsupport::allocationCounting = false;
        allocations += testsupport::allocationsCounted;
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(host.plugin().droppedMessages(), 0u);
    EXPECT_EQ(host.plugin().instrument().get(ParamId::Resonance), 77) << "the restored program arrived";
}

INSTANTIATE_TEST_SUITE_P(Rates, PluginAllocations, ::testing::Values(44100.0, 48000.0, 96000.0, 32000.0));

}  // namespace
