// The renderer playing MIDI files that the tests write: onsets on the
// samples the tempo map gives, the channel filter, the tail, program
// changes on request, damaged files refused before anything is written, and
// the score command that plays a file in the middle of a score.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "tests/support/SmfBuilder.h"

using testsupport::RenderDir;
using testsupport::renderScore;
using testsupport::runRenderer;
using testsupport::RunResult;
using testsupport::samplesOf;

namespace {

using testsupport::smf;
using testsupport::SmfBytes;
using testsupport::Track;

constexpr int kDivision = 480;  // ticks per quarter note

void writeMidi(const RenderDir& dir, const std::string& name, const SmfBytes& bytes) {
    dir.write(name, std::vector<char>(bytes.begin(), bytes.end()));
}

// The starts of sound: every sample that is not silent after at least
// `gap` silent ones (or at the start).
std::vector<std::int64_t> onsets(const std::vector<std::int16_t>& s, int gap = 1000) {
    std::vector<std::int64_t> found;
    int silent = gap;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == 0) {
            ++silent;
            continue;
        }
        if (silent >= gap) found.push_back(static_cast<std::int64_t>(i));
        silent = 0;
    }
    return found;
}

// How many samples after its note-on a note from silence is first heard
// (the oscillator starts at a zero crossing), measured with a score.
std::int64_t onsetDelay(const RenderDir& dir) {
    const RunResult r = renderScore(dir, "render 1000\nnoteon 57\nrender 1000\n", "delay.raw", {"--raw"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::int64_t> o = onsets(samplesOf(dir.read("delay.raw")));
    EXPECT_EQ(o.size(), 1u);
    return o.empty() ? 0 : o[0] - 1000;
}

std::vector<std::int16_t> renderMidi(const RenderDir& dir, std::vector<std::string> args, RunResult* run = nullptr) {
    args.insert(args.end(), {"--raw", "-o", "out.raw"});
    const RunResult r = runRenderer(dir, args);
    if (run != nullptr) *run = r;
    EXPECT_EQ(r.status, 0) << r.err;
    return samplesOf(dir.read("out.raw"));
}

// The first sample at or after sample x that begins a control step: where
// an event of the file takes effect (the output's steps begin at 0, 64, ...).
constexpr std::int64_t step(std::int64_t x) { return (x + 63) / 64 * 64; }

// Two notes on channel 1 around a tempo change: 120 quarter notes a minute
// for the first two quarters, then 400,000 us a quarter.
//   tick  480: 0.5 s                                    -> sample 22050
//   tick 1441: 1 s + 481 x 400000 / 480 us = 1.4008333 s -> 61776.75 -> 61776
//   end, tick 1920: 1 s + 0.8 s                          -> 79380
SmfBytes tempoChangeFile() {
    return smf(0, kDivision,
               {Track()
                    .event(480, {0x90, 69, 100})
                    .event(120, {0x80, 69, 0})
                    .tempo(360, 400000)
                    .event(481, {0x90, 72, 100})
                    .event(120, {0x90, 72, 0})
                    .end(359)});
}

TEST(MidiRender, OnsetsLandOnTheSamplesOfTheTempoMapAndTheTailFollowsTheEnd) {
    RenderDir dir;
    const std::int64_t delay = onsetDelay(dir);
    writeMidi(dir, "song.mid", tempoChangeFile());
    struct TailCase {
        std::vector<std::string> args;
        std::size_t samples;
    };
    const TailCase cases[] = {
        {{}, 79380 + 2 * 44100},
        {{"--tail", "0.5"}, 79380 + 22050},
        {{"--tail", "0"}, 79380},
    };
    for (const TailCase& c : cases) {
        std::vector<std::string> args = {"--midi", "song.mid"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::vector<std::int16_t> s = renderMidi(dir, args);
        EXPECT_EQ(s.size(), c.samples);
        EXPECT_EQ(onsets(s), (std::vector<std::int64_t>{step(22050) + delay, step(61776) + delay}));
    }
}

TEST(MidiRender, ChannelChoosesTheNotesThatPlay) {
    RenderDir dir;
    const std::int64_t delay = onsetDelay(dir);
    // Channel 1 at 0.5 s, channel 2 at 1.5 s, in two tracks of a format 1 file.
    writeMidi(dir, "two.mid",
              smf(1, kDivision,
                  {Track().event(480, {0x90, 60, 100}).event(240, {0x80, 60, 0}).end(),
                   Track().event(1440, {0x91, 64, 100}).event(240, {0x81, 64, 0}).end(480)}));
    const std::vector<std::int64_t> channel1{step(22050) + delay}, channel2{step(66150) + delay};
    EXPECT_EQ(onsets(renderMidi(dir, {"--midi", "two.mid"})),
              (std::vector<std::int64_t>{step(22050) + delay, step(66150) + delay}));
    EXPECT_EQ(onsets(renderMidi(dir, {"--midi", "two.mid", "--midi-channel", "1"})), channel1);
    EXPECT_EQ(onsets(renderMidi(dir, {"--midi", "two.mid", "--midi-channel", "2"})), channel2);
    // The end counts every track: the second ends at tick 2160, 2.25 s.
    EXPECT_EQ(renderMidi(dir, {"--midi", "two.mid", "--tail", "0"}).size(), 99225u);
}

TEST(MidiRender, ProgramChangesSelectSlotsOnlyOnRequest) {
    RenderDir dir;
    // Slot 1 is silent: volume all the way down.
    ASSERT_EQ(renderScore(dir, "program 1\nknob 37 0\nsave\n", "setup.raw", {"--raw"}).status, 0);
    writeMidi(dir, "prog.mid",
              smf(0, kDivision, {Track().event(0, {0xC0, 1}).event(0, {0x90, 60, 100}).event(480, {0x80, 60, 0}).end()}));
    EXPECT_EQ(onsets(renderMidi(dir, {"--midi", "prog.mid", "--tail", "0.1"})).size(), 1u) << "ignored by default";
    EXPECT_TRUE(onsets(renderMidi(dir, {"--midi", "prog.mid", "--tail", "0.1", "--midi-programs"})).empty())
        << "slot 1 selected";
}

TEST(MidiRender, AScoreSetsUpTheSoundAndTheMidiCommandPlaysFromWhereTheScoreIs) {
    RenderDir dir;
    const std::int64_t delay = onsetDelay(dir);
    writeMidi(dir, "song.mid", tempoChangeFile());
    // A score before --midi: volume down, so nothing is heard.
    dir.writeText("quiet.txt", "knob 37 0\nrender 100\n");
    EXPECT_TRUE(onsets(renderMidi(dir, {"--midi", "song.mid", "--tail", "0", "quiet.txt"})).empty());
    // The command: the file's events from sample 1000 on, then the score goes on.
    dir.writeText("score.txt", "render 1000\nmidi song.mid\nnoteon 57\nrender 500\n");
    const std::vector<std::int16_t> s = renderMidi(dir, {"score.txt"});
    EXPECT_EQ(s.size(), 1000u + 79380u + 500u);
    // The file's notes on the steps after their samples; the score's own
    // note after it, at once.
    EXPECT_EQ(onsets(s),
              (std::vector<std::int64_t>{step(1000 + 22050) + delay, step(1000 + 61776) + delay, 1000 + 79380 + delay}));
}

TEST(MidiRender, TheArpeggiatorPlaysInRendersTheSameEveryTime) {
    RenderDir dir;
    writeMidi(dir, "long.mid",
              smf(0, kDivision, {Track().event(0, {0x90, 60, 100}).event(1920, {0x80, 60, 0}).end()}));
    // Mode 5: each voice to its own random octave every 50 ms.
    dir.writeText("arp.txt", "player arpMode 5\nplayer arpStepMs 50\nplayer arpRange 2\n");
    dir.writeText("plain.txt", "player arpMode 0\n");
    const std::vector<std::string> common = {"--midi", "long.mid", "--tail", "0.1"};
    std::vector<std::string> arp = common, plain = common;
    arp.push_back("arp.txt");
    plain.push_back("plain.txt");
    const std::vector<std::int16_t> first = renderMidi(dir, arp);
    EXPECT_EQ(renderMidi(dir, arp), first) << "the renderer's random numbers are fixed";
    EXPECT_NE(renderMidi(dir, plain), first) << "the arpeggio changed nothing";
}

TEST(MidiRender, DamagedFilesExitTwoWithTheOffsetAndWriteNothing) {
    RenderDir dir;
    const SmfBytes good = tempoChangeFile();
    struct Damage {
        const char* name;
        SmfBytes bytes;
    };
    SmfBytes truncated(good.begin(), good.end() - 5);
    SmfBytes longChunk = good;
    longChunk[21] = 0x7F;  // the track's length, far beyond the file
    const SmfBytes noStatus = smf(0, kDivision, {Track().event(0, {60, 100}).end()});
    const SmfBytes smpte = smf(0, 0xE728, {Track().end()});
    const Damage cases[] = {
        {"ends early", truncated},
        {"chunk length beyond the file", longChunk},
        {"running status with no status", noStatus},
        {"SMPTE division", smpte},
    };
    dir.writeText("out.raw", "before");
    dir.writeText("score.txt", "render 10\nmidi bad.mid\n");
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.name);
        writeMidi(dir, "bad.mid", d.bytes);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--midi", "bad.mid"}, std::vector<std::string>{"score.txt"}}) {
            std::vector<std::string> all = args;
            all.insert(all.end(), {"--raw", "-o", "out.raw"});
            const RunResult r = runRenderer(dir, all);
            EXPECT_EQ(r.status, 2);
            EXPECT_TRUE(std::regex_match(r.err, std::regex("bad\\.mid: offset [0-9]+: [^\n]+\n"))) << r.err;
            EXPECT_EQ(dir.readText("out.raw"), "before");
        }
    }
}

