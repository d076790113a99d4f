// The factory bank: the preset scores in both renderers, the slot files the
// build made of them, the two banks against each other through the
// librarian, the sound of each program's demo, and the copy step with
// which tools/run-synth.sh gives a new directory the bank.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "programs/ProgramLayout.h"
#include "tests/presets/BandSpectrum.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDirectory.h"

using programs::FieldType;
using programs::kProgramFields;
using programs::ProgramField;
using testsupport::bandSpectrum;
using testsupport::clippedSamples;
using testsupport::dbfs;
using testsupport::onsetMs;
using testsupport::rmsOf;
using testsupport::spectrumDistance;

namespace {

using testsupport::RunResult;
namespace fs = std::filesystem;

class BankDir : public testsupport::TempDirectory {
public:
    BankDir() : TempDirectory("factory-bank-test-") {}
};

struct Flavour {
    const char* name;
    const char* renderer;
};
constexpr Flavour kFlavours[] = {{"float", SYNTH_RENDER_FLOAT_EXE}, {"fixed", SYNTH_RENDER_FIXED_EXE}};

constexpr int kSlots = 16;

// The preset scores NN-name.score, in slot order.
std::vector<fs::path> scoresIn(const fs::path& dir) {
    std::vector<fs::path> scores;
    for (const fs::directory_entry& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".score") scores.push_back(e.path());
    std::sort(scores.begin(), scores.end());
    return scores;
}

std::string slotName(int slot) {
    char name[16];
    std::snprintf(name, sizeof name, "PRG%02d.QRB", slot);
    return name;
}

std::string bankDir(const Flavour& f) { return std::string(SYNTH_BANK_DIR) + "/" + f.name; }

std::vector<char> bankFile(const Flavour& f, int slot) { return testsupport::readFile(bankDir(f) + "/" + slotName(slot)); }

std::uint32_t wordAt(const std::vector<char>& bytes, int offset) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
    return v;
}

// The samples of a WAV file the renderer wrote (a header of 44 bytes, then
// mono 16-bit little-endian samples).
std::vector<std::int16_t> wavSamples(const std::string& path) {
    std::vector<std::int16_t> samples;
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return samples;
    }
    unsigned char buffer[1 << 16];
    std::size_t got = std::fread(buffer, 1, 44, in);
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) >= 2)
        for (std::size_t i = 0; i + 1 < got; i += 2)
            samples.push_back(static_cast<std::int16_t>(buffer[i] | buffer[i + 1] << 8));
    std::fclose(in);
    return samples;
}

// The demo of every program, rendered from the build's bank by one renderer.
std::vector<std::vector<std::int16_t>> renderDemos(const Flavour& f) {
    std::vector<std::vector<std::int16_t>> demos;
    for (const fs::path& score : scoresIn(fs::path(SYNTH_PRESET_DIR) / "demos")) {
        BankDir dir;
        const RunResult r = testsupport::runProgram(dir, f.renderer, {"--dir", bankDir(f), "-o", "demo.wav", score.string()});
        EXPECT_EQ(r.status, 0) << score << ": " << r.err;
        demos.push_back(wavSamples(dir.file("demo.wav")));
    }
    return demos;
}

