// The plugin as a host sees it, through liblilv from the build tree's
// bundle: a MIDI file fed in host blocks of odd sizes sounds byte for byte
// as the offline renderer plays it, the state round-trips the program, a
// damaged state changes nothing, every preset loads and plays, and a MIDI
// program change reads its slot through the worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <regex>
#include <string_view>

#include <lv2/atom/atom.h>
#include <string>
#include <vector>

#include "apps/render/AudioFileWriter.h"
#include "core/Instrument.h"
#include "engine/Pcm16.h"
#include "midi/MidiFile.h"
#include "programs/ProgramParser.h"
#include "lv2/PortTable.h"
#include "tests/lv2/LilvHost.h"
#include "tests/lv2/SavedState.h"
#include "tests/support/RunProgram.h"
#include "tests/support/SmfBuilder.h"
#include "tests/support/TempDirectory.h"

namespace {

using testsupport::LilvHost;
using testsupport::LilvSynth;
using testsupport::bankFile;
using testsupport::chunkOf;
using testsupport::withChunk;
using testsupport::programOf;
using testsupport::settingsOf;
using testsupport::slotOf;
using testsupport::SmfBytes;
using testsupport::smf;
using testsupport::TempDirectory;
using testsupport::Track;

constexpr int kDivision = 480;

// Legato and repeated keys, a note shorter than any block, the sustain
// pedal, pitch bend, controllers on the knobs (cutoff, resonance, the delay)
// and a tempo change half way.
SmfBytes song() {
    // The first argument is the delta in ticks from the event before, so 0 means the same moment.
    // The bend 0x00, 0x50 is 0x50 * 128 = 10240, which is 2048 above the centre of 8192, and 0x40
    // later brings it back.
    Track t;
    t.event(0, {0xB0, 91, 40})
        .event(0, {0xB0, 114, 20})
        .event(0, {0x90, 48, 100})
        .event(240, {0x90, 55, 100})
        .event(120, {0x80, 48, 0})
        .event(0, {0xB0, 74, 60})
        .event(120, {0x80, 55, 0})
        .event(0, {0x90, 60, 90})
        .event(0, {0x80, 60, 0})  // a zero-length note
        .event(60, {0x90, 52, 100})
        .event(30, {0xE0, 0x00, 0x50})
        .event(30, {0xB0, 71, 100})
        .event(30, {0xB0, 64, 127})
        .event(30, {0x80, 52, 0})
        .tempo(0, 400000)
        .event(60, {0x90, 57, 100})
        .event(45, {0xB0, 64, 0})
        .event(100, {0xE0, 0x00, 0x40})
        .event(0, {0x90, 57, 100})  // struck again before its note-off
        .event(200, {0x80, 57, 0})
        .event(10, {0x80, 57, 0})
        .event(0, {0xB0, 74, 127})
        .event(0, {0x90, 36, 100})
        .event(700, {0x80, 36, 0})
        .end(100);
    return smf(0, kDivision, {t});
}

std::vector<std::uint8_t> bytesOf(const midi::MidiMessage& m) {
    using midi::MessageKind;
    // The channel fills the low four bits of the status byte: a note-on for channel index 3
    // becomes 0x93.
    const auto status = [&](int high) { return static_cast<std::uint8_t>(high | m.channel); };
    switch (m.kind) {
    case MessageKind::NoteOff: return {status(0x80), m.data1, m.data2};
    case MessageKind::NoteOn: return {status(0x90), m.data1, m.data2};
    case MessageKind::PolyPressure: return {status(0xA0), m.data1, m.data2};
    case MessageKind::ControlChange: return {status(0xB0), m.data1, m.data2};
    // Program change and channel pressure carry one data byte, so these messages are two bytes
    // long; a third would not belong to them.
    case MessageKind::ProgramChange: return {status(0xC0), m.data1};
    case MessageKind::ChannelPressure: return {status(0xD0), m.data1};
    case MessageKind::PitchBend: return {status(0xE0), m.data1, m.data2};
    // Real-time messages are a single byte and have no channel.
    case MessageKind::Clock: return {0xF8};
    case MessageKind::Start: return {0xFA};
    case MessageKind::Continue: return {0xFB};
    case MessageKind::Stop: return {0xFC};
    case MessageKind::ActiveSensing: return {0xFE};
    case MessageKind::Reset: return {0xFF};
    }
    return {};
}

// The file through the plugin in runs of the sizes given, over and over,
// until its end and the renderer's default tail of 2 s; the output as a
// WAV file written as the renderer writes its own.
std::vector<char> renderThroughHost(LilvHost& host, const SmfBytes& bytes, const std::vector<std::uint32_t>& blocks,
                                    const std::vector<std::pair<std::string, float>>& controls,
                                    const TempDirectory& dir) {
    midi::MidiFile file;
    EXPECT_TRUE(file.read(bytes.data(), bytes.size())) << file.error().what;
    // Two seconds of tail at 44,100 Hz are 88200 samples.
    const std::int64_t total = file.endSample() + 2 * 44100;
    LilvSynth synth(host, 44100.0);
    EXPECT_NE(synth.instance(), nullptr) << host.log();
    // The expectation above records the failure but does not stop. ASSERT cannot be used in a
    // function that returns a value, so the way out is written by hand.
    if (synth.instance() == nullptr) return {};
    // Set before the first run, so that no block is played with the default values.
    for (const auto& [symbol, value] : controls) synth.setControl(symbol, value);
    std::vector<float> out;
    // Both counters carry on from block to block: next is the first event not yet sent, and block
    // counts the runs made.
    std::size_t next = 0;
    std::size_t block = 0;
    for (std::int64_t at = 0; at < total;) {
        // The sizes repeat in a cycle and the last run is cut to what remains: {511, 1} runs 511,
        // 1, 511, 1 and so on, and the output is exactly total samples long.
        const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(blocks[block++ % blocks.size()], total - at));
        const std::vector<midi::MidiFileEvent>& events = file.events();
        // Takes the events that fall inside this run and makes their times relative to its start.
        // With at = 1 and n = 37, an event at sample 20 gets frame 19, while one at sample 38
        // waits for the next run.
        for (; next < events.size() && events[next].sample < at + n; ++next)
            synth.midi(static_cast<std::uint32_t>(events[next].sample - at), bytesOf(events[next].message));
        synth.run(n, out);
        at += n;
    }
    // The comparison is of 16-bit samples, so the plugin's floats are converted before they are
    // written.
    std::vector<std::int16_t> pcm(out.size());
    engine::pcm16FromSamples(out.data(), pcm.data(), static_cast<int>(out.size()));
    render::AudioFileWriter writer;
    std::string error;
    EXPECT_TRUE(writer.open(dir.file("host.wav"), false, total, &error)) << error;
    EXPECT_TRUE(writer.write(pcm.data(), static_cast<int>(pcm.size())));
    EXPECT_TRUE(writer.commit(&error)) << error;
    return dir.read("host.wav");
}

