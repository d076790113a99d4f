/*
 * Saves, loads and applies programs on real synths and compares the outcome, largely bit for bit,
 * with written-out numbers, committed fixture files or an earlier state of the same synth.
 * ProgramFiles gives a test its own temporary directory, and SoundingPrograms adds a saved program
 * with its measured loudness as a yardstick. State is captured before a load and compared after
 * it: blobsOf covers the ten blocks, snapshot adds the delay's position and line. A load or save
 * returns 0 on success and 1 on refusal. The build's number type is float or Q20, so some
 * expectations branch on kFixedPoint.
 */
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "engine/StateBytes.h"
#include "engine/Synth.h"
#include "engine/tables/Tables.h"
#include "platform/RegularFileReading.h"
#include "programs/ProgramParser.h"
#include "programs/ProgramStorage.h"
#include "tests/engine/BlockState.h"
#include "tests/engine/EngineTestAccess.h"
#include "programs/SynthProgram.h"

using engine::EngineTestAccess;
using fixed::kFixedPoint;
using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Sample;
using fixed::sampleBits;
using fixed::sampleFromBits;
using programs::applyProgram;
using programs::kMaxFloatSampleMagnitude;
using programs::kProgramFields;
using programs::kSynthSampleFormat;
using programs::loadProgram;
using programs::NotePlayerSettings;
using programs::parseProgram;
using programs::programBlockOffset;
using programs::ProgramField;
using programs::ProgramImage;
using programs::programImageOf;
using programs::readProgramFile;
using programs::SampleFormat;
using programs::saveProgram;
using testsupport::FixtureDamaged;
using testsupport::FixtureDamagedAsFloat;
using testsupport::getLe;
using testsupport::ProgramFixture;
using testsupport::programFixtures;
using testsupport::putLe;
using testsupport::sampleOf;
using testsupport::stateOf;
using testsupport::valueOf;