TEST(FactoryBank, EveryScoreSavesItsOwnSlotInBothRenderersAndItLoadsBackTheSame) {
    const std::vector<fs::path> scores = scoresIn(SYNTH_PRESET_DIR);
    ASSERT_EQ(scores.size(), static_cast<std::size_t>(kSlots));
    for (int slot = 0; slot < kSlots; ++slot) {
        const fs::path& score = scores[slot];
        ASSERT_EQ(score.filename().string().substr(0, 3), slotName(slot).substr(3, 2) + "-");
        for (const Flavour& f : kFlavours) {
            SCOPED_TRACE(score.filename().string() + " in synth-render-" + f.name);
            BankDir dir;
            // Another program in every slot before, note-player values
            // too: the score must not depend on what the directory held.
            dir.writeText("other.score",
                          "knob 33 10\npress 10\npress 30\nknob 41 127\nplayer arpMode 6\nplayer arpStepMs 7\n"
                          "player arpRange 5\nplayer voiceOctave[0] 7\nplayer voiceNote[1] 11\nsavefile other.qrb\n");
            const RunResult other = testsupport::runProgram(dir, f.renderer, {"--raw", "-o", "/dev/null", "other.score"});
            ASSERT_EQ(other.status, 0) << other.err;
            for (int s = 0; s < kSlots; ++s) fs::copy_file(dir.file("other.qrb"), dir.file(slotName(s)));

            const RunResult r = testsupport::runProgram(dir, f.renderer, {"--raw", "-o", "/dev/null", score.string()});
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            // What the build put in the bank.
            EXPECT_EQ(dir.read(slotName(slot)), bankFile(f, slot));

            // Loaded and saved again, the same bytes: nothing in it is
            // changed on the way in.
            dir.writeText("again.score", "load " + slotName(slot) + "\nsavefile again.qrb\n");
            const RunResult again = testsupport::runProgram(dir, f.renderer, {"--raw", "-o", "/dev/null", "again.score"});
            ASSERT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(dir.read("again.qrb"), dir.read(slotName(slot)));
        }
    }
}

TEST(FactoryBank, TheLibrarianListsSixteenProgramsOfTheRightTypeAndFindsNoProblem) {
    for (const Flavour& f : kFlavours) {
        SCOPED_TRACE(f.name);
        BankDir dir;
        const RunResult list = testsupport::runProgram(dir, SYNTH_PROGRAM_EXE, {"list", bankDir(f)});
        EXPECT_EQ(list.status, 0) << list.err;
        for (int slot = 0; slot < kSlots; ++slot) {
            const std::string line = slotName(slot) + "  " + f.name + " ";
            EXPECT_NE(list.out.find(line), std::string::npos) << line << " not in\n" << list.out;
        }
        std::vector<std::string> check{"check"};
        for (int slot = 0; slot < kSlots; ++slot) check.push_back(bankDir(f) + "/" + slotName(slot));
        const RunResult checked = testsupport::runProgram(dir, SYNTH_PROGRAM_EXE, check);
        EXPECT_EQ(checked.status, 0);
        EXPECT_EQ(checked.out + checked.err, "");
    }
    // No two programs are the same file.
    for (int a = 0; a < kSlots; ++a)
        for (int b = a + 1; b < kSlots; ++b) EXPECT_NE(bankFile(kFlavours[0], a), bankFile(kFlavours[0], b)) << a << ", " << b;
}

TEST(FactoryBank, TheFloatAndFixedBanksHoldTheSameProgramsWithinOneQ20Step) {
    // Each renderer computes the knob values in its own arithmetic; the
    // librarian's conversion of one into the other's numbers must then
    // give the other's file, every integer field exactly and every engine
    // value within one Q20 step (2^-20), as the conversion promises.
    for (int slot = 0; slot < kSlots; ++slot) {
        SCOPED_TRACE(slotName(slot));
        BankDir dir;
        for (const char* to : {"fixed", "float"}) {
            const Flavour& from = std::strcmp(to, "fixed") == 0 ? kFlavours[0] : kFlavours[1];
            const Flavour& target = std::strcmp(to, "fixed") == 0 ? kFlavours[1] : kFlavours[0];
            const RunResult r = testsupport::runProgram(
                dir, SYNTH_PROGRAM_EXE, {"convert", "--to", to, bankDir(from) + "/" + slotName(slot), to});
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<char> converted = dir.read(to), made = bankFile(target, slot);
            ASSERT_EQ(converted.size(), made.size());
            for (const ProgramField& field : kProgramFields) {
                SCOPED_TRACE(std::string(field.name) + " converted to " + to);
                const std::uint32_t c = wordAt(converted, field.offset), m = wordAt(made, field.offset);
                if (field.type != FieldType::Sample) {
                    EXPECT_EQ(c, m);
                } else if (std::strcmp(to, "fixed") == 0) {
                    EXPECT_LE(std::abs(static_cast<std::int64_t>(static_cast<std::int32_t>(c)) -
                                       static_cast<std::int32_t>(m)),
                              1);
                } else {
                    float cf, mf;
                    std::memcpy(&cf, &c, 4);
                    std::memcpy(&mf, &m, 4);
                    EXPECT_LE(std::fabs(cf - mf), 1.0f / 1048576.0f) << cf << " against " << mf;
                }
            }
        }
    }
}

