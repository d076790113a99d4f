#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "engine/ProgramFile.h"
#include "engine/StateBytes.h"
#include "engine/Synth.h"
#include "engine/tables/Tables.h"
#include "tests/engine/EngineTestAccess.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

fs::path fixture(const std::string& name) { return fs::path(PROGRAM_FIXTURE_DIR) / name; }

// Everything a load may change, and the running state it must keep: the ten
// state blobs, the delay's position and its whole line.
struct SynthSnapshot {
    std::vector<std::vector<char>> blobs;
    int delayPosition;
    std::vector<std::uint32_t> line;
    bool operator==(const SynthSnapshot&) const = default;
};

std::vector<char> blobOf(const std::unique_ptr<char[]>& data, int size) {
    return std::vector<char>(data.get(), data.get() + size);
}

std::vector<std::vector<char>> blobsOf(const Synth& s) {
    std::vector<std::vector<char>> blobs;
    int n = 0;
    auto add = [&](std::unique_ptr<char[]> data) { blobs.push_back(blobOf(data, n)); };
    add(s.state(&n));
    for (unsigned i = 0; i < 2; ++i) add(s.oscillator(i)->state(&n));
    for (unsigned i = 0; i < 2; ++i) add(s.envelope(i)->state(&n));
    for (unsigned i = 0; i < 2; ++i) add(s.filter(i)->state(&n));
    for (unsigned i = 0; i < 2; ++i) add(s.lfo(i)->state(&n));
    add(s.delay()->state(&n));
    return blobs;
}

SynthSnapshot snapshot(const Synth& s) {
    SynthSnapshot snap{blobsOf(s), s.delay()->position(), {}};
    for (int i = 0; i < s.delay()->capacity(); ++i) snap.line.push_back(sampleBits(s.delay()->line()[i]));
    return snap;
}

// A synth far from its defaults in every stored value, with sound in the
// delay line and the envelopes running.
void setDistinctValues(Synth& s) {
    const double params[kSynthParamCount] = {-0.25, 0.375, 0.75, -0.625, 0.125, 0.625, -0.375, 0.25, -0.5};
    for (int code = 0; code < kSynthParamCount; ++code) s.setParam(static_cast<SynthParam>(code), sampleOf(params[code]));
    s.setSecondFilter(1);
    s.oscillator(0)->setWaveform(Pulse);
    s.oscillator(0)->setTranspose(Oscillator::kOctave);
    s.oscillator(1)->setWaveform(Triangle);
    s.oscillator(1)->setTranspose(-Oscillator::kOctave);
    s.envelope(0)->setAdsr(sampleOf(-0.5), sampleOf(0.25), sampleOf(0.5), sampleOf(0.75));
    s.envelope(1)->setAdsr(sampleOf(0.125), sampleOf(-0.25), sampleOf(-0.75), sampleOf(0.5));
    s.lfo(0)->setRate(sampleOf(-0.75));
    s.lfo(1)->setRate(sampleOf(0.875));
    s.delay()->setLength(3000);
    s.delay()->setWet(sampleOf(0.75));
    s.delay()->setFeedback(sampleOf(0.375));
    s.noteOn(40);
    std::vector<Sample> buffer(5000);
    s.render(buffer.data(), 5000);  // sets widths, amplitudes and filter tunings too
}

const NotePlayerSettings kDistinctPlayer = {6, 420, 3, {4, 1}, {7, 2}};

class ProgramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "program-tests-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path slot(const char* name = "PRG00.QRB") const { return dir_ / name; }

    fs::path dir_;
};

TEST_F(ProgramFiles, SavedDefaultSynthHasTheWrittenLayout) {
    Synth synth(64, 44100);
    const NotePlayerSettings player = {5, 998, 1, {7, 0}, {11, 3}};
    ASSERT_EQ(synth.saveProgram(slot().c_str(), player), 0);
    const std::vector<char> bytes = readBytes(slot());
    ASSERT_EQ(bytes.size(), 208u);

    EXPECT_EQ(getLe(bytes, 4), kFixedPoint ? 0x00100000u : 0x3F800000u);  // Volume 1.0
    struct {
        int offset;
        std::uint32_t value;
    } ints[] = {
        {0, 40},    {44, 16},  {64, 16},  {84, 16},  {104, 16}, {124, 8},   {136, 8},   {148, 4},
        {156, 4},   {164, 12}, {40, 0},   {48, Saw}, {52, 0},   {68, Saw},  {168, 22050},
        {180, 5},   {184, 998}, {188, 1}, {192, 7},  {196, 0},  {200, 11},  {204, 3},
    };
    for (const auto& f : ints) EXPECT_EQ(getLe(bytes, f.offset), f.value) << "offset " << f.offset;
    struct {
        int offset;
        Sample value;
    } samples[] = {
        {8, kOne},       {12, kMinusOne}, {20, kHalf},  {60, kOne},       {96, kOne},
        {100, kMinusOne}, {128, kOne},    {132, kMinusOne}, {152, kHalf}, {160, kHalf}, {172, kZero}, {176, kHalf},
    };
    for (const auto& f : samples) EXPECT_EQ(getLe(bytes, f.offset), sampleBits(f.value)) << "offset " << f.offset;
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"PRG00.QRB"});
}