namespace validProgram = testsupport::validProgram;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, the same as an empty file, so callers that
// care also check the size or the content.
std::vector<char> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Opening truncates whatever the file held, and the stream closes on return, so a load that
// follows sees the full content.
void writeBytes(const fs::path& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The set makes the comparison independent of directory order. Tests compare it with the exact
// names they expect, so a leftover temporary file shows up as an extra name.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

fs::path fixture(const std::string& name) { return fs::path(PROGRAM_FIXTURE_DIR) / name; }

// Everything a load may change, and the running state it must keep: the ten
// blocks' states, the delay's position and its whole line.
struct SynthSnapshot {
    std::vector<std::vector<char>> blobs;
    int delayPosition;
    // Kept as bit patterns, not Samples: as floats a NaN would differ from itself, and 0.0 would
    // equal -0.0.
    std::vector<std::uint32_t> line;
    bool operator==(const SynthSnapshot&) const = default;
};

// The order is fixed (synth, oscillators, envelopes, filters, LFOs, delay), because two results
// are compared index by index. The contents of the delay line are left to snapshot.
std::vector<std::vector<char>> blobsOf(const engine::Synth& s) {
    std::vector<std::vector<char>> blobs;
    blobs.push_back(stateOf(s));
    for (unsigned i = 0; i < 2; ++i) blobs.push_back(stateOf(*s.oscillator(i)));
    for (unsigned i = 0; i < 2; ++i) blobs.push_back(stateOf(*s.envelope(i)));
    for (unsigned i = 0; i < 2; ++i) blobs.push_back(stateOf(*s.filter(i)));
    for (unsigned i = 0; i < 2; ++i) blobs.push_back(stateOf(*s.lfo(i)));
    blobs.push_back(stateOf(*s.delay()));
    return blobs;
}

// Copies the line over its full capacity, not just the current delay length, so a change beyond
// the length is noticed as well. With a length of 3000 and a capacity of 44100, the other 41100
// samples are compared too.
SynthSnapshot snapshot(const engine::Synth& s) {
    SynthSnapshot snap{blobsOf(s), s.delay()->position(), {}};
    for (int i = 0; i < s.delay()->capacity(); ++i) snap.line.push_back(sampleBits(s.delay()->line()[i]));
    return snap;
}

// A synth far from its defaults in every stored value, with sound in the
// delay line and the envelopes running.
void setDistinctValues(engine::Synth& s) {
    // The nine values differ from one another, so two swapped fields cannot go unnoticed. They are
    // multiples of 1/8, which float and Q20 both hold exactly, so no rounding enters the
    // comparisons.
    const double params[engine::kSynthParamCount] = {-0.25, 0.375, 0.75, -0.625, 0.125, 0.625, -0.375, 0.25, -0.5};
    for (int code = 0; code < engine::kSynthParamCount; ++code) s.setParam(static_cast<engine::SynthParam>(code), sampleOf(params[code]));
    s.setSecondFilter(1);
    s.oscillator(0)->setWaveform(engine::Pulse);
    s.oscillator(0)->setTranspose(engine::Oscillator::kOctave);
    s.oscillator(1)->setWaveform(engine::Triangle);
    s.oscillator(1)->setTranspose(-engine::Oscillator::kOctave);
    s.envelope(0)->setAdsr(sampleOf(-0.5), sampleOf(0.25), sampleOf(0.5), sampleOf(0.75));
    s.envelope(1)->setAdsr(sampleOf(0.125), sampleOf(-0.25), sampleOf(-0.75), sampleOf(0.5));
    s.lfo(0)->setRate(sampleOf(-0.75));
    s.lfo(1)->setRate(sampleOf(0.875));
    s.delay()->setLength(3000);
    s.delay()->setWet(sampleOf(0.75));
    s.delay()->setFeedback(sampleOf(0.375));
    s.noteOn(40);
    std::vector<Sample> buffer(5000);
    // The note must be on before this render, or there is no sound to put into the line. 5000
    // samples are also more than the delay length of 3000, which gives the sound time to come
    // round as an echo.
    s.render(buffer.data(), 5000);  // sets widths, amplitudes and filter tunings too
}

// All of these lie inside the permitted ranges, so a load hands them back unchanged. A value
// outside would be clamped on the way and break the round-trip comparisons.
const NotePlayerSettings kDistinctPlayer = {6, 420, 3, {4, 1}, {7, 2}};

class ProgramFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string. The unique directory keeps tests that run at the same time apart.
        std::string pattern = (fs::temp_directory_path() / "program-tests-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The error_code overload reports a failed removal without throwing out of the teardown.
        // If SetUp failed, dir_ is still empty and nothing is removed.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // Only joins the path; no file is created. The path is returned by value, so slot().c_str() is
    // valid just until the end of the full expression that contains it, which is enough for
    // passing it straight to a call.
    fs::path slot(const char* name = "PRG00.QRB") const { return dir_ / name; }

    fs::path dir_;
};

// Pins the file layout with literal offsets, independent of the kProgramFields table, so an
// accidental change there fails here. Each block starts with the number of bytes that follow: 40
// at offset 0 puts the next block at 0 + 4 + 40 = 44, and 16 there puts the one after at 64. The
// delay block at 164 holds 12 bytes and ends at 180, where seven note-player integers without a
// count bring the total to 180 + 28 = 208.
TEST_F(ProgramFiles, SavedDefaultSynthHasTheWrittenLayout) {
    engine::Synth synth(64, 44100);
    const NotePlayerSettings player = {5, 998, 1, {7, 0}, {11, 3}};
    ASSERT_EQ(saveProgram(synth, slot().c_str(), player), 0);
    const std::vector<char> bytes = readBytes(slot());
    ASSERT_EQ(bytes.size(), 208u);

    // Both constants are 1.0: 0x00100000 is 2 to the power 20, one in Q20, and 0x3F800000 is the
    // IEEE single-precision pattern.
    EXPECT_EQ(getLe(bytes, 4), kFixedPoint ? 0x00100000u : 0x3F800000u);  // Volume 1.0
    struct {
        int offset;
        std::uint32_t value;
    } ints[] = {
        {0, 40},    {44, 16},  {64, 16},  {84, 16},  {104, 16}, {124, 8},   {136, 8},   {148, 4},
        {156, 4},   {164, 12}, {40, 0},   {48, engine::Saw}, {52, 0},   {68, engine::Saw},  {168, 22050},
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
    // The directory holds the saved file and nothing else, so a temporary file used during the
    // save must be gone by now.
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"PRG00.QRB"});
}

TEST_F(ProgramFiles, LoadGivesBackExactlyTheSavedValues) {
    engine::Synth synth(64, 44100);
    setDistinctValues(synth);
    ASSERT_EQ(saveProgram(synth, slot().c_str(), kDistinctPlayer), 0);
    const std::vector<std::vector<char>> saved = blobsOf(synth);

    // Moves the synth away from the saved state first; otherwise a load that did nothing would
    // pass. The transposition of 7 has to be overwritten by the load as well.
    synth.setDefaults();
    synth.oscillator(0)->setTranspose(7);
    NotePlayerSettings player;
    ASSERT_EQ(loadProgram(synth, slot().c_str(), &player), 0);
    EXPECT_EQ(blobsOf(synth), saved);
    EXPECT_EQ(player, kDistinctPlayer);

    // Without a note player only the synth is loaded.
    synth.setDefaults();
    NotePlayerSettings untouched;
    ASSERT_EQ(loadProgram(synth, slot().c_str(), nullptr), 0);
    EXPECT_EQ(blobsOf(synth), saved);
    EXPECT_EQ(untouched, NotePlayerSettings{});
}