TEST(FactoryDemos, EveryDemoIsAudibleAndClipsAtMostAFewSamples) {
    // -30 dBFS over the whole demo, its silences included: well above
    // a program that has lost its oscillators or closed its filter, well
    // below the quietest of the sixteen.
    constexpr double kRmsFloor = 32768.0 * 0.0316;
    constexpr int kMostClipped = 4;
    for (const Flavour& f : kFlavours) {
        const std::vector<std::vector<std::int16_t>> demos = renderDemos(f);
        ASSERT_EQ(demos.size(), static_cast<std::size_t>(kSlots));
        for (int slot = 0; slot < kSlots; ++slot) {
            SCOPED_TRACE(std::string(f.name) + " demo of slot " + std::to_string(slot));
            EXPECT_GT(demos[slot].size(), 44100u);
            EXPECT_GT(rmsOf(demos[slot]), kRmsFloor);
            EXPECT_LE(clippedSamples(demos[slot]), kMostClipped);
        }
    }
}

TEST(FactoryDemos, NoTwoProgramsSoundAlike) {
    // Band spectra (BandSpectrum.h) of the float demos, each pair at least
    // this far apart.
    constexpr double kLeastDistanceDb = 3.0;
    const std::vector<std::vector<std::int16_t>> demos = renderDemos(kFlavours[0]);
    ASSERT_EQ(demos.size(), static_cast<std::size_t>(kSlots));
    std::vector<std::vector<double>> spectra;
    for (const std::vector<std::int16_t>& d : demos) spectra.push_back(bandSpectrum(d));
    double closest = 1e9;
    for (int a = 0; a < kSlots; ++a)
        for (int b = a + 1; b < kSlots; ++b) {
            const double d = spectrumDistance(spectra[a], spectra[b]);
            closest = std::min(closest, d);
            EXPECT_GT(d, kLeastDistanceDb) << "slots " << a << " and " << b;
        }
    std::printf("closest pair of demos: %.2f dB apart\n", closest);
}

// The phrase every program plays besides its demo: three notes held one
// after the other, each on both oscillators (noteon), without a release
// between them: note 36 for a second, then 48 and 60 for half a second each.
// Low notes and a held start are where synth-fixed's filter differs most
// from synth-float's at a low cutoff.
std::string phraseScore(int slot) {
    return "program " + std::to_string(slot) +
           "\nnoteon 36\nrender 44100\nnoteon 48\nrender 22050\nnoteon 60\nrender 22050\n";
}

// A score run by one renderer on the build's bank.
std::vector<std::int16_t> renderWithBank(const Flavour& f, const std::string& score) {
    BankDir dir;
    dir.writeText("phrase.score", score);
    const RunResult r = testsupport::runProgram(dir, f.renderer, {"--dir", bankDir(f), "-o", "out.wav", "phrase.score"});
    EXPECT_EQ(r.status, 0) << r.err;
    return wavSamples(dir.file("out.wav"));
}

// The program's name: the first line of its score, "# Slow Pad".
std::string programName(const fs::path& score) {
    const std::string text = testsupport::readTextFile(score.string());
    const std::string first = text.substr(0, text.find('\n'));
    return first.rfind("# ", 0) == 0 ? first.substr(2) : score.stem().string();
}

// Every program, in its demo and in the phrase, as loud in synth-fixed as in
// synth-float and starting at the same time: the fixed filter takes in no
// input where its feed-forward coefficients shift to 0 (the bottom of the
// cutoff range) and too little just above, so a program that sweeps or sits
// there is silent, late or quieter in synth-fixed.
class ProgramInBothNumberTypes : public testing::TestWithParam<int> {};