// The controls and the score have to describe the same settings; if they differ, the comparison
// fails though plugin and renderer both work.
struct IdentityCase {
    const char* name;
    std::vector<std::uint32_t> blocks;
    std::vector<std::pair<std::string, float>> controls;  // the plugin's ports
    std::string score;                                   // the same for the renderer
};

// The members outlive the synths a test creates as locals, which refer to the host. GoogleTest
// builds a new fixture for each test, so the log starts empty, but all instances within one test
// write to the same log.
class PluginHost : public ::testing::Test {
protected:
    LilvHost host{SYNTH_LV2_PATH};
    TempDirectory dir{"lv2-host-test-"};
};

TEST_F(PluginHost, MidiFileInOddHostBlocksIsByteIdenticalToTheRenderer) {
    ASSERT_NE(host.plugin(), nullptr) << "the plugin is not found under " << SYNTH_LV2_PATH;
    // The mixed sizes add up to 1873 samples, so the block edges keep shifting against the events.
    // A block of one sample leaves frame 0 as the only place for an event.
    const std::vector<IdentityCase> cases = {
        {"odd blocks", {1, 37, 300, 511, 1024}, {}, ""},
        {"one large block", {4096}, {}, ""},
        {"a step less one", {63}, {}, ""},
        {"random arpeggio", {1, 37, 300, 511, 1024}, {{"arpMode", 5.0f}, {"arpStepMs", 90.0f}},
         "player arpMode 5\nplayer arpStepMs 90\n"},
        {"octaves apart", {511, 1}, {{"arpMode", 3.0f}, {"arpRange", 2.0f}}, "player arpMode 3\nplayer arpRange 2\n"},
    };
    dir.write("song.mid", [] {
        // Kept in a local because begin and end must come from the same vector; two calls of
        // song() would give two.
        const SmfBytes b = song();
        return std::vector<char>(b.begin(), b.end());
    }());
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--midi", "song.mid", "-o", "renderer.wav"};
        // Without settings no score is passed, and the renderer plays with its defaults.
        if (!c.score.empty()) {
            dir.writeText("setup.score", c.score);
            args.push_back("setup.score");
        }
        const testsupport::RunResult r = testsupport::runProgram(dir, SYNTH_RENDER_EXE, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<char> expected = dir.read("renderer.wav");
        // Skips the 44 bytes of the WAV header and asks for more than 100000 bytes that are not
        // zero, so that two silent files cannot pass as identical.
        ASSERT_GT(std::count_if(expected.begin() + 44, expected.end(), [](char b) { return b != 0; }), 100000)
            << "the song is heard";
        const std::vector<char> got = renderThroughHost(host, song(), c.blocks, c.controls, dir);
        // Stops on unequal lengths, which lets the loop below index both files with one bound.
        ASSERT_EQ(got.size(), expected.size());
        std::size_t first = 0;
        while (first < got.size() && got[first] == expected[first]) ++first;
        // When the files agree, first has reached the end. Otherwise it is the offset of the first
        // difference: byte 144 is sample (144 - 44) / 2 = 50.
        EXPECT_EQ(first, got.size()) << "first difference at byte " << first << " (sample " << (first - 44) / 2
                                     << ")";
    }
}