// Reinterprets the bits and does not convert the value. In the fixed build 0.5f, which is
// 0x3F000000, becomes 0x3F000000 / 2^20 = 1008.0; in the float build it stays 0.5. The memcpy is
// the defined way to read a float's bits.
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
    engine::Synth synth(64, 44100);
    NotePlayerSettings player;
    ASSERT_EQ(loadProgram(synth, fixture("valid.qrb").c_str(), &player), 0);

    // Checked against literals before the table below, so the claim about the two readings does
    // not rest on kVolume or on fromFloatBits.
    EXPECT_EQ(static_cast<float>(synth.param(engine::Volume)), kFixedPoint ? 1016.0f : 1.0f);
    const std::pair<engine::SynthParam, float> params[] = {
        {engine::Volume, kVolume},           {engine::Cutoff, kCutoff},           {engine::Resonance, kResonance},
        {engine::Env2ToCutoff, kEnv2ToCutoff}, {engine::OscillatorMix, kOscillatorMix}, {engine::Env1ToWidth1, kEnv1ToWidth1},
        {engine::Env1ToWidth2, kEnv1ToWidth2}, {engine::Lfo1ToAmplitude, kLfo1ToAmplitude}, {engine::Lfo2ToCutoff, kLfo2ToCutoff}};
    for (const auto& [code, value] : params) EXPECT_EQ(synth.param(code), fromFloatBits(value)) << code;
    EXPECT_EQ(synth.secondFilter(), kSecondFilter);
    for (unsigned i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const engine::Oscillator& o = *synth.oscillator(i);
        EXPECT_EQ(o.waveform(), kWaveform[i]);
        EXPECT_EQ(o.transpose(), kTranspose[i]);
        EXPECT_EQ(o.width(), fromFloatBits(kWidth[i]));
        EXPECT_EQ(o.amplitude(), fromFloatBits(kAmplitude[i]));
        const engine::Envelope& e = *synth.envelope(i);
        EXPECT_EQ(e.attack(), fromFloatBits(kAdsr[i][0]));
        EXPECT_EQ(e.decay(), fromFloatBits(kAdsr[i][1]));
        EXPECT_EQ(e.sustain(), clampUnit(fromFloatBits(kAdsr[i][2])));  // the envelope clamps its sustain
        EXPECT_EQ(e.release(), fromFloatBits(kAdsr[i][3]));
        // The filter clamps both of its values like the envelope its sustain, whereas the widths,
        // amplitudes, rates and other envelope times are expected back exactly as stored.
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
    engine::Synth synth(64, 44100);
    engine::Delay& delay = *synth.delay();
    // Running state is planted directly, because playing notes would not give values known in
    // advance. The second sample, at 20000, lies within the length of 22050 in force before the
    // load, so both belong to audible echoes.
    EngineTestAccess::setLine(delay, 100, sampleOf(0.5));
    EngineTestAccess::setLine(delay, 20000, sampleOf(-0.25));
    EngineTestAccess::setPosition(delay, 200);
    EngineTestAccess::setOutput(*synth.envelope(0), sampleOf(0.25), engine::Decay);
    EngineTestAccess::setValue(*synth.lfo(1), sampleOf(-0.5), sampleOf(0.001), 0);
    const SynthSnapshot before = snapshot(synth);

    ASSERT_EQ(loadProgram(synth, fixture("valid.qrb").c_str(), nullptr), 0);
    EXPECT_EQ(delay.length(), validProgram::kDelayLength);  // 22050 before
    EXPECT_EQ(delay.position(), 200);
    // Only the lines are compared. The block states in the two snapshots are bound to differ,
    // since the load has just replaced the stored values.
    EXPECT_EQ(snapshot(synth).line, before.line);
    EXPECT_EQ(synth.envelope(0)->stage(), engine::Decay);
    EXPECT_EQ(synth.envelope(0)->output(), sampleOf(0.25));
    EXPECT_EQ(synth.lfo(1)->value(), sampleOf(-0.5));
    EXPECT_EQ(synth.lfo(1)->rising(), 0);
}

// valid.qrb serves as the reference, and its values are checked one by one in
// FloatFileIsReadBitForBitByEitherBuild. The note player is compared too because it follows the
// delay block: with extra bytes in that block it no longer starts at 180, and a reader using fixed
// offsets would pick up the wrong words.
TEST(ProgramLoad, ExtraBytesAreSkippedAndEveryValueReadFromItsPlace) {
    engine::Synth reference(64, 44100);
    NotePlayerSettings referencePlayer;
    ASSERT_EQ(loadProgram(reference, fixture("valid.qrb").c_str(), &referencePlayer), 0);
    for (const char* name : {"oversized-delay-block.qrb", "count-at-limit.qrb", "trailing-bytes.qrb"}) {
        SCOPED_TRACE(name);
        engine::Synth synth(64, 44100);
        NotePlayerSettings player;
        ASSERT_EQ(loadProgram(synth, fixture(name).c_str(), &player), 0);
        EXPECT_EQ(blobsOf(synth), blobsOf(reference));
        EXPECT_EQ(player, referencePlayer);
    }
}