TEST_P(ProgramInBothNumberTypes, DemoAndPhraseAreAsLoudAndStartTogether) {
    constexpr double kMostLevelApartDb = 3.0;
    constexpr int kMostOnsetApartMs = 10;
    const int slot = GetParam();
    const std::vector<fs::path> scores = scoresIn(SYNTH_PRESET_DIR), demos = scoresIn(fs::path(SYNTH_PRESET_DIR) / "demos");
    ASSERT_EQ(scores.size(), static_cast<std::size_t>(kSlots));
    ASSERT_EQ(demos.size(), static_cast<std::size_t>(kSlots));
    const std::string name = programName(scores[slot]);
    struct Piece {
        const char* what;
        std::string score;
    };
    const Piece pieces[] = {{"demo", testsupport::readTextFile(demos[slot].string())}, {"phrase", phraseScore(slot)}};
    for (const Piece& piece : pieces) {
        const std::vector<std::int16_t> inFloat = renderWithBank(kFlavours[0], piece.score),
                                        inFixed = renderWithBank(kFlavours[1], piece.score);
        const double floatDb = dbfs(rmsOf(inFloat)), fixedDb = dbfs(rmsOf(inFixed));
        EXPECT_LE(std::fabs(floatDb - fixedDb), kMostLevelApartDb)
            << std::fixed << std::setprecision(1) << name << "'s " << piece.what << ": RMS " << floatDb
            << " dBFS in synth-float, " << fixedDb << " dBFS in synth-fixed";
        const int floatOnset = onsetMs(inFloat), fixedOnset = onsetMs(inFixed);
        EXPECT_GE(floatOnset, 0) << name << "'s " << piece.what << " never rises above -40 dBFS in synth-float";
        EXPECT_GE(fixedOnset, 0) << name << "'s " << piece.what << " never rises above -40 dBFS in synth-fixed";
        EXPECT_LE(std::abs(floatOnset - fixedOnset), kMostOnsetApartMs)
            << name << "'s " << piece.what << ": starts at " << floatOnset << " ms in synth-float, " << fixedOnset
            << " ms in synth-fixed";
    }
}

INSTANTIATE_TEST_SUITE_P(FactoryBank, ProgramInBothNumberTypes, testing::Range(0, kSlots),
                         [](const testing::TestParamInfo<int>& info) {
                             // 08_slow_pad: the score's name, as a test name may spell it.
                             std::string name = scoresIn(SYNTH_PRESET_DIR).at(static_cast<std::size_t>(info.param)).stem();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return "slot" + name;
                         });