TEST_F(ProgramFiles, LoadGivesBackExactlyTheSavedValues) {
    Synth synth(64, 44100);
    setDistinctValues(synth);
    ASSERT_EQ(synth.saveProgram(slot().c_str(), kDistinctPlayer), 0);
    const std::vector<std::vector<char>> saved = blobsOf(synth);

    synth.setDefaults();
    synth.oscillator(0)->setTranspose(7);
    NotePlayerSettings player;
    ASSERT_EQ(synth.loadProgram(slot().c_str(), &player), 0);
    EXPECT_EQ(blobsOf(synth), saved);
    EXPECT_EQ(player, kDistinctPlayer);

    // Without a note player only the synth is loaded.
    synth.setDefaults();
    NotePlayerSettings untouched;
    ASSERT_EQ(synth.loadProgram(slot().c_str(), nullptr), 0);
    EXPECT_EQ(blobsOf(synth), saved);
    EXPECT_EQ(untouched, NotePlayerSettings{});
}

Sample fromFloatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return sampleFromBits(u);
}

Sample clampUnit(Sample v) { return v < kMinusOne ? kMinusOne : (v > kOne ? kOne : v); }

TEST(ProgramLoad, FloatFileIsReadBitForBitByEitherBuild) {
    // The float build reads the values written; the fixed build takes the
    // same bits as Q20 (1.0 becomes 1016.0), while integers read the same.
    using namespace validProgram;
    Synth synth(64, 44100);
    NotePlayerSettings player;
    ASSERT_EQ(synth.loadProgram(fixture("valid.qrb").c_str(), &player), 0);

    EXPECT_EQ(static_cast<float>(synth.param(Volume)), kFixedPoint ? 1016.0f : 1.0f);
    const std::pair<SynthParam, float> params[] = {
        {Volume, kVolume},           {Cutoff, kCutoff},           {Resonance, kResonance},
        {Env2ToCutoff, kEnv2ToCutoff}, {OscillatorMix, kOscillatorMix}, {Env1ToWidth1, kEnv1ToWidth1},
        {Env1ToWidth2, kEnv1ToWidth2}, {Lfo1ToAmplitude, kLfo1ToAmplitude}, {Lfo2ToCutoff, kLfo2ToCutoff}};
    for (const auto& [code, value] : params) EXPECT_EQ(synth.param(code), fromFloatBits(value)) << code;
    EXPECT_EQ(synth.secondFilter(), kSecondFilter);
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Oscillator& o = *synth.oscillator(i);
        EXPECT_EQ(o.waveform(), kWaveform[i]);
        EXPECT_EQ(o.transpose(), kTranspose[i]);
        EXPECT_EQ(o.width(), fromFloatBits(kWidth[i]));
        EXPECT_EQ(o.amplitude(), fromFloatBits(kAmplitude[i]));
        const Envelope& e = *synth.envelope(i);
        EXPECT_EQ(e.attack(), fromFloatBits(kAdsr[i][0]));
        EXPECT_EQ(e.decay(), fromFloatBits(kAdsr[i][1]));
        EXPECT_EQ(e.sustain(), clampUnit(fromFloatBits(kAdsr[i][2])));  // the envelope clamps its sustain
        EXPECT_EQ(e.release(), fromFloatBits(kAdsr[i][3]));
        EXPECT_EQ(synth.filter(i)->cutoff(), clampUnit(fromFloatBits(kFilterCutoff[i])));
        EXPECT_EQ(synth.filter(i)->resonance(), clampUnit(fromFloatBits(kFilterResonance[i])));
        EXPECT_EQ(synth.lfo(i)->rate(), fromFloatBits(kLfoRate[i]));
    }
    EXPECT_EQ(synth.delay()->length(), kDelayLength);
    EXPECT_EQ(synth.delay()->wet(), fromFloatBits(kDelayWet));
    EXPECT_EQ(synth.delay()->feedback(), fromFloatBits(kDelayFeedback));
    EXPECT_EQ(player, kPlayer);
}