TEST_F(ProgramFiles, RefusedFileChangesNothingAnywhere) {
    std::vector<fs::path> refused = {slot("PRG09.QRB"), dir_};  // no such file; a directory
    for (const ProgramFixture& f : programFixtures()) {
        // FixtureDamagedAsFloat files are refused only by the float build. In Q20 their bits are
        // ordinary numbers, so the fixed build accepts them and they must not be in this list.
        if (f.outcome == FixtureDamaged || (f.outcome == FixtureDamagedAsFloat && !kFixedPoint))
            refused.push_back(fixture(f.name));
    }
    // Guards against an empty or shrunken fixture list, with which the loop would pass while
    // testing little. Two entries are the missing file and the directory, so at least nine must
    // come from the fixtures.
    ASSERT_GT(refused.size(), 10u);
    for (const fs::path& path : refused) {
        SCOPED_TRACE(path.filename().string());
        engine::Synth synth(64, 44100);
        setDistinctValues(synth);
        const SynthSnapshot before = snapshot(synth);
        // The missing file and the directory have no bytes to compare, so they get an empty vector
        // here and are left out of the comparison after the load.
        const std::vector<char> file = fs::is_regular_file(path) ? readBytes(path) : std::vector<char>{};
        NotePlayerSettings player = kDistinctPlayer;
        EXPECT_EQ(loadProgram(synth, path.c_str(), &player), 1);
        EXPECT_TRUE(snapshot(synth) == before);
        EXPECT_EQ(player, kDistinctPlayer);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(readBytes(path), file);
        }
    }
}

// Runs body in a child process and gives its exit status, or -1 when it has
// not ended within seconds (it is killed then): a load that blocks fails its
// test instead of hanging the suite.
int exitStatusWithin(double seconds, const std::function<int()>& body) {
    // The child leaves through _exit, so it runs no exit handlers, does not flush output buffers
    // inherited from the parent, and does not tear down the test's directory. The negative results
    // cannot be mistaken for an exit status, which is 0 to 255: -1 is a timeout, -2 a failed fork,
    // -3 an end by a signal.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    if (child < 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs, so the parent can watch the
    // deadline, looking again every 5 ms. After a kill the second waitpid does block, briefly, to
    // collect the child so that no zombie is left.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -3;
}