// The largest absolute value, 0 for an empty vector.
float peak(const std::vector<float>& samples) {
    float p = 0.0f;
    for (float s : samples) p = std::max(p, std::fabs(s));
    return p;
}

TEST_F(PluginHost, StateRoundTripsTheProgramIntoASecondInstance) {
    LilvSynth a(host, 44100.0);
    ASSERT_NE(a.instance(), nullptr) << host.log();
    // Taken before any change, to show further down that the saved program is not simply the
    // default one.
    const std::string fresh = a.saveState();
    std::vector<float> out;
    a.setControl("resonance", 90.0f);
    a.setControl("arpMode", 2.0f);
    a.setControl("oscillator2Waveform", 2.0f);
    a.run(1000, out);
    // This change arrives as MIDI and not through setControl(), so the saved program has to hold
    // values from both routes.
    a.midi(10, {0xB0, 74, 33});  // cutoff by its controller
    a.run(1000, out);
    const std::string saved = a.saveState();
    const std::vector<char> program = programOf(saved);
    // The program chunk has a fixed length of 208 bytes; the table of saved programs further down
    // uses the same size per slot.
    ASSERT_EQ(program.size(), 208u);
    // If the edits had not reached the program, the round trip below would compare defaults with
    // defaults and prove nothing.
    EXPECT_NE(settingsOf(program), settingsOf(programOf(fresh)));

    LilvSynth b(host, 44100.0);
    ASSERT_TRUE(b.restoreState(saved));
    b.run(64, out);  // the worker's answer comes back after this run
    b.run(64, out);  // and lands at its first control step
    EXPECT_EQ(settingsOf(programOf(b.saveState())), settingsOf(program));
    EXPECT_EQ(b.control("resonance"), 90.0f) << "lilv restores the ports beside the program";

    // The restored sound against a fresh instance's at the same moment.
    LilvSynth fresh2(host, 44100.0);
    // 128 frames equal the two runs of 64 that b has made, so both instances get the note at the
    // same age.
    fresh2.run(128, out);
    std::vector<float> restored, plain;
    for (LilvSynth* s : {&b, &fresh2}) {
        s->midi(0, {0x90, 45, 100});
        s->midi(3000, {0x80, 45, 0});
    }
    b.run(8192, restored);
    fresh2.run(8192, plain);
    // The two checks belong together: silence would also differ from the plain sound, so the
    // restored one must be audible as well.
    EXPECT_GT(peak(restored), 0.02f);
    EXPECT_NE(restored, plain);
}