TEST(ProgramLoad, KeepsRunningStateAndTheDelayLine) {
    Synth synth(64, 44100);
    Delay& delay = *synth.delay();
    EngineTestAccess::setLine(delay, 100, sampleOf(0.5));
    EngineTestAccess::setLine(delay, 20000, sampleOf(-0.25));
    EngineTestAccess::setPosition(delay, 200);
    EngineTestAccess::setOutput(*synth.envelope(0), sampleOf(0.25), Decay);
    EngineTestAccess::setValue(*synth.lfo(1), sampleOf(-0.5), sampleOf(0.001), 0);
    const SynthSnapshot before = snapshot(synth);

    ASSERT_EQ(synth.loadProgram(fixture("valid.qrb").c_str(), nullptr), 0);
    EXPECT_EQ(delay.length(), validProgram::kDelayLength);  // 22050 before
    EXPECT_EQ(delay.position(), 200);
    EXPECT_EQ(snapshot(synth).line, before.line);
    EXPECT_EQ(synth.envelope(0)->stage(), Decay);
    EXPECT_EQ(synth.envelope(0)->output(), sampleOf(0.25));
    EXPECT_EQ(synth.lfo(1)->value(), sampleOf(-0.5));
    EXPECT_EQ(synth.lfo(1)->rising(), 0);
}

TEST(ProgramLoad, ExtraBytesAreSkippedAndEveryValueReadFromItsPlace) {
    Synth reference(64, 44100);
    NotePlayerSettings referencePlayer;
    ASSERT_EQ(reference.loadProgram(fixture("valid.qrb").c_str(), &referencePlayer), 0);
    for (const char* name : {"oversized-delay-block.qrb", "count-at-limit.qrb", "trailing-bytes.qrb"}) {
        SCOPED_TRACE(name);
        Synth synth(64, 44100);
        NotePlayerSettings player;
        ASSERT_EQ(synth.loadProgram(fixture(name).c_str(), &player), 0);
        EXPECT_EQ(blobsOf(synth), blobsOf(reference));
        EXPECT_EQ(player, referencePlayer);
    }
}

TEST_F(ProgramFiles, RefusedFileChangesNothingAnywhere) {
    std::vector<fs::path> refused = {slot("PRG09.QRB"), dir_};  // no such file; a directory
    for (const ProgramFixture& f : programFixtures()) {
        if (f.outcome == FixtureDamaged || (f.outcome == FixtureDamagedAsFloat && !kFixedPoint))
            refused.push_back(fixture(f.name));
    }
    ASSERT_GT(refused.size(), 10u);
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path.filename().string());
        Synth synth(64, 44100);
        setDistinctValues(synth);
        const SynthSnapshot before = snapshot(synth);
        const std::vector<char> file = fs::is_regular_file(path) ? readBytes(path) : std::vector<char>{};
        NotePlayerSettings player = kDistinctPlayer;
        EXPECT_EQ(synth.loadProgram(path.c_str(), &player), 1);
        EXPECT_TRUE(snapshot(synth) == before);
        EXPECT_EQ(player, kDistinctPlayer);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(readBytes(path), file);
        }
    }
}

TEST(ProgramLoad, OutOfRangeValuesAreMadeSafe) {
    Synth synth(64, 44100);
    NotePlayerSettings player;
    ASSERT_EQ(synth.loadProgram(fixture("note-player-out-of-range.qrb").c_str(), &player), 0);
    EXPECT_EQ(player, (NotePlayerSettings{7, 999, 1, {0, 7}, {0, 11}}));

    synth.delay()->setLength(3000);
    ASSERT_EQ(synth.loadProgram(fixture("engine-values-out-of-range.qrb").c_str(), &player), 0);
    EXPECT_EQ(synth.delay()->length(), 3000);  // a length beyond the line is ignored
    ASSERT_EQ(synth.loadProgram(fixture("negative-delay-length.qrb").c_str(), nullptr), 0);
    EXPECT_EQ(synth.delay()->length(), 0);  // below the line's start: the shortest delay
    ASSERT_EQ(synth.loadProgram(fixture("engine-values-out-of-range.qrb").c_str(), nullptr), 0);
    // Transpositions at the int32 limits play the ends of the pitch table.
    synth.noteOnOscillator(0, 95);
    synth.noteOnOscillator(1, 0);
    EXPECT_EQ(synth.oscillator(0)->period(), Sample(pitchTable[kPitchSteps - 1].period));
    EXPECT_EQ(synth.oscillator(1)->period(), Sample(pitchTable[0].period));
    std::vector<Sample> buffer(4096);
    synth.render(buffer.data(), 4096);
    for (Sample s : buffer) ASSERT_TRUE(std::isfinite(static_cast<float>(s)));
}