TEST_F(ProgramFiles, WhatIsNotAFileIsRefusedAtOnceAndChangesNothing) {
    // A FIFO without a writer, one held open by a writer that never writes
    // (this process), a link to a FIFO, devices without an end or without
    // bytes, a directory: a slot or a loaded path may be any of them, and
    // the desktop program would hang on it for good, beyond the reach of
    // START + SELECT.
    ASSERT_EQ(::mkfifo(slot("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(slot("held").c_str(), 0644), 0);
    // Opening for reading and writing succeeds on Linux without a partner at the other end. While
    // this descriptor is open the FIFO has a writer, so a plain blocking read would see neither
    // bytes nor end of file and would wait. It therefore stays open until the cases are done.
    const int writer = ::open(slot("held").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    fs::create_symlink(slot("fifo"), slot("PRG03.QRB"));
    fs::create_directory(slot("PRG04.QRB"));
    const char* const fifo = "Is a named pipe (FIFO), not a file";
    const char* const device = "Is a character device, not a file";
    const struct {
        std::string path;
        const char* why;
    } cases[] = {{slot("fifo"), fifo},       {slot("held"), fifo},      {slot("PRG03.QRB"), fifo},
                 {"/dev/zero", device},      {"/dev/null", device},     {slot("PRG04.QRB"), "Is a directory"}};
    for (const auto& c : cases) {
        const std::string& path = c.path;
        SCOPED_TRACE(path);
        // 0 when all is well; 1 accepted or changed the synth; 2 a wrong reason.
        const int status = exitStatusWithin(10.0, [&c] {
            // Everything here runs in the child, where a failed gtest assertion would never reach
            // the parent's report. That is why the outcome travels back as an exit code, and the
            // expectations stand after the call.
            engine::Synth synth(64, 44100);
            setDistinctValues(synth);
            const SynthSnapshot before = snapshot(synth);
            NotePlayerSettings player = kDistinctPlayer;
            ProgramImage image;
            const bool refused = loadProgram(synth, c.path.c_str(), &player) == 1 &&
                                 readProgramFile(c.path.c_str(), kSynthSampleFormat, &image) == 1;
            if (!refused || !(snapshot(synth) == before) || !(player == kDistinctPlayer)) return 1;
            // loadProgram reports a refusal only as 1, so the reason is asked for from the file
            // reader directly. Being refused for the wrong reason counts as a failure too, with
            // its own code.
            char buffer[64];
            const char* why = nullptr;
            if (platform::readRegularFile(c.path.c_str(), buffer, sizeof buffer, &why) != -1) return 1;
            return why && std::strcmp(why, c.why) == 0 ? 0 : 2;
        });
        EXPECT_NE(status, -1) << "the load waited on " << path;
        EXPECT_EQ(status, 0) << "1: accepted, or changed the synth; 2: not refused as " << c.why;
    }
    ::close(writer);

    // A regular file is read up to the capacity, and as far as it goes.
    writeBytes(slot("short"), std::vector<char>(10, 'a'));
    char buffer[64];
    EXPECT_EQ(platform::readRegularFile(slot("short").c_str(), buffer, sizeof buffer), 10);
    // A file longer than the buffer is no error: 10 bytes against a capacity of 4 give the first
    // 4. A caller that needs to notice excess must offer more room than it is willing to accept.
    EXPECT_EQ(platform::readRegularFile(slot("short").c_str(), buffer, 4), 4);
    const char* why = nullptr;
    EXPECT_EQ(platform::readRegularFile(slot("missing").c_str(), buffer, 4, &why), -1);
    EXPECT_STREQ(why, "No such file or directory");
}

TEST(ProgramLoad, OutOfRangeValuesAreMadeSafe) {
    engine::Synth synth(64, 44100);
    NotePlayerSettings player;
    ASSERT_EQ(loadProgram(synth, fixture("note-player-out-of-range.qrb").c_str(), &player), 0);
    // The expected values sit on the ends of the ranges, 0 and 7 for the octaves and 0 and 11 for
    // the notes, so each was clamped to its nearer limit rather than reset to a default.
    EXPECT_EQ(player, (NotePlayerSettings{7, 999, 1, {0, 7}, {0, 11}}));

    // A length of 3000 is set first so that an ignored value can be told from one that was clamped
    // or replaced by the default of 22050.
    synth.delay()->setLength(3000);
    ASSERT_EQ(loadProgram(synth, fixture("engine-values-out-of-range.qrb").c_str(), &player), 0);
    EXPECT_EQ(synth.delay()->length(), 3000);  // a length beyond the line is ignored
    ASSERT_EQ(loadProgram(synth, fixture("negative-delay-length.qrb").c_str(), nullptr), 0);
    EXPECT_EQ(synth.delay()->length(), 0);  // below the line's start: the shortest delay
    ASSERT_EQ(loadProgram(synth, fixture("engine-values-out-of-range.qrb").c_str(), nullptr), 0);
    // Transpositions at the int32 limits play the ends of the pitch table.
    synth.noteOnOscillator(0, 95);
    // Notes 95 (12 * 7 + 11, the highest the player can ask for) and 0 push in the same directions
    // as the extreme transpositions. Adding them in 32 bits would overflow, yet the periods must
    // come from the last and the first entry of the table.
    synth.noteOnOscillator(1, 0);
    EXPECT_EQ(synth.oscillator(0)->period(), Sample(engine::pitchTable[engine::kPitchSteps - 1].period));
    EXPECT_EQ(synth.oscillator(1)->period(), Sample(engine::pitchTable[0].period));
    std::vector<Sample> buffer(4096);
    synth.render(buffer.data(), 4096);
    for (Sample s : buffer) ASSERT_TRUE(std::isfinite(static_cast<float>(s)));
}

TEST(ProgramLoad, NoAcceptedFixtureBringsANonFiniteValueToTheOutput) {
    for (const ProgramFixture& f : programFixtures()) {
        engine::Synth synth(64, 44100);
        NotePlayerSettings player;
        // Refused fixtures are skipped, since RefusedFileChangesNothingAnywhere deals with them.
        // Which ones those are depends on the build.
        if (loadProgram(synth, fixture(f.name).c_str(), &player) != 0) continue;
        SCOPED_TRACE(f.name);
        std::vector<Sample> buffer(512);
        // 64 blocks of 512 are 32768 samples, more than the default delay length of 22050, so a
        // bad value that enters the line has time to come back out at that length.
        for (int block = 0; block < 64; ++block) {
            synth.noteOnOscillator(0, 12 * player.voiceOctave[0] + player.voiceNote[0]);
            synth.noteOnOscillator(1, 12 * player.voiceOctave[1] + player.voiceNote[1]);
            synth.render(buffer.data(), 512);
            for (Sample s : buffer) ASSERT_TRUE(std::isfinite(static_cast<float>(s)));
        }
    }
}

// What the synth sends out for a note: blocks of 512 into a buffer that holds
// filler before each block, as a device buffer holds whatever was there.
std::vector<std::uint32_t> played(engine::Synth& synth, Sample filler, int blocks = 24) {
    std::vector<std::uint32_t> bits;
    std::vector<Sample> buffer(512);
    synth.noteOn(45);
    for (int b = 0; b < blocks; ++b) {
        // The buffer is refilled before each block, not once, so a sample the render fails to
        // write shows up as the filler in whichever block it happens. The default 24 blocks give
        // 12288 samples. The synth's running state moves on, so a second call does not repeat the
        // first.
        std::fill(buffer.begin(), buffer.end(), filler);
        synth.render(buffer.data(), 512);
        for (Sample s : buffer) bits.push_back(sampleBits(s));
    }
    return bits;
}

bool allNumbers(const std::vector<std::uint32_t>& bits) {
    for (std::uint32_t b : bits)
        if (!std::isfinite(static_cast<float>(sampleFromBits(b)))) return false;
    return true;
}

// No samples give 0 rather than a division by zero. A NaN in the input makes the result NaN, which
// fails any greater-than check on it.
double rmsOf(const std::vector<std::uint32_t>& bits) {
    double sum = 0;
    for (std::uint32_t b : bits) sum += valueOf(sampleFromBits(b)) * valueOf(sampleFromBits(b));
    return std::sqrt(sum / static_cast<double>(bits.empty() ? 1 : bits.size()));
}

// Two fillers that no render can mistake for each other: a NaN and 0.75 in
// float; a raw value near the top of the range and 0.75 in Q20.
const Sample kFillers[2] = {sampleFromBits(0x7FC00123u), sampleOf(0.75)};

class SoundingPrograms : public ProgramFiles {
protected:
    void SetUp() override {
        // The base class has to run first, because slot() needs the directory it makes.
        ProgramFiles::SetUp();
        // A program of this build's own number type that sounds.
        engine::Synth synth(64, 44100);
        setDistinctValues(synth);
        ASSERT_EQ(saveProgram(synth, slot("good.qrb").c_str(), kDistinctPlayer), 0);
        good_ = readBytes(slot("good.qrb"));
        // The yardstick is measured on a fresh synth, since the one that was saved already has
        // sound in its filters and delay. The floor of 0.05 ensures that the program is audible;
        // with a silent one, the later comparison against a third of this level would prove
        // nothing.
        engine::Synth reference(64, 44100);
        ASSERT_EQ(loadProgram(reference, slot("good.qrb").c_str(), nullptr), 0);
        goodLevel_ = rmsOf(played(reference, kZero));
        ASSERT_GT(goodLevel_, 0.05);
    }
    // Whether the synth plays the good program as a fresh synth does.
    void expectTheGoodProgramSounds(engine::Synth& synth) {
        ASSERT_EQ(loadProgram(synth, slot("good.qrb").c_str(), nullptr), 0);
        const std::vector<std::uint32_t> after = played(synth, kFillers[1]);
        EXPECT_TRUE(allNumbers(after));
        // Compares loudness and not samples: the synth under test may still carry envelopes,
        // filter histories and echoes from what it played before, so its output need not match a
        // fresh synth's bit for bit. A third of the level leaves room for that but catches
        // silence.
        EXPECT_GT(rmsOf(after), goodLevel_ / 3) << "against " << goodLevel_;
    }

    std::vector<char> good_;
    double goodLevel_ = 0;
};

TEST_F(SoundingPrograms, UnknownCodesGiveTheSameAudioEveryTimeAndAGoodProgramSoundsAfter) {
    // An oscillator that does not know its waveform must still write its
    // samples, or the render sends out what the buffer held before: the
    // audio would differ from run to run, and in the float program a NaN
    // would stay in the filters and the delay for good.
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Change {
        int offset;
        std::int32_t value;
    };
    const struct {
        const char* name;
        std::vector<Change> changes;
        int waveform[2];  // as loaded
        int secondFilter;
    } cases[] = {
        {"oscillator 1 waveform 99", {{48, 99}}, {engine::NoWaveform, engine::Triangle}, 1},
        {"oscillator 1 waveform -1", {{48, -1}}, {engine::NoWaveform, engine::Triangle}, 1},
        {"oscillator 1 without a waveform", {{48, engine::NoWaveform}}, {engine::NoWaveform, engine::Triangle}, 1},
        {"oscillator 2 waveform 7", {{68, 7}}, {engine::Pulse, engine::NoWaveform}, 1},
        {"both at the int32 ends", {{48, kMin}, {68, kMax}}, {engine::NoWaveform, engine::NoWaveform}, 1},
        {"second filter 7, oscillator 1 waveform 5", {{40, 7}, {48, 5}}, {engine::NoWaveform, engine::Triangle}, 1},
        {"second filter -2 and nothing else", {{40, -2}}, {engine::Pulse, engine::Triangle}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes = good_;
        // The changes go into a copy of the good file, so cases do not add up. The cast keeps the
        // bit pattern: -1 is written as 0xFFFFFFFF and read back as -1.
        for (const Change& change : c.changes) putLe(bytes, change.offset, static_cast<std::uint32_t>(change.value));
        writeBytes(slot("damaged.qrb"), bytes);

        std::vector<std::uint32_t> runs[2];
        for (int run = 0; run < 2; ++run) {
            engine::Synth synth(64, 44100);
            ASSERT_EQ(loadProgram(synth, slot("damaged.qrb").c_str(), nullptr), 0);
            EXPECT_EQ(synth.oscillator(0)->waveform(), c.waveform[0]);
            EXPECT_EQ(synth.oscillator(1)->waveform(), c.waveform[1]);
            EXPECT_EQ(synth.secondFilter(), c.secondFilter);
            runs[run] = played(synth, kFillers[run]);
            EXPECT_TRUE(allNumbers(runs[run]));
            // Done after runs[0] is recorded, because it loads another program and plays on the
            // same synth. The second run has its own synth and is not affected.
            if (run == 0) expectTheGoodProgramSounds(synth);
        }
        EXPECT_TRUE(runs[0] == runs[1]) << "the audio depends on what the buffer held";
    }
}

TEST_F(SoundingPrograms, ANonNumberInAFilterOrTheDelayGoesWithTheNextLoadOrTheDefaults) {
    if (kFixedPoint) GTEST_SKIP() << "every Q20 value is a number";
    const Sample nan = Sample(std::numeric_limits<float>::quiet_NaN());
    const Sample inf = Sample(std::numeric_limits<float>::infinity());
    const struct {
        const char* name;
        void (*poison)(engine::Synth&, Sample);
    } cases[] = {
        {"filter 1", [](engine::Synth& s, Sample v) { EngineTestAccess::setHistory(*s.filter(0), v); }},
        {"filter 2", [](engine::Synth& s, Sample v) { EngineTestAccess::setHistory(*s.filter(1), v); }},
        {"the delay line", [](engine::Synth& s, Sample v) { EngineTestAccess::setLine(*s.delay(), 1234, v); }},
    };
    for (const auto& c : cases) {
        for (Sample value : {nan, inf, -inf}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(valueOf(value)));
            for (bool defaults : {false, true}) {
                engine::Synth synth(64, 44100);
                ASSERT_EQ(loadProgram(synth, slot("good.qrb").c_str(), nullptr), 0);
                c.poison(synth, value);
                // Proves that the planted value reaches the output; without this, a passing case
                // might only mean that it was never read. Eight blocks are 4096 samples, past cell
                // 1234 and past the program's delay length of 3000.
                ASSERT_FALSE(allNumbers(played(synth, kZero, 8))) << "the case puts a non-number in the output";
                if (defaults) {
                    synth.setDefaults();
                    const std::vector<std::uint32_t> after = played(synth, kZero);
                    EXPECT_TRUE(allNumbers(after));
                    // Uses the fixed floor and not goodLevel_, because the defaults are a
                    // different program with a loudness of their own.
                    EXPECT_GT(rmsOf(after), 0.05);
                } else {
                    expectTheGoodProgramSounds(synth);
                }
            }
        }
    }
}

TEST_F(SoundingPrograms, ALoadKeepsEveryFiniteRunningState) {
    // Only a non-number is cleared: loading into a synth that sounds keeps
    // its filters' histories and its echoes, so a load sounds as it always did.
    engine::Synth synth(64, 44100);
    ASSERT_EQ(loadProgram(synth, slot("good.qrb").c_str(), nullptr), 0);
    played(synth, kZero, 4);
    EngineTestAccess::setHistory(*synth.filter(1), sampleOf(0.375));
    EngineTestAccess::setLine(*synth.delay(), 77, sampleOf(-0.625));
    const Sample filter1 = EngineTestAccess::lastOutput(*synth.filter(0));
    // A filter whose last output was zero would look the same kept or cleared, so the natural
    // history must be non-zero for the later check to mean anything.
    ASSERT_NE(filter1, kZero);
    const SynthSnapshot before = snapshot(synth);
    ASSERT_EQ(loadProgram(synth, slot("good.qrb").c_str(), nullptr), 0);
    EXPECT_EQ(EngineTestAccess::lastOutput(*synth.filter(0)), filter1);
    EXPECT_EQ(EngineTestAccess::lastOutput(*synth.filter(1)), sampleOf(0.375));
    EXPECT_EQ(synth.delay()->position(), before.delayPosition);
    EXPECT_TRUE(snapshot(synth).line == before.line);
}

TEST(ProgramApply, AnImageFromElsewhereBringsNoNonNumberIn) {
    // A parsed file holds none, but applyProgram takes any image: one that
    // holds a NaN keeps the synth's value there, a larger magnitude is cut to
    // the range, and the synth still renders numbers.
    if (kFixedPoint) GTEST_SKIP() << "every Q20 value is a number";
    engine::Synth synth(64, 44100);
    setDistinctValues(synth);
    const NotePlayerSettings player = kDistinctPlayer;
    ProgramImage image = programImageOf(synth, player);
    // Takes an offset in the file and finds the field through the table, which has one entry for
    // each 4-byte word: offset 176 is entry 44. Subtracting the block's start turns the file
    // offset into a position inside that block. The write goes straight into the image and so
    // skips the checks of the parser.
    const auto put = [&image](int offset, float v) {
        const ProgramField& f = kProgramFields[offset / 4];
        engine::putSample(image.block(f.block) + (f.offset - programBlockOffset(f.block)), Sample(v));
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    put(4, nan);                                           // volume
    put(96, std::numeric_limits<float>::infinity());       // envelope 1 sustain
    put(176, nan);                                         // delay feedback
    put(172, -1e30f);                                      // delay wet
    put(20, 0.25f);                                        // a number: taken as it is
    // Read before applyProgram, as these are the values that must survive where the image holds a
    // NaN.
    const Sample volume = synth.param(engine::Volume), feedback = synth.delay()->feedback();
    applyProgram(synth, image, nullptr);
    EXPECT_EQ(synth.param(engine::Volume), volume);
    EXPECT_EQ(synth.envelope(0)->sustain(), kOne);  // 2048, then the envelope's own clamp
    EXPECT_EQ(synth.delay()->feedback(), feedback);
    EXPECT_EQ(synth.delay()->wet(), Sample(-kMaxFloatSampleMagnitude));  // cut to the range (the delay stores it so)
    EXPECT_EQ(synth.param(engine::OscillatorMix), sampleOf(0.25));
    EXPECT_TRUE(allNumbers(played(synth, kZero)));
}

TEST(ProgramFixtures, CommittedFilesAreWhatTheGeneratorMakes) {
    std::set<std::string> expected;
    for (const ProgramFixture& f : programFixtures()) {
        SCOPED_TRACE(f.name);
        expected.insert(f.name);
        EXPECT_EQ(readBytes(fixture(f.name)), f.bytes) << "rerun write-program-fixtures " << PROGRAM_FIXTURE_DIR;
    }
    // The loop finds fixtures that are missing or differ; this finds the opposite, a file in the
    // directory that the generator no longer makes.
    EXPECT_EQ(namesIn(PROGRAM_FIXTURE_DIR), expected);
}

TEST_F(ProgramFiles, SaveReplacesTheWholeFileAndKeepsItsMode) {
    // The old content is longer than a program, 500 bytes against 208, so overwriting in place
    // without truncating would leave a tail and the wrong size. Mode 0640 differs from the 0644 a
    // new file gets under the common umask 022 and from the 0600 of mkstemp, so it can only have
    // been carried over.
    writeBytes(slot(), std::vector<char>(500, 'x'));
    ASSERT_EQ(::chmod(slot().c_str(), 0640), 0);
    engine::Synth synth(64, 44100);
    ASSERT_EQ(saveProgram(synth, slot().c_str(), kDistinctPlayer), 0);
    const std::vector<char> bytes = readBytes(slot());
    EXPECT_EQ(bytes.size(), 208u);
    EXPECT_FALSE(parseProgram(bytes.data(), static_cast<int>(bytes.size()),
                              kFixedPoint ? SampleFormat::Q20 : SampleFormat::Float)
                     .damaged);
    struct stat st;
    ASSERT_EQ(::stat(slot().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(dir_), std::set<std::string>{"PRG00.QRB"});
}

TEST_F(ProgramFiles, FailedSaveLeavesTheOldFileAndNoTemporary) {
    engine::Synth synth(64, 44100);
    ASSERT_EQ(saveProgram(synth, slot().c_str(), NotePlayerSettings{}), 0);
    const std::vector<char> old = readBytes(slot());
    // Makes the synth differ from what was saved; otherwise a save that wrongly succeeded could
    // leave identical bytes and go unnoticed.
    setDistinctValues(synth);

    {
        SCOPED_TRACE("directory does not exist");
        EXPECT_EQ(saveProgram(synth, (dir_ / "missing" / "PRG00.QRB").c_str(), kDistinctPlayer), 1);
        EXPECT_FALSE(fs::exists(dir_ / "missing"));
    }
    {
        SCOPED_TRACE("target is a directory");
        fs::create_directory(slot("PRG01.QRB"));
        // The file inside shows that the directory was neither emptied nor replaced to make room
        // for the program.
        writeBytes(slot("PRG01.QRB") / "keep", {'k'});
        EXPECT_EQ(saveProgram(synth, slot("PRG01.QRB").c_str(), kDistinctPlayer), 1);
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
        // 100 bytes is less than the 208 of a program, so the write cannot finish. Only the soft
        // limit is lowered, which lets an ordinary process raise it again afterwards.
        small.rlim_cur = 100;
        // By default SIGXFSZ ends the process. When it is ignored, the write fails with an error
        // instead, and that error is what saveProgram has to handle.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The result is only stored here and checked once the limit and the signal handler are
        // back. An assertion that returned early would leave the limit on later tests, and a
        // failure message going to a file could itself hit it.
        const int result = saveProgram(synth, slot().c_str(), kDistinctPlayer);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(result, 1);
        EXPECT_EQ(readBytes(slot()), old);
    }
    // Checked after all three failures together: the only names are the original file and the
    // directory made above, so no failed save left a temporary behind.
    EXPECT_EQ(namesIn(dir_), (std::set<std::string>{"PRG00.QRB", "PRG01.QRB"}));
}

}  // namespace