TEST_F(PluginHost, DamagedStateIsRefusedWithAMessageAndChangesNothing) {
    LilvSynth a(host, 44100.0);
    ASSERT_NE(a.instance(), nullptr) << host.log();
    std::vector<float> out;
    a.setControl("cutoff", 20.0f);
    a.run(256, out);
    const std::string before = a.saveState();
    struct Damage {
        const char* name;
        std::string chunk;
        const char* message;
    };
    // The second text has 276 + 4 = 280 base64 characters, two of them padding, which makes 280 /
    // 4 * 3 - 2 = 208 bytes. The length is right, so only the values can give it away.
    const std::vector<Damage> damages = {
        {"ends early", "KAAAAAAAgD8=", "damaged"},
        // 208 bytes of 0xFF: every count negative.
        {"counts negative", std::string(276, '/') + "/w==", "damaged"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // Replaces the base64 text of the program and leaves the rest of the Turtle as it was; $1
        // puts back the key and the opening quotes. A chunk must not begin with a digit, which
        // would be read as part of the group number.
        std::string damaged = std::regex_replace(before, std::regex("(synth#program>\\s+\"+)[A-Za-z0-9+/=\\s]+"),
                                                 "$1" + d.chunk);
        // Fails if the pattern matched nothing, since an undamaged state would then be tested.
        ASSERT_NE(damaged, before);
        // True although the program is bad: the Turtle is still well formed, so lilv makes a state
        // of it, and the refusal shows in the log.
        ASSERT_TRUE(a.restoreState(damaged));
        // Two runs give a worker's answer time to come back and take effect, so a wrongly accepted
        // program would show in the state saved below.
        a.run(256, out);
        a.run(256, out);
        EXPECT_NE(host.log().find(d.message), std::string::npos) << host.log();
        EXPECT_EQ(settingsOf(programOf(a.saveState())), settingsOf(programOf(before)));
    }
}

TEST_F(PluginHost, EveryFactoryPresetLoadsItsProgramAndPlays) {
    // Besides listing the presets, this call loads their resources into the world, which
    // loadPreset() below depends on.
    const std::map<std::string, std::string> presets = host.presets();
    ASSERT_EQ(presets.size(), 16u);
    for (const auto& [uri, label] : presets) {
        SCOPED_TRACE(uri + " " + label);
        // The last two characters of the URI are the slot in decimal: an ending of 05 gives 5.
        const int slot = std::stoi(uri.substr(uri.size() - 2));
        LilvSynth s(host, 44100.0);
        ASSERT_NE(s.instance(), nullptr) << host.log();
        ASSERT_TRUE(s.loadPreset(uri));
        std::vector<float> out;
        // The worker's answer is delivered at the end of the first run, and the second lets the
        // plugin take the program up before it is saved.
        s.run(128, out);
        s.run(128, out);
        const std::string state = s.saveState();
        EXPECT_EQ(settingsOf(programOf(state)), settingsOf(bankFile(slot)));
        EXPECT_EQ(slotOf(state), slot);
        std::vector<float> sound;
        // The note lasts 20000 of the 22050 samples, half a second in all, so even a slow attack
        // has time to be heard.
        s.midi(0, {0x90, 48, 100});
        s.midi(20000, {0x80, 48, 0});
        s.run(22050, sound);
        EXPECT_GT(peak(sound), 0.02f) << "the preset is silent";
        EXPECT_GE(s.workDone(), 1) << "the preset's program went through the worker";
    }
}

TEST_F(PluginHost, ProgramChangeReadsTheSlotThroughTheWorker) {
    LilvSynth s(host, 44100.0);
    ASSERT_NE(s.instance(), nullptr) << host.log();
    std::vector<float> out;
    // The order matters: 16 and 127 come after 5 and must leave it current, and the later 0 shows
    // that slot 0 can be selected like the others.
    const struct {
        std::uint8_t program;
        int slot;  // the slot current after it
    } changes[] = {{5, 5}, {16, 5}, {127, 5}, {0, 0}, {15, 15}};
    for (const auto& c : changes) {
        SCOPED_TRACE(static_cast<int>(c.program));
        // The low four bits are channel index 3, so the change is tried on a channel other than
        // the first, and at a frame inside the block.
        s.midi(7, {0xC3, c.program});
        s.run(100, out);
        s.run(100, out);
        const std::string state = s.saveState();
        EXPECT_EQ(slotOf(state), c.slot);
        EXPECT_EQ(settingsOf(programOf(state)), settingsOf(bankFile(c.slot)));
    }
    // One request each for 5, 0 and 15.
    EXPECT_EQ(s.workDone(), 3) << "programs 16..127 select nothing and read nothing";
}

// An object as the panel sends it, its body bytes: the type, and a slot
// when slot >= 0.
std::vector<std::uint8_t> panelMessage(LilvHost& host, std::string_view type, int slot = -1) {
    // An object's body starts with a 4-byte id, left 0, and the 4-byte type, written at offset 4.
    std::vector<std::uint8_t> body(8, 0);
    // A string_view need not end in a zero byte, so it goes through a std::string before map()
    // reads it as a C string.
    const std::uint32_t otype = host.map(std::string(type).c_str());
    std::memcpy(body.data() + 4, &otype, 4);
    // Without a slot the body stays at its 8 bytes, an object with no properties, as the save
    // message is sent.
    if (slot >= 0) {
        LV2_Atom_Property_Body p{};
        p.key = host.map(std::string(lv2::kSlotStateUri).c_str());
        p.value.size = 4;
        p.value.type = host.map(LV2_ATOM__Int);
        // 8 bytes of object header, 16 of property header and 8 for the value make 32. The integer
        // takes 4 bytes at offset 24, and the rest is zero padding, because atoms are padded to 8
        // bytes.
        body.resize(8 + sizeof p + 8, 0);
        std::memcpy(body.data() + 8, &p, sizeof p);
        const std::int32_t n = slot;
        std::memcpy(body.data() + 8 + sizeof p, &n, 4);
    }
    return body;
}

void sendToPlugin(LilvHost& host, LilvSynth& s, const std::vector<std::uint8_t>& body) {
    // The size is that of the body alone; the atom's header is not part of these bytes.
    s.atom(0, host.map(LV2_ATOM__Object), body.data(), static_cast<std::uint32_t>(body.size()));
}

TEST_F(PluginHost, SavedProgramsAreKeptBySlotAndCheckedOneByOneOnRestore) {
    LilvSynth a(host, 44100.0);
    ASSERT_NE(a.instance(), nullptr) << host.log();
    std::vector<float> out;
    EXPECT_TRUE(chunkOf(a.saveState(), "saved").empty()) << "no table before SAVE";
    sendToPlugin(host, a, panelMessage(host, lv2::kSelectProgramUri, 3));
    a.run(100, out);
    a.run(100, out);
    ASSERT_EQ(slotOf(a.saveState()), 3);
    a.setControl("resonance", 90.0f);
    // The plugin reads its control ports while running, so the new resonance needs a run before
    // the save message is sent.
    a.run(100, out);
    sendToPlugin(host, a, panelMessage(host, lv2::kSaveProgramUri));
    a.run(100, out);
    const std::string saved = a.saveState();
    const std::vector<int> edited = settingsOf(programOf(saved));
    // Makes sure that the edit took effect; otherwise the saved program could not be told from the
    // bank's.
    ASSERT_NE(edited, settingsOf(bankFile(3)));
    std::vector<char> table = chunkOf(saved, "saved");
    // A flag byte and the 208 bytes of the program. Sixteen entries of 209 make 3344, the size
    // named in the message expected further down.
    constexpr std::size_t kEntry = 1 + 208;
    ASSERT_EQ(table.size(), 16 * kEntry);
    for (std::size_t n = 0; n < 16; ++n) EXPECT_EQ(table[n * kEntry], n == 3 ? 1 : 0) << "slot " << n;
    // The + 1 steps over the flag byte to the program itself.
    EXPECT_EQ(settingsOf(std::vector<char>(table.begin() + 3 * kEntry + 1, table.begin() + 4 * kEntry)), edited);

    // Slot 5 given the same program, slot 3's damaged (a knob out of its
    // range): slot 5 keeps it, slot 3 plays the bank's again, with a message.
    std::copy(table.begin() + 3 * kEntry, table.begin() + 4 * kEntry, table.begin() + 5 * kEntry);
    // Starts after the flag, so slot 3 still claims a saved program and the plugin has to find the
    // damage in its contents.
    for (std::size_t i = 3 * kEntry + 1; i < 4 * kEntry; ++i) table[i] = '\x7f';
    LilvSynth b(host, 44100.0);
    ASSERT_TRUE(b.restoreState(withChunk(saved, "saved", table)));
    b.run(100, out);
    EXPECT_NE(host.log().find("the program saved for slot 3 is damaged"), std::string::npos) << host.log();
    // Slot 4 was neither saved nor damaged and stands for the untouched ones: it must play the
    // bank's program.
    const struct {
        int slot;
        std::vector<int> settings;
    } loads[] = {{5, edited}, {3, settingsOf(bankFile(3))}, {4, settingsOf(bankFile(4))}};
    for (const auto& l : loads) {
        SCOPED_TRACE(l.slot);
        b.midi(0, {0xC0, static_cast<std::uint8_t>(l.slot)});
        b.run(100, out);
        b.run(100, out);
        EXPECT_EQ(settingsOf(programOf(b.saveState())), l.settings);
    }

    // A table of the wrong size is refused whole, and what SAVE stored stays.
    LilvSynth c(host, 44100.0);
    // Saves first, so that there is a table the refused one could have overwritten.
    sendToPlugin(host, c, panelMessage(host, lv2::kSaveProgramUri));
    c.run(100, out);
    ASSERT_TRUE(c.restoreState(withChunk(saved, "saved", std::vector<char>(100, 1))));
    // Expected straight after the restore, with no run in between.
    EXPECT_NE(host.log().find("the saved programs are not a chunk of 3344 bytes (100)"), std::string::npos)
        << host.log();
    EXPECT_EQ(chunkOf(c.saveState(), "saved").size(), 16 * kEntry);
}

// The float samples of a WAV file sox wrote with -e floating-point -b 32.
std::vector<float> floatWav(const std::vector<char>& file) {
    std::vector<float> samples;
    // Starts after the 12 bytes of the RIFF header and walks from chunk to chunk; each begins with
    // a 4-byte name and a 4-byte size.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        std::uint32_t size;
        std::memcpy(&size, file.data() + at + 4, 4);
        if (std::memcmp(file.data() + at, "data", 4) == 0) {
            // The declared size is limited to the bytes really there, so a header that claims more
            // cannot lead the copy past the end of the file.
            samples.resize(std::min<std::size_t>(size, file.size() - at - 8) / 4);
            std::memcpy(samples.data(), file.data() + at + 8, samples.size() * 4);
            return samples;
        }
        // Chunks are padded to an even length that the size does not count: a size of 5 moves on
        // by 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return samples;
}

TEST_F(PluginHost, At48000HzTheAudibleBandIsTheRenderersResampledBySoxWithinMinus60Db) {
    ASSERT_NE(host.plugin(), nullptr);
    dir.write("song.mid", [] {
        const SmfBytes b = song();
        return std::vector<char>(b.begin(), b.end());
    }());
    // The plugin takes every event its latency later: the renderer plays the
    // file after as much silence, and sox resamples that at its very high
    // quality.
    constexpr double kRate = 48000.0;
    // Counted in samples at 44,100 Hz, the renderer's rate. At 48,000 Hz it comes to 1114.6
    // frames, in line with the latency of 1115 expected in the test below.
    const std::int64_t lookahead = 1024;
    dir.writeText("delay.score", "render " + std::to_string(lookahead) + "\n");
    testsupport::RunResult r =
        testsupport::runProgram(dir, SYNTH_RENDER_EXE, {"--midi", "song.mid", "-o", "renderer.wav", "delay.score"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Needs sox installed at this path. The -v asks its rate effect for very high quality, and
    // floating-point output avoids rounding to 16 bits.
    r = testsupport::runProgram(dir, "/usr/bin/sox",
                                {"renderer.wav", "-e", "floating-point", "-b", "32", "reference.wav", "rate", "-v", "48000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<float> reference = floatWav(dir.read("reference.wav"));
    // More than two seconds at 48,000 Hz, so that an almost empty reference cannot pass.
    ASSERT_GT(reference.size(), 100000u);

    midi::MidiFile file;
    const SmfBytes bytes = song();
    ASSERT_TRUE(file.read(bytes.data(), bytes.size()));
    LilvSynth synth(host, kRate);
    ASSERT_NE(synth.instance(), nullptr) << host.log();
    const std::vector<std::uint32_t> blocks = {1, 37, 300, 511, 1024};
    std::vector<float> out;
    std::size_t next = 0;
    std::size_t block = 0;
    // The length comes from the reference, so that both signals can be compared sample for sample.
    const auto total = static_cast<std::int64_t>(reference.size());
    for (std::int64_t at = 0; at < total;) {
        const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(blocks[block++ % blocks.size()], total - at));
        const std::vector<midi::MidiFileEvent>& events = file.events();
        // An event's frame: the first whose time at 44,100 Hz is its sample.
        const auto frameOf = [&](std::int64_t sample) {
            // Division rounded up: sample 1 lies at 1.09 frames and goes to frame 2, while sample
            // 147 lies exactly at 160 and stays there.
            return (sample * 48000 + 44099) / 44100;
        };
        // The condition and the frame must use the same conversion, or an event near a block edge
        // could get a frame outside its run.
        for (; next < events.size() && frameOf(events[next].sample) < at + n; ++next)
            synth.midi(static_cast<std::uint32_t>(frameOf(events[next].sample) - at), bytesOf(events[next].message));
        synth.run(n, out);
        at += n;
    }
    // Both through the same low-pass at 20 kHz (and 6 dB down, so that sox
    // clips neither): the two resamplers' filters differ between 20 kHz
    // and the old Nyquist frequency, where the full band differs by about
    // -40 dB; the band anyone hears is what is compared.
    {
        // The enclosing block ends the stream's life, so the data is flushed and the file closed
        // before sox opens it.
        std::ofstream raw(dir.file("plugin.f32"), std::ios::binary);
        raw.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size() * sizeof(float)));
    }
    // Raw samples have no header, so format, rate and channel count are given on the command line.
    // The reference below goes through the same effects.
    r = testsupport::runProgram(dir, "/usr/bin/sox",
                                {"-t", "f32", "-r", "48000", "-c", "1", "plugin.f32", "-e", "floating-point", "-b", "32",
                                 "plugin-audible.wav", "vol", "0.5", "sinc", "-20000"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = testsupport::runProgram(dir, "/usr/bin/sox",
                                {"reference.wav", "-e", "floating-point", "-b", "32", "reference-audible.wav", "vol",
                                 "0.5", "sinc", "-20000"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<float> got = floatWav(dir.read("plugin-audible.wav"));
    const std::vector<float> want = floatWav(dir.read("reference-audible.wav"));
    ASSERT_EQ(got.size(), want.size());
    // Where sox's own end lets its filter ring out, the plugin goes on.
    double error = 0.0, power = 0.0;
    // Leaves out the last 2000 samples. The 2000 is added to i because subtracting it from an
    // unsigned size would wrap round for a short file.
    for (std::size_t i = 0; i + 2000 < want.size(); ++i) {
        const double d = static_cast<double>(got[i]) - static_cast<double>(want[i]);
        error += d * d;
        power += static_cast<double>(want[i]) * static_cast<double>(want[i]);
    }
    // Rules out a silent reference, which would make the ratio below a division by zero.
    ASSERT_GT(power, 0.0);
    // A ratio of powers, so 10 times the logarithm: -60 dB means that the difference holds a
    // millionth of the reference's energy.
    const double db = 10.0 * std::log10(error / power);
    RecordProperty("difference_db", std::to_string(db));
    EXPECT_LT(db, -60.0) << "the difference is " << db << " dB";
}

TEST_F(PluginHost, ReportsItsLatencyAtEachRate) {
    const struct {
        // 1024 samples at 44,100 Hz are 1114.6 frames at 48,000 and 2229.1 at 96,000, which round
        // to the values here. At 32,000 the 1486 correspond to 2048 such samples, twice as many.
        double rate;
        float latency;
    } rates[] = {{44100.0, 0.0f}, {48000.0, 1115.0f}, {96000.0, 2229.0f}, {32000.0, 1486.0f}};
    for (const auto& c : rates) {
        SCOPED_TRACE(c.rate);
        LilvSynth s(host, c.rate);
        ASSERT_NE(s.instance(), nullptr) << host.log();
        std::vector<float> out;
        // The plugin writes its latency port while running; before the first run latency() still
        // returns the initial -1.
        s.run(64, out);
        EXPECT_EQ(s.latency(), c.latency);
    }
}

TEST_F(PluginHost, RatesOutsideWhatItResamplesAreRefusedWithTheReason) {
    // The constructor does not throw for a refused rate. It leaves the instance null, and the
    // reason is found in the host's log.
    LilvSynth s(host, 4000.0);
    EXPECT_EQ(s.instance(), nullptr);
    EXPECT_NE(host.log().find("4000 Hz"), std::string::npos) << host.log();
}

}  // namespace