TEST(ProgramLoad, NoAcceptedFixtureBringsANonFiniteValueToTheOutput) {
    for (const ProgramFixture& f : programFixtures()) {
        Synth synth(64, 44100);
        NotePlayerSettings player;
        if (synth.loadProgram(fixture(f.name).c_str(), &player) != 0) continue;
        SCOPED_TRACE(f.name);
        std::vector<Sample> buffer(512);
        for (int block = 0; block < 64; ++block) {
            synth.noteOnOscillator(0, 12 * player.voiceOctave[0] + player.voiceNote[0]);
            synth.noteOnOscillator(1, 12 * player.voiceOctave[1] + player.voiceNote[1]);
            synth.render(buffer.data(), 512);
            for (Sample s : buffer) ASSERT_TRUE(std::isfinite(static_cast<float>(s)));
        }
    }
}

TEST(ProgramFixtures, CommittedFilesAreWhatTheGeneratorMakes) {
    std::set<std::string> expected;
    for (const ProgramFixture& f : programFixtures()) {
        SCOPED_TRACE(f.name);
        expected.insert(f.name);
        EXPECT_EQ(readBytes(fixture(f.name)), f.bytes) << "rerun write-program-fixtures " << PROGRAM_FIXTURE_DIR;
    }
    EXPECT_EQ(namesIn(PROGRAM_FIXTURE_DIR), expected);
}

TEST_F(ProgramFiles, SaveReplacesTheWholeFileAndKeepsItsMode) {
    writeBytes(slot(), std::vector<char>(500, 'x'));
    ASSERT_EQ(::chmod(slot().c_str(), 0640), 0);
    Synth synth(64, 44100);
    ASSERT_EQ(synth.saveProgram(slot().c_str(), kDistinctPlayer), 0);
    const std::vector<char> bytes = readBytes(slot());
    EXPECT_EQ(bytes.size(), 208u);
    EXPECT_FALSE(parseProgram(bytes.data(), static_cast<int>(bytes.size()), kFixedPoint ? SamplesQ20 : SamplesFloat).damaged);
    struct stat st;
    ASSERT_EQ(::stat(slot().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"PRG00.QRB"});
}

TEST_F(ProgramFiles, FailedSaveLeavesTheOldFileAndNoTemporary) {
    Synth synth(64, 44100);
    ASSERT_EQ(synth.saveProgram(slot().c_str(), NotePlayerSettings{}), 0);
    const std::vector<char> old = readBytes(slot());
    setDistinctValues(synth);

    {
        SCOPED_TRACE("directory does not exist");
        EXPECT_EQ(synth.saveProgram((dir_ / "missing" / "PRG00.QRB").c_str(), kDistinctPlayer), 1);
        EXPECT_FALSE(fs::exists(dir_ / "missing"));
    }
    {
        SCOPED_TRACE("target is a directory");
        fs::create_directory(slot("PRG01.QRB"));
        writeBytes(slot("PRG01.QRB") / "keep", {'k'});
        EXPECT_EQ(synth.saveProgram(slot("PRG01.QRB").c_str(), kDistinctPlayer), 1);
        EXPECT_TRUE(fs::is_directory(slot("PRG01.QRB")));
        EXPECT_EQ(namesIn(slot("PRG01.QRB")), std::set<std::string>{"keep"});
    }
    {
        // A file-size limit makes the write stop part way, as a full medium
        // does; it holds for root too.
        SCOPED_TRACE("write stops part way");
        rlimit limit;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        rlimit small = limit;
        small.rlim_cur = 100;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const int result = synth.saveProgram(slot().c_str(), kDistinctPlayer);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(readBytes(slot()), old);
    }
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"PRG00.QRB", "PRG01.QRB"}));
}

}  // namespace