TEST(FactoryDemos, TheOnsetIsTheFirstTenMillisecondFrameAboveMinus40Dbfs) {
    // A square wave of 441 Hz (one cycle of 100 samples), 0.5 s long, at
    // the amplitude given, starting at the sample given.
    const auto tone = [](int amplitude, int start) {
        std::vector<std::int16_t> s(22050, 0);
        for (int i = start; i < 22050; ++i) s[i] = static_cast<std::int16_t>((i - start) % 100 < 50 ? amplitude : -amplitude);
        return s;
    };
    struct Case {
        const char* what;
        std::vector<std::int16_t> samples;
        int onset;
    };
    // -40 dBFS is an amplitude of 327.68 for a square wave.
    const Case cases[] = {
        {"silence", std::vector<std::int16_t>(22050, 0), -1},
        {"a tone just below -40 dBFS throughout", tone(327, 0), -1},
        {"a tone just above it from the start", tone(328, 0), 0},
        {"a loud tone from 0.1 s", tone(10000, 4410), 100},
        // 10 of the frame's 441 samples at 10000 are -27 dBFS over it.
        {"a loud tone from 10 samples before 0.1 s", tone(10000, 4400), 90},
        {"a shorter render than a frame", std::vector<std::int16_t>(440, 10000), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(onsetMs(c.samples), c.onset) << c.what;
}

TEST(FactoryDemos, TheDistanceTellsASoundFromItsOwnLevelButNotFromAnother) {
    // A saw-like ramp of 220.5 Hz, the same at a quarter of its level, and a
    // triangle of the same pitch.
    std::vector<std::int16_t> saw(44100), quieter(44100), triangle(44100);
    for (int i = 0; i < 44100; ++i) {
        const double phase = (i % 200) / 200.0;
        saw[i] = static_cast<std::int16_t>(16000.0 * (2.0 * phase - 1.0));
        quieter[i] = static_cast<std::int16_t>(saw[i] / 4);
        triangle[i] = static_cast<std::int16_t>(16000.0 * (1.0 - 4.0 * std::fabs(phase - 0.5)));
    }
    EXPECT_LT(spectrumDistance(bandSpectrum(saw), bandSpectrum(quieter)), 0.1);
    const double apart = spectrumDistance(bandSpectrum(saw), bandSpectrum(triangle));
    EXPECT_GT(apart, 3.0);
    std::printf("saw against triangle: %.2f dB apart\n", apart);
}

TEST(RenderDemos, WritesAWavAndASpectrogramOfEveryDemoWithProgressOnStandardError) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing (tools/setup-machine.sh installs it)";
    // A build tree of links only: without a CMakeCache.txt the script
    // builds nothing and takes the renderer and the bank as they are.
    BankDir build;
    fs::create_directories(build.file("tools"));
    fs::create_directories(build.file("presets"));
    fs::create_symlink(SYNTH_RENDER_FIXED_EXE, build.file("tools/synth-render-fixed"));
    fs::create_symlink(bankDir(kFlavours[1]), build.file("presets/fixed"));

    const RunResult r = testsupport::runProgram(build, SYNTH_RENDER_DEMOS, {"--build", build.path(), "--fixed", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("render-demos: 1/16 00-plain-bass\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("render-demos: 16 demos in out\n"), std::string::npos) << r.err;
    for (const fs::path& score : scoresIn(fs::path(SYNTH_PRESET_DIR) / "demos")) {
        const std::string name = "out/" + score.stem().string();
        EXPECT_GT(wavSamples(build.file(name + ".wav")).size(), 44100u) << name;
        const std::vector<char> png = build.read(name + ".png");
        EXPECT_EQ(std::string(png.begin(), png.begin() + std::min<std::size_t>(png.size(), 4)), "\x89PNG") << name;
    }
}

TEST(RenderDemos, BadUsageAndAMissingBankExitTwoWithAMessage) {
    BankDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--bogus"}, "render-demos: unknown option --bogus (try --help)\n"},
        {{"a", "b"}, "render-demos: one output directory only (try --help)\n"},
        {{"--build"}, "render-demos: --build needs a directory\n"},
        {{"--build", dir.path(), "out"},
         "render-demos: no renderer " + dir.path() + "/tools/synth-render-float (configure and build " + dir.path() +
             " first)\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = testsupport::runProgram(dir, SYNTH_RENDER_DEMOS, c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    const RunResult help = testsupport::runProgram(dir, SYNTH_RENDER_DEMOS, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("tools/render-demos.sh [--build DIR] [--fixed] [OUTDIR]"), std::string::npos) << help.out;
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST(CutoffLevels, ShowsTheFixedFilterSilentBelowWhereItsInputCoefficientsReach) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing (tools/setup-machine.sh installs it)";
    // A build tree of links only, as for render-demos above.
    BankDir build;
    fs::create_directories(build.file("tools"));
    fs::create_symlink(SYNTH_RENDER_FLOAT_EXE, build.file("tools/synth-render-float"));
    fs::create_symlink(SYNTH_RENDER_FIXED_EXE, build.file("tools/synth-render-fixed"));
    fs::create_symlink(SYNTH_FILTER_REACH_EXE, build.file("tools/synth-filter-reach"));
    const RunResult r = testsupport::runProgram(build, SYNTH_CUTOFF_LEVELS, {"--build", build.path(), "0", "127"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string expected[] = {
        // The lowest table columns whose k1, and k0 and k2, survive the
        // shift: 219 up to the resonance rows near the top, 523 in the top one.
        "| 0 (0) | -0.5718, 219, 28 | -0.4702, 271, 34 |\n",
        "| 127 (127) | +0.0225, 523, 65 | +0.2219, 625, 78 |\n",
        // Knob 24: the float filter passes the note, the fixed one nothing.
        "| 24 | -10.1 / silent | -12.1 / silent | 0 0 0 | 0.36 0.71 0.36 | no input |\n",
        // Knob 28: k1 alone, a quarter of the input in one section.
        "| 28 | -9.4 / -19.8 | -10.9 / -32.1 | 0 1 0 | 0.55 1.09 0.55 | -12.0 dB |\n",
        // Fully open the two agree.
        "| 127 | -6.9 / -6.9 | -6.9 / -6.9 | 608 1216 608 | 608.06 1216.12 608.06 | -0.0 dB |\n",
    };
    for (const std::string& line : expected) EXPECT_NE(r.out.find(line), std::string::npos) << line << "not in\n" << r.out;

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case bad[] = {
        {{"--bogus"}, "cutoff-levels: unknown option --bogus (try --help)\n"},
        {{"128"}, "cutoff-levels: 128 is not a resonance knob position 0..127\n"},
        {{"--note", "96"}, "cutoff-levels: 96 is not a note 0..95\n"},
        {{"--build", build.file("none")},
         "cutoff-levels: no " + build.file("none") + "/tools/synth-render-float (configure and build " + build.file("none") +
             " first)\n"},
    };
    for (const Case& c : bad) {
        const RunResult b = testsupport::runProgram(build, SYNTH_CUTOFF_LEVELS, c.args);
        EXPECT_EQ(b.status, 2);
        EXPECT_EQ(b.err, c.message);
        EXPECT_EQ(b.out, "");
    }
}

TEST(RunSynthBank, TheBankGoesOnlyIntoADirectoryWithoutSlotFiles) {
    const Flavour& f = kFlavours[0];
    struct Case {
        const char* what;
        std::vector<std::string> files;  // there before, each holding its name
        bool link = false;               // the first of them as a link to nothing
    };
    const Case cases[] = {
        {"an empty directory", {}},
        {"other files only", {"notes.txt", "PRG0.QRB", "PRG100.QRB", "PRG03.QRB.bak"}},
        {"one slot", {"PRG07.QRB"}},
        {"one slot in lower case", {"prg03.qrb"}},
        {"a slot of mixed case", {"Prg15.Qrb"}},
        {"a link to nothing as a slot", {"PRG00.QRB"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BankDir dir;
        bool slotThere = false;
        for (const std::string& name : c.files) {
            if (c.link && name == c.files.front()) fs::create_symlink("nowhere", dir.file(name));
            else dir.writeText(name, name);
            std::string upper = name;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            slotThere = slotThere || (upper.size() == 9 && upper.rfind("PRG", 0) == 0 && upper.substr(5) == ".QRB");
        }
        const RunResult r = testsupport::runProgram(dir, SYNTH_INSTALL_BANK, {dir.path(), bankDir(f)});
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& name : c.files) {
            if (c.link && name == c.files.front()) EXPECT_EQ(fs::read_symlink(dir.file(name)), "nowhere");
            else EXPECT_EQ(dir.readText(name), name);
        }
        for (int slot = 0; slot < kSlots; ++slot) {
            if (slotThere) {
                const bool own = std::find(c.files.begin(), c.files.end(), slotName(slot)) != c.files.end();
                EXPECT_TRUE(own || !fs::exists(fs::symlink_status(dir.file(slotName(slot))))) << slotName(slot);
            } else {
                EXPECT_EQ(dir.read(slotName(slot)), bankFile(f, slot)) << slotName(slot);
            }
        }
    }
}

TEST(RunSynthBank, AMissingBankOrDirectoryIsAnErrorAndBadUsageIsTwo) {
    BankDir dir;
    const RunResult noBank = testsupport::runProgram(dir, SYNTH_INSTALL_BANK, {dir.path(), dir.file("none")});
    EXPECT_EQ(noBank.status, 1);
    EXPECT_NE(noBank.err.find("no factory bank in"), std::string::npos) << noBank.err;
    const RunResult noDir = testsupport::runProgram(dir, SYNTH_INSTALL_BANK, {dir.file("none"), bankDir(kFlavours[0])});
    EXPECT_EQ(noDir.status, 1);
    EXPECT_EQ(testsupport::runProgram(dir, SYNTH_INSTALL_BANK, {dir.path()}).status, 2);
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

}  // namespace