TEST(MidiRender, HelpShowsTheOptionsAndTheControllerMapAndBadValuesAreUsageErrors) {
    RenderDir dir;
    const RunResult help = runRenderer(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* text : {"--midi FILE", "--midi-channel N", "--tail SECONDS", "--midi-programs", "midi PATH",
                             "CC 74          cutoff", "CC 64          sustain pedal"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;

    writeMidi(dir, "song.mid", tempoChangeFile());
    const std::vector<std::vector<std::string>> bad = {
        {"--midi", "song.mid", "--midi-channel", "0"}, {"--midi", "song.mid", "--midi-channel", "17"},
        {"--midi", "song.mid", "--midi-channel", "x"}, {"--midi", "song.mid", "--tail", "-1"},
        {"--midi", "song.mid", "--tail", "3601"},      {"--midi", "song.mid", "--tail"},
        {"--midi", "missing.mid"},
    };
    for (std::vector<std::string> args : bad) {
        SCOPED_TRACE(args.back());
        args.insert(args.end(), {"-o", "out.wav"});
        const RunResult r = runRenderer(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(dir.exists("out.wav"));
    }
}

// Every option that takes a number tells a value out of its range, of any
// size, from one that is no number at all, and runs nothing.
TEST(MidiRender, NumericOptionsSayWhetherAValueIsTooLargeTooSmallOrNoNumber) {
    RenderDir dir;
    writeMidi(dir, "song.mid", tempoChangeFile());
    const struct {
        const char* option;
        const char* value;
        const char* says;
    } cases[] = {
        {"--midi-channel", "9223372036854775808", "'9223372036854775808' is too large (at most 16)"},
        {"--midi-channel", "17", "'17' is too large (at most 16)"},
        {"--midi-channel", "0", "'0' is too small (at least 1)"},
        {"--midi-channel", "-9223372036854775809", "'-9223372036854775809' is too small (at least 1)"},
        {"--midi-channel", "x", "'x' is not a decimal integer (a channel, 1..16)"},
        {"--midi-channel", "1.5", "'1.5' is not a decimal integer (a channel, 1..16)"},
        {"--midi-channel", "", "'' is not a decimal integer (a channel, 1..16)"},
        {"--midi-channel", "+-3", "'+-3' is not a decimal integer (a channel, 1..16)"},
        {"--bend-range", "9223372036854775808", "'9223372036854775808' is too large (at most 24)"},
        {"--bend-range", "25", "'25' is too large (at most 24)"},
        {"--bend-range", "-1", "'-1' is too small (at least 0)"},
        {"--bend-range", "0x10", "'0x10' is not a decimal integer (semitones, 0..24)"},
        {"--bend-range", " 2", "' 2' is not a decimal integer (semitones, 0..24)"},
        {"--tail", "9223372036854775808", "'9223372036854775808' is too large (at most 3600)"},
        {"--tail", "3600.001", "'3600.001' is too large (at most 3600)"},
        {"--tail", "1e999", "'1e999' is too large (at most 3600)"},
        {"--tail", "-0.5", "'-0.5' is too small (at least 0)"},
        {"--tail", "inf", "'inf' is not a decimal number of seconds"},
        {"--tail", "two", "'two' is not a decimal number of seconds"},
        {"--tail", "\x1b", "'\\x1b' is not a decimal number of seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        const RunResult r = runRenderer(dir, {"--midi", "song.mid", c.option, c.value, "-o", "out.wav"});
        EXPECT_EQ(r.status, 2);
        const std::string line = std::string(c.option) + ": " + c.says + "\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("out.wav"));
    }
    // The bounds themselves are taken.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--midi-channel", "16"}, {"--midi-channel", "+1"}, {"--bend-range", "24"}, {"--bend-range", "00"},
             {"--tail", "0"}, {"--tail", "1e-1"}}) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::vector<std::string> all = {"--midi", "song.mid", "--raw"};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {"-o", "out.raw"});
        EXPECT_EQ(runRenderer(dir, all).status, 0);
    }
}

}  // namespace

