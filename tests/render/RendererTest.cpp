/*
 * Runs the renderer on small text scores and checks what it leaves behind: exit status, standard
 * output and error, audio bytes, program files and a PNG of the panel. Tests work in RenderDirs of
 * their own, while runs inside one test share a directory when a later run must find what an
 * earlier one saved. Settings are checked by saving a program with savefile and reading 32-bit
 * fields at fixed offsets; sound is checked mostly by comparing whole files between runs. Status
 * is usually asserted before files are read, since a failed run may have written none.
 */
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>

#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "fixed/Sample.h"
#include "gui/art/Artwork.h"
#include "panel/SynthGUI.h"

using fixed::kFixedPoint;
using fixed::Sample;
using fixed::sampleBits;
using gui::GUIWidget;
using gui::PaletteEntry;
using panel::SynthGUI;
using testsupport::le32;
using testsupport::RenderDir;
using testsupport::renderScore;
using testsupport::runRenderer;
using testsupport::RunResult;
using testsupport::wavSamples;

namespace {

// Bits of a Sample field in a program file of this build: the float's bits,
// or the Q20 raw value the from-float conversion gives.
std::uint32_t fieldBits(float value) { return sampleBits(Sample(value)); }

// Offsets of program-file fields the tests read.
constexpr std::size_t kVolumeAt = 4, kCutoffAt = 8, kResonanceAt = 12, kMixAt = 20, kLfo2ToCutoffAt = 36,
                      kSecondFilterAt = 40, kWaveform1At = 48, kTranspose2At = 72, kAttack1At = 88,
                      kLfo2RateAt = 160, kDelayLengthAt = 168, kArpModeAt = 180;

bool allZero(const std::vector<std::int16_t>& s, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i)
        if (s[i] != 0) return false;
    return true;
}