namespace {

// A note of the key held for half a second, after the events given.
SmfBytes noteAfter(std::vector<std::uint8_t> before, int key) {
    Track t;
    for (std::size_t i = 0; i < before.size(); i += 3) t.event(0, {before[i], before[i + 1], before[i + 2]});
    return smf(0, kDivision,
               {t.event(0, {0x90, static_cast<std::uint8_t>(key), 100})
                    .event(480, {0x80, static_cast<std::uint8_t>(key), 0})
                    .end()});
}

TEST(MidiRender, PitchBendMovesTheNoteByTheRangeAsAnotherKeyWouldSound) {
    RenderDir dir;
    // Full bend up (+8191) at 2 semitones: key 36, synth note 24, plays
    // exactly as key 38 does (73.42 Hz): the pitch table's own entry.
    writeMidi(dir, "bent.mid", noteAfter({0xE0, 0x7F, 0x7F}, 36));
    writeMidi(dir, "key38.mid", noteAfter({}, 38));
    const std::vector<std::int16_t> bent = renderMidi(dir, {"--midi", "bent.mid", "--tail", "0.2"});
    EXPECT_EQ(bent, renderMidi(dir, {"--midi", "key38.mid", "--tail", "0.2"}));
    // An octave each way by --bend-range, or by the channel's RPN 0.
    writeMidi(dir, "key48.mid", noteAfter({}, 48));
    const std::vector<std::int16_t> octave = renderMidi(dir, {"--midi", "key48.mid", "--tail", "0.2"});
    EXPECT_EQ(renderMidi(dir, {"--midi", "bent.mid", "--tail", "0.2", "--bend-range", "12"}), octave);
    writeMidi(dir, "rpn.mid",
              noteAfter({0xB0, 101, 0, 0xB0, 100, 0, 0xB0, 6, 12, 0xE0, 0x7F, 0x7F}, 36));
    EXPECT_EQ(renderMidi(dir, {"--midi", "rpn.mid", "--tail", "0.2"}), octave);
    // No range, no bend.
    writeMidi(dir, "key36.mid", noteAfter({}, 36));
    EXPECT_EQ(renderMidi(dir, {"--midi", "bent.mid", "--tail", "0.2", "--bend-range", "0"}),
              renderMidi(dir, {"--midi", "key36.mid", "--tail", "0.2"}));
    RunResult bad = runRenderer(dir, {"--midi", "bent.mid", "--bend-range", "25", "-o", "x.raw"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--bend-range: '25' is too large (at most 24)"), std::string::npos) << bad.err;
}

TEST(MidiRender, AZeroLengthNoteSoundsOneControlStep) {
    RenderDir dir;
    writeMidi(dir, "zero.mid",
              smf(0, kDivision, {Track().event(480, {0x90, 60, 100}).event(0, {0x80, 60, 0}).end(480)}));
    const std::vector<std::int16_t> s = renderMidi(dir, {"--midi", "zero.mid", "--tail", "0"});
    EXPECT_EQ(onsets(s).size(), 1u) << "the note-on and its note-off on one tick";
}

}  // namespace

namespace {

// Whether a limit on the address space limits the renderer's own memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(SYNTH_RENDER_EMULATED)
constexpr bool kAddressSpaceLimitsHold = false;
#else
constexpr bool kAddressSpaceLimitsHold = true;
#endif

// The largest file the renderer takes, with four million events: 16 MiB
// of notes on one tick.
void writeLargestMidiFile(const RenderDir& dir, const std::string& name) {
    const std::size_t events = (std::size_t{16} * 1024 * 1024 - 64) / 4;  // the renderer's limit, 16 MiB
    SmfBytes body;
    body.reserve(events * 4 + 4);
    for (std::size_t i = 0; i < events; ++i) body.insert(body.end(), {0x00, 0x90, 0x3C, 0x40});
    body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    SmfBytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(body.size());
    file.insert(file.end(), {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                             static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
    file.insert(file.end(), body.begin(), body.end());
    writeMidi(dir, name, file);
}

TEST(MidiRender, MemoryFollowsTheFileAndRunningOutOfItEndsWithAMessage) {
    if (!kAddressSpaceLimitsHold)
        GTEST_SKIP() << "the sanitizers, or the emulator, reserve far more address space than the limit";
    RenderDir dir;
    writeMidi(dir, "small.mid", noteAfter({}, 60));
    writeLargestMidiFile(dir, "large.mid");
    // 25 MB of address space: a small file renders in it; the largest one,
    // parsed, needs far more.
    const auto limited = [&](std::vector<std::string> args, int kilobytes = 25000) {
        args.insert(args.begin(), {"-c", "ulimit -v " + std::to_string(kilobytes) + " && exec \"$0\" \"$@\"",
                                   SYNTH_RENDER_EXE});
        return testsupport::runProgram(dir, "/bin/sh", args);
    };
    const RunResult small = limited({"--midi", "small.mid", "-o", "small.wav"});
    EXPECT_EQ(small.status, 0) << small.err;
    const RunResult large = limited({"--midi", "large.mid", "-o", "large.wav"});
    EXPECT_EQ(large.status, 1);
    EXPECT_NE(large.err.find(": out of memory while reading the MIDI file 'large.mid'"), std::string::npos) << large.err;
    EXPECT_FALSE(dir.exists("large.wav"));
    for (const std::string& name : dir.names()) EXPECT_EQ(name.find("large.wav."), std::string::npos) << name;
    // Twelve lines naming the largest file read and parse it once: one copy
    // parsed takes about 170 MB, so twelve would never fit in 400.
    std::string score;
    for (int i = 0; i < 12; ++i) score += "midi large.mid\n";
    dir.writeText("twelve.txt", score);
    const RunResult twelve = limited({"-o", "twelve.raw", "--raw", "twelve.txt"}, 400000);
    EXPECT_EQ(twelve.status, 0) << twelve.err;
}

}  // namespace

namespace {

TEST(MidiRender, AFileSoundsSampleForSampleAsTheLiveProgramPlaysIt) {
    // One note held 3 s with the LFO on the amplitude and a slow attack: the
    // file through the MIDI layer and the note player, against a score that
    // sets the same knobs, strikes the same note on the same control step
    // and renders in 512-sample calls, as the audio callback asks. Any call
    // split inside a control step would step the LFO and the envelopes
    // faster and show here.
    RenderDir dir;
    const std::string knobs = "knob 38 50\nknob 8 110\nknob 0 70\nknob 1 60\nknob 2 90\nknob 3 40\nsave\n";
    ASSERT_EQ(renderScore(dir, knobs, "setup.raw", {"--raw"}).status, 0);
    // Key 60 at tick 100 (0.104 s, sample 4593), off at tick 2980 (3.104 s,
    // sample 136893); at 120 quarter notes a minute, 480 ticks a quarter.
    writeMidi(dir, "held.mid",
              smf(0, kDivision, {Track().event(100, {0x90, 60, 100}).event(2880, {0x80, 60, 0}).end(480)}));
    const std::vector<std::int16_t> file = renderMidi(dir, {"--midi", "held.mid", "--tail", "1"});
    const std::int64_t on = step(4593), off = step(136893);
    const std::int64_t total = 136893 + 22050 + 44100;  // to the end of the track, then the tail
    dir.writeText("same.txt", "note 0 48\nnote 1 48\n");
    const std::string score = "render " + std::to_string(on) + "\nnote 0 48\nnote 1 48\nrender " +
                              std::to_string(off - on) + "\noff\nrender " + std::to_string(total - off) + "\n";
    const RunResult r = renderScore(dir, score, "score.raw", {"--raw"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::int16_t> played = samplesOf(dir.read("score.raw"));
    ASSERT_EQ(file.size(), played.size());
    std::size_t first = 0;
    while (first < file.size() && file[first] == played[first]) ++first;
    EXPECT_EQ(first, file.size()) << "first difference at sample " << first;
}

}  // namespace

namespace {

TEST(MidiRender, OverlappingNotesOfOneKeySoundUntilTheLastNoteOff) {
    RenderDir dir;
    // Key 60 at 0, again at 0.5 s; note-offs at 1 s and 2 s.
    writeMidi(dir, "overlap.mid", smf(0, kDivision,
                                      {Track()
                                           .event(0, {0x90, 60, 100})
                                           .event(480, {0x90, 60, 100})
                                           .event(480, {0x80, 60, 0})
                                           .event(960, {0x80, 60, 0})
                                           .end()}));
    const std::vector<std::int16_t> s = renderMidi(dir, {"--midi", "overlap.mid", "--tail", "0.5"});
    ASSERT_EQ(s.size(), 2u * 44100u + 22050u);
    const auto loudest = [&](std::size_t from, std::size_t to) {
        int peak = 0;
        for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        return peak;
    };
    EXPECT_GT(loudest(48510, 86000), 1000) << "still sounding between the first note-off and the second";
    EXPECT_LT(loudest(90000, s.size()), 50) << "silent after the last";
}

}  // namespace