// Help is a success, not a usage error: the text goes to standard output and standard error stays
// empty, where a run with no arguments at all ends with status 2.
TEST(Renderer, HelpPrintsUsageAndSucceeds) {
    RenderDir dir;
    const RunResult r = runRenderer(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage:"), std::string::npos);
    EXPECT_NE(r.out.find("--snapshot PNG"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
}

// The score also holds what the parser must skip: a comment line, an empty line and a comment
// after a command. The two render lines run on into one file, 1000 + 4410 = 5410 samples.
TEST(Renderer, DefaultProgramIsSilentUntilANote) {
    RenderDir dir;
    const RunResult r = renderScore(dir,
                                    "# the synth starts silent\n"
                                    "render 1000\n"
                                    "\n"
                                    "noteon 60   # middle of the keyboard\n"
                                    "render 4410\n",
                                    "out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::int16_t> s = wavSamples(dir.read("out.wav"));
    // Asserted rather than expected, because allZero below indexes up to 5410.
    ASSERT_EQ(s.size(), 5410u);
    EXPECT_TRUE(allZero(s, 0, 1000));
    // One nonzero sample after the note is enough; where the sound begins and how loud it is stay
    // open.
    EXPECT_FALSE(allZero(s, 1000, 5410));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"out.wav", "score.txt"}));  // no temporary left
}

TEST(Renderer, RawOutputIsTheWavDataWithoutAHeader) {
    RenderDir dir;
    const std::string score = "noteon 40\nrender 3000\noff\nrender 500\n";
    ASSERT_EQ(renderScore(dir, score, "out.wav").status, 0);
    ASSERT_EQ(renderScore(dir, score, "out.raw", {"--raw"}).status, 0);
    const std::vector<char> wav = dir.read("out.wav");
    const std::vector<char> raw = dir.read("out.raw");
    // 3000 + 500 samples at two bytes each. With this size pinned, the comparison below also fixes
    // the WAV's length at 7044 bytes.
    ASSERT_EQ(raw.size(), 7000u);
    // The sound data starts at byte 44, after the header, and must equal the raw file byte for
    // byte.
    EXPECT_EQ(std::vector<char>(wav.begin() + 44, wav.end()), raw);
}

// The score mixes parameter, player, file and slot commands with notes, so a panel that altered
// the instrument when created, or changed how one of these commands works, would show up as
// different samples.
TEST(Renderer, AScoreSoundsTheSameWithAndWithoutThePanel) {
    // Without --snapshot and without knob or press lines the renderer makes
    // no panel at all; the snapshot makes one over the same instrument.
    RenderDir dir;
    // Both runs use one directory, so the second finds shaped.qrb and slot 1's file already there
    // from the first. The commands have to lead to the same sound from either start.
    const std::string score =
        "param cutoff -0.3\nparam Resonance 0.6\nparam envelope1Decay -0.5\nparam envelope1Sustain -0.2\n"
        "player arpMode 3\nsavefile shaped.qrb\nprogram 1\nsave\nnoteon 40\nrender 6000\ndefaults\n"
        "load shaped.qrb\nnote 1 52\nrender 9000\noff\nprogram 1\nnoteon 45\nrender 7000\n";
    const RunResult bare = renderScore(dir, score, "bare.raw", {"--raw"});
    ASSERT_EQ(bare.status, 0) << bare.err;
    const RunResult shown = renderScore(dir, score, "shown.raw", {"--raw", "--snapshot", "panel.png"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    ASSERT_TRUE(dir.exists("panel.png"));
    // 6000 + 9000 + 7000 = 22000 samples, two bytes each. Fixing the size keeps the comparison
    // from passing on two files that are empty or cut short alike.
    EXPECT_EQ(dir.read("bare.raw").size(), 2u * 22000u);
    EXPECT_EQ(dir.read("bare.raw"), dir.read("shown.raw"));
}

// Shapes a sound with knobs and buttons, saves it to slot 0 and plays it, then plays the same
// notes in a second run without any shaping. Equal files mean that the saved program carries
// everything these settings do to the sound, with nothing lost in writing and reading it.
TEST(Renderer, SavedProgramReloadsToBitIdenticalAudio) {
    RenderDir dir;
    // Used unchanged by all three runs, so only the program differs between them. It covers a held
    // note, a change of one oscillator's note and the 20000 samples after off.
    const std::string play = "noteon 48\nrender 20000\nnote 1 55\nrender 5000\noff\nrender 20000\n";
    const RunResult shaped = renderScore(dir,
                                         "knob 33 40\nknob 34 100\nknob 35 30\nknob 4 20\nknob 5 60\nknob 6 40\n"
                                         "knob 40 30\nknob 42 90\nknob 38 -40\nknob 8 110\nknob 19 25\n"
                                         "press 20\npress 14\npress 30\nsave\n" +
                                             play,
                                         "first.wav");
    ASSERT_EQ(shaped.status, 0) << shaped.err;
    ASSERT_TRUE(dir.exists("PRG00.QRB"));
    // A new run selects slot 0 from its file as it starts.
    ASSERT_EQ(renderScore(dir, play, "again.wav").status, 0);
    const std::vector<char> first = dir.read("first.wav");
    EXPECT_EQ(dir.read("again.wav"), first);

    RenderDir empty;
    ASSERT_EQ(renderScore(empty, play, "default.wav").status, 0);
    // Guards the check above: if the shaping could not be heard, again.wav would match even when
    // no program had been loaded.
    EXPECT_NE(empty.read("default.wav"), first);
}

// Moves controls by id, saves the state and reads it back field by field. The expected values show
// that scales differ: position -64 gives -1 on knob 36 but 0 on the mix knob, and position 0 gives
// -1 on the cutoff and LFO 2 rate knobs.
TEST(Renderer, PanelControlsReachTheSynth) {
    RenderDir dir;
    const RunResult r = renderScore(dir,
                                    "knob 33 0\n"      // Cutoff -1
                                    "knob 36 -64\n"    // Lfo2ToCutoff -1
                                    "knob 37 300\n"    // clamped at 127: Volume 1
                                    "knob 39 -64\n"    // OscillatorMix 0
                                    "knob 40 64\n"     // 22,223 samples
                                    "knob 0 127\n"     // envelope 1 attack 1
                                    "knob 9 -5\n"      // clamped at 0: LFO 2 rate -1
                                    "press 10\n"       // oscillator 1 Triangle
                                    "press 24\n"       // oscillator 2 an octave up
                                    "press 30\n"       // second filter on
                                    "param Resonance 0.5\n"
                                    "savefile state.qrb\n",
                                    "out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<char> f = dir.read("state.qrb");
    // The last of the seven note-player values starts at 180 + 4 x 6 = 204 and takes four bytes,
    // which ends the file at 208. The offsets read below all lie inside that length.
    ASSERT_EQ(f.size(), 208u);
    EXPECT_EQ(le32(f, kCutoffAt), fieldBits(-1.0f));
    EXPECT_EQ(le32(f, kLfo2ToCutoffAt), fieldBits(-1.0f));
    EXPECT_EQ(le32(f, kVolumeAt), fieldBits(1.0f));
    EXPECT_EQ(le32(f, kMixAt), fieldBits(0.0f));
    // The delay length is stored as a plain sample count, and the waveform, transpose and filter
    // switch below are plain integers too, so none of them goes through fieldBits.
    EXPECT_EQ(le32(f, kDelayLengthAt), 22223u);
    EXPECT_EQ(le32(f, kAttack1At), fieldBits(1.0f));
    EXPECT_EQ(le32(f, kLfo2RateAt), fieldBits(-1.0f));
    EXPECT_EQ(le32(f, kWaveform1At), static_cast<std::uint32_t>(engine::Triangle));
    EXPECT_EQ(le32(f, kTranspose2At), 1536u);
    EXPECT_EQ(le32(f, kSecondFilterAt), 1u);
    EXPECT_EQ(le32(f, kResonanceAt), fieldBits(0.5f));
    // Clamping is silent: the knob positions 300 and -5 are accepted without a warning.
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(r.err.empty());
}

// Uses one value that a binary float cannot hold exactly and one that it can, so a rounding slip
// in the parser shows in the last bit of the first. The names are capitalised here; other tests
// write cutoff, and both forms work, while CUTOFF is refused.
TEST(Renderer, ParamValuesAreReadAsTheNearestFloat) {
    RenderDir dir;
    ASSERT_EQ(renderScore(dir, "param Volume 0.1\nparam Cutoff -2.5e-1\nsavefile s.qrb\n", "o.wav").status, 0);
    const std::vector<char> f = dir.read("s.qrb");
    // 0.1f; in Q20 trunc(0.1f * 2^20) = 104857.
    EXPECT_EQ(le32(f, kVolumeAt), kFixedPoint ? 104857u : 0x3DCCCCCDu);
    // -0.25 x 2^20 = -262144 exactly, with nothing to truncate. The cast gives the two's
    // complement bit pattern as an unsigned number, to match the field as read.
    EXPECT_EQ(le32(f, kCutoffAt), kFixedPoint ? static_cast<std::uint32_t>(-262144) : 0xBE800000u);
}

// Follows the selected slot through commands and buttons: program 3, program 4, button 44 back to
// 3, then button 45 twice, to 4 and 5.
TEST(Renderer, ProgramCommandsAndButtonsUseTheSlotFiles) {
    RenderDir dir;
    const RunResult r = renderScore(dir,
                                    "program 3\nknob 33 0\nsave\n"
                                    "program 4\nsavefile four.qrb\n"   // no file: defaults
                                    "press 44\nsavefile three.qrb\n"   // back to slot 3, loaded
                                    "press 45\npress 45\nsave\n",      // slot 5 written
                                    "out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    // PRG04.QRB is missing because selecting a slot writes nothing and savefile writes to the path
    // it is given, not to the slot. Names are in byte order, so capitals stand before small
    // letters.
    EXPECT_EQ(dir.names(),
              (std::vector<std::string>{"PRG03.QRB", "PRG05.QRB", "four.qrb", "out.wav", "score.txt", "three.qrb"}));
    // Slot 4 shows the default cutoff of 1, not the -1 set while slot 3 was selected: choosing a
    // slot without a file resets the parameters.
    EXPECT_EQ(le32(dir.read("four.qrb"), kCutoffAt), fieldBits(1.0f));
    EXPECT_EQ(le32(dir.read("three.qrb"), kCutoffAt), fieldBits(-1.0f));
    EXPECT_EQ(le32(dir.read("PRG05.QRB"), kCutoffAt), fieldBits(1.0f));

    // --dir moves the slots elsewhere; the working directory is not used.
    RenderDir elsewhere;
    // dir still holds slots 3 and 5 from the run above but not slot 0, so a PRG00.QRB found there
    // could only come from this run.
    ASSERT_EQ(renderScore(dir, "save\n", "out.wav", {"--dir", elsewhere.path()}).status, 0);
    EXPECT_TRUE(elsewhere.exists("PRG00.QRB"));
    EXPECT_FALSE(dir.exists("PRG00.QRB"));
}

// Saves a valid program first, overwrites its player fields by hand and stores the result as slot
// 0, which the next run loads as it starts. Patching a real file leaves its other fields as the
// renderer wrote them.
TEST(Renderer, SavedNotePlayerValuesAreThoseTheShellStartsWith) {
    RenderDir dir;
    ASSERT_EQ(renderScore(dir, "savefile base.qrb\n", "out.wav").status, 0);
    std::vector<char> file = dir.read("base.qrb");
    // arpMode 3, step 321 ms, range 2, octaves 5 and 6, notes 7 and 8.
    const std::int32_t player[] = {3, 321, 2, 5, 6, 7, 8};
    // Writes each value least significant byte first. 321 is 0x141, so value 1 puts 0x41 at offset
    // 184, 0x01 at 185 and zeros at 186 and 187.
    for (int i = 0; i < 7; ++i)
        for (int b = 0; b < 4; ++b) file[kArpModeAt + 4 * i + b] = static_cast<char>((player[i] >> (8 * b)) & 0xFF);
    dir.write("PRG00.QRB", file);

    // The score touches no player value, so what reaches the file is the state the run started
    // with.
    ASSERT_EQ(renderScore(dir, "save\n", "out.wav").status, 0);
    const std::vector<char> saved = dir.read("PRG00.QRB");
    // The arpeggiator values as loaded; the voices back at octave 2, note 0.
    const std::uint32_t expected[] = {3, 321, 2, 2, 2, 0, 0};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(le32(saved, kArpModeAt + 4 * i), expected[i]) << "value " << i;
}

// Sets all seven values, several of them at the ends of their ranges (arpMode 7, arpStepMs 999,
// arpRange 1, first note 11), and expects the same seven in three files: as set, after defaults,
// and after a change followed by a load.
TEST(Renderer, PlayerValuesGoIntoTheSavedProgramAndComeBackWithIt) {
    RenderDir dir;
    const RunResult r = renderScore(dir,
                                    "player arpMode 7\nplayer arpStepMs 999\nplayer arpRange 1\n"
                                    "player voiceOctave[0] 0\nplayer voiceOctave[1] 7\n"
                                    "player voiceNote[0] 11\nplayer voiceNote[1] 3\n"
                                    "savefile a.qrb\n"
                                    // defaults leave them; another program's file replaces them
                                    "defaults\nsavefile b.qrb\n"
                                    "player arpMode 0\nplayer voiceNote[1] 0\nload a.qrb\nsavefile c.qrb\n",
                                    "out.wav");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::uint32_t expected[] = {7, 999, 1, 0, 7, 11, 3};
    // Two values are set to 0 before a.qrb is loaded, so c.qrb would show 0 for arpMode and the
    // second note if loading left the player alone.
    for (const char* name : {"a.qrb", "b.qrb", "c.qrb"}) {
        const std::vector<char> saved = dir.read(name);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(le32(saved, kArpModeAt + 4 * i), expected[i]) << name << " value " << i;
    }
}

// Writes the state out with savefile after each step, so that whole states can be compared as
// files.
TEST(Renderer, LoadSavefileAndDefaultsWorkOnTheSynth) {
    RenderDir dir;
    dir.writeText("damaged.qrb", std::string(100, '\x10'));  // ends inside the first block
    const RunResult r = renderScore(dir,
                                    "knob 33 10\npress 10\nsavefile a.qrb\n"
                                    "defaults\nsavefile b.qrb\n"
                                    "load a.qrb\nsavefile c.qrb\n"
                                    "load damaged.qrb\nsavefile d.qrb\n",
                                    "out.wav");
    // The refused load is a warning, not an error: the score runs on to savefile d.qrb and the
    // status stays 0.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("c.qrb"), dir.read("a.qrb"));
    EXPECT_EQ(dir.read("d.qrb"), dir.read("a.qrb"));  // a refused load changes nothing
    // Without this, the match of c.qrb would prove nothing, since defaults might have left the
    // very state that load is meant to restore.
    EXPECT_NE(dir.read("b.qrb"), dir.read("a.qrb"));
    EXPECT_EQ(le32(dir.read("b.qrb"), kCutoffAt), fieldBits(1.0f));
    // The damaged file is loaded by the eighth line of the score. Comparing the whole text also
    // rules out a second message.
    EXPECT_EQ(r.err, "score.txt:8: warning: damaged.qrb is damaged: the synth refuses it and is unchanged\n");
}

// The run without a block line stands for blocks of 512, the largest size the block command takes,
// and is the reference for the other two.
TEST(Renderer, BlockSizeSetsTheLengthOfEachRenderCall) {
    RenderDir dir;
    const std::string play = "noteon 60\nknob 3 40\nrender 3072\noff\nrender 3072\n";
    ASSERT_EQ(renderScore(dir, play, "512.wav").status, 0);
    ASSERT_EQ(renderScore(dir, "block 64\n" + play, "64.wav").status, 0);
    ASSERT_EQ(renderScore(dir, "block 100\n" + play, "100.wav").status, 0);
    // Whole control steps either way (3072 is 6 x 512): the same audio. Calls of 100 split
    // the steps, and the envelopes step once for each piece.
    EXPECT_EQ(dir.read("64.wav"), dir.read("512.wav"));
    EXPECT_NE(dir.read("100.wav"), dir.read("512.wav"));
    // Block size changes how the samples are produced, not how many: after 30 calls of 100, the
    // last 72 of each 3072 are still rendered.
    EXPECT_EQ(dir.read("100.wav").size(), dir.read("512.wav").size());
}

// A score path of "-" means standard input, which runRenderer takes from the file named in its
// last argument. The run from a file gives the sound to compare with.
TEST(Renderer, ReadsTheScoreFromStandardInput) {
    RenderDir dir;
    const std::string score = "noteon 50\nrender 2000\n";
    ASSERT_EQ(renderScore(dir, score, "file.wav").status, 0);
    dir.writeText("in.txt", score);
    ASSERT_EQ(runRenderer(dir, {"-o", "stdin.wav", "-"}, "in.txt").status, 0);
    EXPECT_EQ(dir.read("stdin.wav"), dir.read("file.wav"));

    dir.writeText("in.txt", "render 1\nrender x\n");
    // The first line is valid, so the 2 in the message shows that lines are counted on standard
    // input as well.
    const RunResult bad = runRenderer(dir, {"-o", "bad.wav", "-"}, "in.txt");
    EXPECT_EQ(bad.status, 2);
    // rfind with position 0 tests only the start of the text; the wording after the line number is
    // left open.
    EXPECT_EQ(bad.err.rfind("<stdin>:2: ", 0), 0u) << bad.err;
}

// One bad score line and the exact message it must cause. The line is a view because it carries
// its own length: a plain C string would end at its first NUL, which is also why the cases with
// such bytes use the sv suffix.
struct BadLine {
    std::string_view line;  // may hold NUL bytes
    const char* message;    // the message after "score.txt:LINE: "
};

using namespace std::string_view_literals;

TEST(Renderer, EveryKindOfBadScoreLineStopsTheRunBeforeAnythingHappens) {
    // The sample limit fits the WAV header: the RIFF size field has 32 bits and counts 36 header
    // bytes plus two bytes a sample, and 2 x 2147483629 + 36 = 4294967294 just fits. Integers
    // beyond 64 bits are still told apart from malformed ones: 9223372036854775808 is "too large",
    // while "+-1" is not an integer. One literal is split before its b, since the hex escape would
    // otherwise take that letter as another digit.
    const BadLine cases[] = {
        {"bogus 1", "unknown command 'bogus'"},
        {"Render 10", "unknown command 'Render'"},
        {"render", "render takes 1 argument (render N), got 0"},
        {"render 10 20", "render takes 1 argument (render N), got 2"},
        {"render -1", "render: sample count '-1' is too small (at least 0)"},
        {"render 1.5", "render: sample count '1.5' is not a decimal integer"},
        {"render 12x", "render: sample count '12x' is not a decimal integer"},
        {"render 2147483648",
         "render: the score renders more than 2147483629 samples, more than the output file can hold"},
        {"block", "block takes 1 argument (block B), got 0"},
        {"block 0", "block: block size '0' is too small (at least 1)"},
        {"block 513", "block: block size '513' is too large (at most 512)"},
        {"block 9223372036854775808", "block: block size '9223372036854775808' is too large (at most 512)"},
        {"block five", "block: block size 'five' is not a decimal integer"},
        {"note 2 60", "note: oscillator index '2' is too large (at most 1)"},
        {"note -1 60", "note: oscillator index '-1' is too small (at least 0)"},
        {"note +-1 60", "note: oscillator index '+-1' is not a decimal integer"},
        {"note 0", "note takes 2 arguments (note I N), got 1"},
        {"note 0 sixty", "note: note 'sixty' is not a decimal integer"},
        {"noteon 99999999999", "noteon: note '99999999999' is too large (at most 2147483647)"},
        {"noteon -2147483649", "noteon: note '-2147483649' is too small (at least -2147483648)"},
        {"render 9223372036854775808",
         "render: sample count '9223372036854775808' is too large (at most 9223372036854775807)"},
        {"render +99999999999999999999",
         "render: sample count '+99999999999999999999' is too large (at most 9223372036854775807)"},
        {"noteon", "noteon takes 1 argument (noteon N), got 0"},
        {"off now", "off takes 0 arguments (off), got 1"},
        {"param Loudness 1", "param: 'Loudness' is not a parameter (envelope1Attack, envelope1Decay, "
                             "envelope1Sustain, envelope1Release, envelope2Attack, envelope2Decay, envelope2Sustain, "
                             "envelope2Release, lfo1Rate, lfo2Rate, env1ToWidth1, env1ToWidth2, cutoff, resonance, "
                             "env2ToCutoff, lfo2ToCutoff, volume, lfo1ToAmplitude, oscillatorMix, delayFeedback, "
                             "delayLevel)"},
        {"param CUTOFF 1", "param: 'CUTOFF' is not a parameter (envelope1Attack, envelope1Decay, "
                           "envelope1Sustain, envelope1Release, envelope2Attack, envelope2Decay, envelope2Sustain, "
                           "envelope2Release, lfo1Rate, lfo2Rate, env1ToWidth1, env1ToWidth2, cutoff, resonance, "
                           "env2ToCutoff, lfo2ToCutoff, volume, lfo1ToAmplitude, oscillatorMix, delayFeedback, "
                           "delayLevel)"},
        {"param delayTime 1", "param: delayTime is the delay line's length, which its knob sets (knob 40 V)"},
        {"param Volume", "param takes 2 arguments (param NAME V), got 1"},
        {"param Volume abc", "param: value 'abc' is not a decimal number"},
        {"param Volume nan", "param: value 'nan' is not a decimal number"},
        {"param Volume inf", "param: value 'inf' is not a decimal number"},
        {"param Volume 0x1p-2", "param: value '0x1p-2' is not a decimal number"},
        {"param Volume 1e", "param: value '1e' is not a decimal number"},
        {"param Volume .", "param: value '.' is not a decimal number"},
        // A saved program must load again: float program files hold values
        // within 2048 in magnitude, the range of the fixed engine's Q20.
        {"param Volume 1e99", "param: value 1e99 is outside -2048..2048, the values a program file holds"},
        {"param Cutoff 3e38", "param: value 3e38 is outside -2048..2048, the values a program file holds"},
        {"param Cutoff 2049", "param: value 2049 is outside -2048..2048, the values a program file holds"},
        {"param Cutoff -2048.001", "param: value -2048.001 is outside -2048..2048, the values a program file holds"},
        {"knob 10 5", "knob: no knob has id 10"},  // a button
        {"knob 11 5", "knob: no knob has id 11"},  // an LED
        {"knob 18 5", "knob: no knob has id 18"},  // unused
        {"knob 43 5", "knob: no knob has id 43"},  // the LCD
        {"knob 33", "knob takes 2 arguments (knob ID V), got 1"},
        {"knob 33 1.5", "knob: position '1.5' is not a decimal integer"},
        {"knob x 1", "knob: id 'x' is not a decimal integer"},
        {"press 33", "press: no button has id 33"},
        {"press 11", "press: no button has id 11"},
        {"press 47", "press: no button has id 47"},
        {"press", "press takes 1 argument (press ID), got 0"},
        {"program", "program takes 1 argument (program N), got 0"},
        {"program one", "program: slot 'one' is not a decimal integer"},
        {"program 16", "program: slot '16' is too large (at most 15)"},
        {"program -1", "program: slot '-1' is too small (at least 0)"},
        {"program 2147483647", "program: slot '2147483647' is too large (at most 15)"},
        {"program 9223372036854775808", "program: slot '9223372036854775808' is too large (at most 15)"},
        {"save now", "save takes 0 arguments (save), got 1"},
        {"load", "load takes 1 argument (load PATH), got 0"},
        {"load a b", "load takes 1 argument (load PATH), got 2"},
        {"savefile", "savefile takes 1 argument (savefile PATH), got 0"},
        {"defaults 1", "defaults takes 0 arguments (defaults), got 1"},
        // Only the values a program carries, each within the note player's range.
        {"player arpMode", "player takes 2 arguments (player NAME V), got 1"},
        {"player arpmode 1", "player: 'arpmode' is not a note-player value (arpMode, arpStepMs, arpRange, "
                             "voiceOctave[0], voiceOctave[1], voiceNote[0], voiceNote[1])"},
        {"player voiceOctave[2] 1", "player: 'voiceOctave[2]' is not a note-player value (arpMode, arpStepMs, "
                                    "arpRange, voiceOctave[0], voiceOctave[1], voiceNote[0], voiceNote[1])"},
        {"player arpMode 8", "player: arpMode '8' is too large (at most 7)"},
        {"player arpStepMs 1000", "player: arpStepMs '1000' is too large (at most 999)"},
        {"player arpRange 0", "player: arpRange '0' is too small (at least 1)"},
        {"player voiceOctave[1] -1", "player: voiceOctave[1] '-1' is too small (at least 0)"},
        {"player voiceNote[0] 12", "player: voiceNote[0] '12' is too large (at most 11)"},
        {"player voiceNote[0] -9223372036854775809", "player: voiceNote[0] '-9223372036854775809' is too small (at least 0)"},
        {"player arpMode one", "player: arpMode 'one' is not a decimal integer"},
        // A comment starts only where a word would.
        {"render 10#5", "render: sample count '10#5' is not a decimal integer"},
        {"savefile #3.qrb", "savefile takes 1 argument (savefile PATH), got 0"},
        {"param Volume 1#", "param: value '1#' is not a decimal number"},
        // A NUL byte anywhere, a comment too: a score is text.
        {"savefile a\0b.qrb"sv, "a NUL byte (\\x00) at column 11; a score is text"},
        {"render 10 # \0"sv, "a NUL byte (\\x00) at column 13; a score is text"},
        {"\0"sv, "a NUL byte (\\x00) at column 1; a score is text"},
        // Score text in a message: unprintable bytes escaped, printable UTF-8 as it is.
        {"bogus\x1b[2J", "unknown command 'bogus\\x1b[2J'"},
        {"\x07\x7f", "unknown command '\\x07\\x7f'"},
        {"caf\xc3\xa9", "unknown command 'caf\xc3\xa9'"},
        {"\xe2\x86\x92", "unknown command '\xe2\x86\x92'"},                  // U+2192, an arrow
        {"\xf0\x9f\x8e\xb9", "unknown command '\xf0\x9f\x8e\xb9'"},          // U+1F3B9, a four-byte one
        {"x\xff\xfe", "unknown command 'x\\xff\\xfe'"},                    // not UTF-8
        {"x\xc3", "unknown command 'x\\xc3'"},                              // cut short
        {"\xc0\xaf", "unknown command '\\xc0\\xaf'"},                      // overlong
        {"\xed\xa0\x80", "unknown command '\\xed\\xa0\\x80'"},             // a surrogate
        {"\xf4\x90\x80\x80", "unknown command '\\xf4\\x90\\x80\\x80'"},    // beyond U+10FFFF
        {"\xc2\x9b", "unknown command '\\xc2\\x9b'"},                      // C1 control
        {"a\xe2\x80\xae" "b", "unknown command 'a\\xe2\\x80\\xaeb'"},         // right-to-left override
        {"back\\slash", "unknown command 'back\\\\slash'"},
        {"render 1\x1b", "render: sample count '1\\x1b' is not a decimal integer"},
        {"note 0 \x1b", "note: note '\\x1b' is not a decimal integer"},
        {"param Volume \x1b", "param: value '\\x1b' is not a decimal number"},
    };
    for (const BadLine& c : cases) {
        // Built from the view and its length, so a NUL inside the line is kept; the score below is
        // put together in the same way.
        SCOPED_TRACE(std::string(c.line));
        // A fresh directory for every case, so a file left by one cannot be counted against the
        // next.
        RenderDir dir;
        // A save before the bad line: it must not have run.
        const RunResult r =
            renderScore(dir, "render 10\nsave   # slot 0\n" + std::string(c.line) + "\nrender 5\n", "out.wav");
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("score.txt:3: ") + c.message + "\n");
        EXPECT_EQ(dir.names(), std::vector<std::string>{"score.txt"});
    }
}

// An output file from an earlier run must survive a run that fails and be replaced by one that
// succeeds.
TEST(Renderer, FailedRunLeavesThePreviousOutputInPlace) {
    RenderDir dir;
    dir.writeText("out.wav", "previous");
    EXPECT_EQ(renderScore(dir, "render 10\nrender ten\n", "out.wav").status, 2);
    EXPECT_EQ(dir.readText("out.wav"), "previous");
    EXPECT_EQ(renderScore(dir, "render 10\n", "out.wav").status, 0);
    // 44 header bytes plus ten samples of two bytes. Adding to the old eight-byte text would have
    // given 72.
    EXPECT_EQ(dir.read("out.wav").size(), 64u);
}

// Each list is one command line. They cover missing arguments, options without their value, an
// unknown option, a second score, a --dir that does not exist or is a plain file, and a score that
// is not there.
TEST(Renderer, UsageErrorsExitTwoWithoutOutput) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"score.txt"},
        {"-o"},
        {"-o", "out.wav"},
        {"--bogus", "-o", "out.wav", "score.txt"},
        {"-o", "out.wav", "score.txt", "score.txt"},
        {"--dir", "missing", "-o", "out.wav", "score.txt"},
        {"--dir", "score.txt", "-o", "out.wav", "score.txt"},
        {"-o", "out.wav", "absent.txt"},
        {"-o", "out.wav", "score.txt", "--dir"},
        {"-o", "out.wav", "score.txt", "--snapshot"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const std::string& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        RenderDir dir;
        // A valid score is present in each case, so the arguments alone are at fault, and a run
        // that went ahead would show itself by its out.wav.
        dir.writeText("score.txt", "render 10\n");
        const RunResult r = runRenderer(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(dir.names(), std::vector<std::string>{"score.txt"});
    }
}

// Status 1 stands for output that cannot be written, as opposed to 2 for bad arguments or a bad
// score. Three targets fail in turn: a file in a missing directory, a directory in the file's
// place, and a snapshot in a missing directory.
TEST(Renderer, UnwritableOutputExitsOneAndLeavesNothing) {
    RenderDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    RunResult r = renderScore(dir, "render 10\n", "missing/out.wav");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing/out.wav"), std::string::npos) << r.err;
    // A directory in the way: the samples are written but cannot be renamed over it.
    r = renderScore(dir, "noteon 50\nrender 1000\n", "sub");
    EXPECT_EQ(r.status, 1);
    // This list would show a temporary file left beside the target, and the next check one left
    // inside it.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"score.txt", "sub"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
    // Here the path for the sound is usable and only the snapshot's is not, yet out.wav must not
    // be left behind.
    r = renderScore(dir, "render 10\n", "out.wav", {"--snapshot", "missing/panel.png"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"score.txt", "sub"}));
}

// Output to a device is written straight to it: the usual write beside the
// target and rename over it would replace /dev/null with a regular file.
TEST(Renderer, OutputToADeviceIsWrittenToTheDeviceItself) {
    RenderDir dir;
    // Both the sound and the snapshot go to the device, so both kinds of output are covered.
    const RunResult r = renderScore(dir, "noteon 50\nrender 1000\n", "/dev/null", {"--snapshot", "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

TEST(Renderer, ProgressGoesToStandardErrorOnRequest) {
    RenderDir dir;
    // 88200 samples are 2.0 s at 44100 samples a second, the length that the progress line below
    // reports.
    const RunResult quiet = renderScore(dir, "render 88200\n", "a.wav");
    EXPECT_TRUE(quiet.err.empty());  // not a terminal
    const RunResult shown = renderScore(dir, "render 88200\n", "b.wav", {"--progress"});
    ASSERT_EQ(shown.status, 0);
    EXPECT_NE(shown.err.find("rendered 2.0 s of 2.0 s (100%)\n"), std::string::npos) << shown.err;
    EXPECT_EQ(dir.read("a.wav"), dir.read("b.wav"));
}

// The pixels and palette of an 8-bit palette PNG.
struct PalettedImage {
    // colourType starts at -1 because 0 is a real PNG colour type, greyscale. The zero sizes tell
    // a caller that the file could not be opened.
    int width = 0, height = 0, bitDepth = 0, colourType = -1;
    std::vector<std::uint8_t> pixels;
    std::vector<png_color> palette;
};

// Reads the PNG back with libpng, keeping palette indices rather than colours. If the file cannot
// be opened the image stays empty, which the caller's check of the width catches.
PalettedImage readPng(const std::string& path) {
    PalettedImage image;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return image;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns a nonzero
    // value. The block is skipped, and the clean-up below runs in both cases.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        // The identity transform leaves the indices as stored; expanding them to RGB would lose
        // the numbers the test compares.
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        image.width = static_cast<int>(png_get_image_width(png, info));
        image.height = static_cast<int>(png_get_image_height(png, info));
        image.bitDepth = png_get_bit_depth(png, info);
        image.colourType = png_get_color_type(png, info);
        png_bytepp rows = png_get_rows(png, info);
        // In an 8-bit palette image one byte is one pixel, so a row is exactly width bytes.
        // Smaller depths pack several pixels into a byte, and pixels then stays empty.
        if (image.bitDepth == 8)
            for (int y = 0; y < image.height; ++y)
                image.pixels.insert(image.pixels.end(), rows[y], rows[y] + image.width);
        png_colorp colours = nullptr;
        int count = 0;
        // The palette and the rows belong to libpng's structures, so both are copied before those
        // are destroyed below.
        if (png_get_PLTE(png, info, &colours, &count)) image.palette.assign(colours, colours + count);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return image;
}

// Makes the picture twice, by the renderer from score lines and here by pointer gestures, then
// compares the palette indices of all pixels and the palette itself.
TEST(Renderer, SnapshotIsThePanelAsTheScreenShowsIt) {
    RenderDir dir;
    const RunResult r =
        renderScore(dir, "knob 36 -64\npress 10\npress 30\nknob 42 100\n", "out.wav", {"--snapshot", "panel.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const PalettedImage image = readPng(dir.file("panel.png"));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 240);
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.colourType, PNG_COLOR_TYPE_PALETTE);

    // The same gestures on a panel here, drawn as the shell draws it.
    RenderDir slots;
    // The panel gets a directory of its own for its slots, apart from the one the renderer ran in.
    SynthGUI panel(320, 240, nullptr, slots.path().c_str());
    // Only moves the pointer over a widget. The nudge or press that follows acts at the pointer,
    // so this call has to come first. dy is 8 for the knobs and 4 for the buttons, and the id must
    // belong to a widget of the panel.
    const auto centre = [&](int id, int dy) {
        GUIWidget* w = panel.widgetById(id);
        panel.pointerMove(w->x() + 8, w->y() + dy);
    };
    centre(36, 8);
    panel.nudgeAtPointer(-64);
    // A press is a down and an up at the same spot, one pair for each press line of the score.
    for (int id : {10, 30}) {
        centre(id, 4);
        panel.pointerDown();
        panel.pointerUp();
    }
    centre(42, 8);
    panel.nudgeAtPointer(100);
    // One byte per pixel, a palette index, as readPng delivers them; comparing the vectors checks
    // their length too.
    std::vector<std::uint8_t> pixels(320 * 240);
    panel.draw(pixels.data());
    EXPECT_EQ(image.pixels, pixels);

    // Zeroed first, so an entry that fillPalette does not set counts as black.
    PaletteEntry entries[256] = {};
    panel.fillPalette(entries);
    // Asserted because the loop below indexes all 256 entries.
    ASSERT_EQ(image.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(image.palette[i].red, entries[i].r);
        EXPECT_EQ(image.palette[i].green, entries[i].g);
        EXPECT_EQ(image.palette[i].blue, entries[i].b);
        // Entries 132 to 237 must be black in the file. The OR of the three channels is 0 only if
        // each of them is 0.
        if (i >= 132 && i < 238) {
            EXPECT_EQ(image.palette[i].red | image.palette[i].green | image.palette[i].blue, 0);
        }
    }
}

}  // namespace
