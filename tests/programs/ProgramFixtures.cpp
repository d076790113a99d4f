/*
 * Builds the program files for the tests in memory, all derived from one valid program. Small
 * helpers write little-endian values at fixed offsets, and others cut, join or patch the valid
 * bytes into a variant. The list of fixtures pairs each variant with its expected outcome and, for
 * a refused one, the first problem, its offset and its field. Offsets and expected fields are
 * literal, so a change of the file layout has to be made here by hand.
 */
#include "ProgramFixtures.h"

#include <cstring>
#include <limits>

using engine::putInt;
using programs::kProgramFileSize;
using programs::ProgramProblem;

namespace testsupport {

// Overwrites four bytes that must already exist; the vector is not grown. Lowest byte first: 12
// becomes 0C 00 00 00, whatever the host's byte order.
void putLe(std::vector<char>& bytes, int offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(offset + i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
}

void putLeFloat(std::vector<char>& bytes, int offset, float f) {
    std::uint32_t u;
    // Copies the bits instead of converting the value, so NaN, infinity and the sign of zero reach
    // the file unchanged.
    std::memcpy(&u, &f, sizeof u);
    putLe(bytes, offset, u);
}

std::uint32_t getLe(const std::vector<char>& bytes, int offset) {
    std::uint32_t v = 0;
    // Each byte passes through unsigned char first. Where char is signed, 0xFF would otherwise
    // widen to 0xFFFFFFFF and set all the higher bytes.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[static_cast<std::size_t>(offset + i)]))
             << (8 * i);
    return v;
}

namespace {

// The cast keeps the two's complement bits, so -8 is stored as 0xFFFFFFF8.
void putInt(std::vector<char>& b, int offset, std::int32_t v) { putLe(b, offset, static_cast<std::uint32_t>(v)); }

std::vector<char> concat(std::vector<char> a, const std::vector<char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Takes bytes from up to but not including to; both must lie within b.
std::vector<char> slice(const std::vector<char>& b, int from, int to) {
    return std::vector<char>(b.begin() + from, b.begin() + to);
}

// The valid program with the block whose count sits at countOffset given
// `count` bytes: its state, then filler up to the count, then the rest.
std::vector<char> withBlockCount(int countOffset, int stateSize, std::int32_t count, int present) {
    // The count written and the bytes present are separate, so a file can claim more or fewer than
    // it holds.
    const std::vector<char> valid = validProgramBytes();
    std::vector<char> head = slice(valid, 0, countOffset + 4);
    putInt(head, countOffset, count);
    std::vector<char> state = slice(valid, countOffset + 4, countOffset + 4 + stateSize);
    // Lengthens or shortens: with 20 present, a 12-byte delay state gets 8 filler bytes; with 8
    // present, it loses its last 4.
    state.resize(static_cast<std::size_t>(present), static_cast<char>(0xA5));  // the skipped bytes
    // The rest is taken from behind the full state in the valid program, however many bytes were
    // kept above.
    return concat(concat(head, state), slice(valid, countOffset + 4 + stateSize, kProgramFileSize));
}

std::vector<char> truncated(int size) { return slice(validProgramBytes(), 0, size); }

std::vector<char> withFloat(int offset, float f) {
    std::vector<char> b = validProgramBytes();
    putLeFloat(b, offset, f);
    return b;
}

}  // namespace

std::vector<char> validProgramBytes() {
    using namespace validProgram;
    // Created at full size because the put helpers only overwrite.
    std::vector<char> b(kProgramFileSize, 0);
    // The count covers nine floats and the secondFilter int, 10 * 4 bytes, but not itself.
    putInt(b, 0, 40);
    const float synth[9] = {kVolume,       kCutoff,       kResonance,       kEnv2ToCutoff, kOscillatorMix,
                            kEnv1ToWidth1, kEnv1ToWidth2, kLfo1ToAmplitude, kLfo2ToCutoff};
    for (int i = 0; i < 9; ++i) putLeFloat(b, 4 + 4 * i, synth[i]);
    putInt(b, 40, kSecondFilter);
    for (int o = 0; o < 2; ++o) {
        // A count and 16 bytes of state make 20, so the oscillators start at 44 and 64. The blocks
        // below are stepped through in the same way.
        const int at = 44 + 20 * o;
        putInt(b, at, 16);
        putInt(b, at + 4, kWaveform[o]);
        putInt(b, at + 8, kTranspose[o]);
        putLeFloat(b, at + 12, kWidth[o]);
        putLeFloat(b, at + 16, kAmplitude[o]);
    }
    for (int e = 0; e < 2; ++e) {
        const int at = 84 + 20 * e;
        putInt(b, at, 16);
        for (int i = 0; i < 4; ++i) putLeFloat(b, at + 4 + 4 * i, kAdsr[e][i]);
    }
    for (int f = 0; f < 2; ++f) {
        const int at = 124 + 12 * f;
        putInt(b, at, 8);
        putLeFloat(b, at + 4, kFilterCutoff[f]);
        putLeFloat(b, at + 8, kFilterResonance[f]);
    }
    for (int l = 0; l < 2; ++l) {
        const int at = 148 + 8 * l;
        putInt(b, at, 4);
        putLeFloat(b, at + 4, kLfoRate[l]);
    }
    putInt(b, 164, 12);
    putInt(b, 168, kDelayLength);
    putLeFloat(b, 172, kDelayWet);
    putLeFloat(b, 176, kDelayFeedback);
    const std::int32_t player[7] = {kPlayer.arpMode,        kPlayer.arpStepMs,      kPlayer.arpRange,
                                    kPlayer.voiceOctave[0], kPlayer.voiceOctave[1], kPlayer.voiceNote[0],
                                    kPlayer.voiceNote[1]};
    // Seven values without a count in front; the last one, at 204, ends the file at 208.
    for (int i = 0; i < 7; ++i) putInt(b, 180 + 4 * i, player[i]);
    return b;
}

std::vector<ProgramFixture> programFixtures() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<ProgramFixture> f;
    // The defaults are for files that load, where nothing compares them. The field is kept as a
    // bare pointer, so it should be a string literal.
    const auto add = [&f](const char* name, std::vector<char> bytes, FixtureOutcome outcome,
                          ProgramProblem problem = ProgramProblem::MadeSafe, int offset = -1, const char* field = "") {
        f.push_back({name, std::move(bytes), outcome, problem, offset, field});
    };

    add("valid.qrb", validProgramBytes(), FixtureLoads);
    add("trailing-bytes.qrb", concat(validProgramBytes(), std::vector<char>(64, static_cast<char>(0xEE))),
        FixtureLoads);
    add("oversized-delay-block.qrb", withBlockCount(164, 12, 20, 20), FixtureLoads);
    // 4096 is the largest count accepted; with 4097 further down it pins the limit from both
    // sides.
    add("count-at-limit.qrb", withBlockCount(104, 16, 4096, 4096), FixtureLoads);
    {
        std::vector<char> b = validProgramBytes();
        // All seven lie outside their ranges, some above and some below, yet such values are
        // mended and do not refuse the file.
        const std::int32_t player[7] = {99, 5000, 0, -3, 12, -1, 40};
        for (int i = 0; i < 7; ++i) putInt(b, 180 + 4 * i, player[i]);
        add("note-player-out-of-range.qrb", b, FixtureLoads);
    }
    {
        std::vector<char> b = validProgramBytes();
        putInt(b, 40, 7);                                         // second filter
        putInt(b, 52, std::numeric_limits<std::int32_t>::max());  // oscillator 1 transposition
        putInt(b, 68, 99);                                        // oscillator 2 waveform
        putInt(b, 72, std::numeric_limits<std::int32_t>::min());  // oscillator 2 transposition
        putInt(b, 168, 1000000);                                  // delay length
        add("engine-values-out-of-range.qrb", b, FixtureLoads);
    }
    {
        std::vector<char> b = validProgramBytes();
        putInt(b, 168, std::numeric_limits<std::int32_t>::min());  // delay length
        add("negative-delay-length.qrb", b, FixtureLoads);
    }
    {
        // Oscillator 1 fills the synth's buffer before oscillator 2 adds to it.
        std::vector<char> b = validProgramBytes();
        putInt(b, 48, 99);  // oscillator 1 waveform
        add("unknown-waveform.qrb", b, FixtureLoads);
    }

    add("empty.qrb", {}, FixtureDamaged, ProgramProblem::EndsEarly, 0, "synth count");
    // Ends two bytes into the count at 64. The offset expected is where the cut field starts, not
    // where the file stops.
    add("truncated-in-count.qrb", truncated(66), FixtureDamaged, ProgramProblem::EndsEarly, 64, "oscillator 2 count");
    add("truncated-in-envelope.qrb", truncated(102), FixtureDamaged, ProgramProblem::EndsEarly, 100,
        "envelope 1 release");
    // Cut exactly between two values: voiceNote[0] would start at 200, so none of its bytes are
    // there.
    add("truncated-note-player.qrb", truncated(200), FixtureDamaged, ProgramProblem::EndsEarly, 200, "voiceNote[0]");
    add("short-delay-count.qrb", withBlockCount(164, 12, 8, 8), FixtureDamaged, ProgramProblem::CountTooSmall, 164,
        "delay count");
    add("negative-count.qrb", withBlockCount(124, 8, -8, 8), FixtureDamaged, ProgramProblem::CountTooSmall, 124,
        "filter 1 count");
    // Only the 16 state bytes are present, so the count also runs past the end; the limit must be
    // what is reported.
    add("huge-count.qrb", withBlockCount(44, 16, std::numeric_limits<std::int32_t>::max(), 16), FixtureDamaged,
        ProgramProblem::CountTooLarge, 44, "oscillator 1 count");
    // All 4097 bytes are really there, which leaves the limit as the only reason to refuse.
    add("count-over-limit.qrb", withBlockCount(156, 4, 4097, 4097), FixtureDamaged, ProgramProblem::CountTooLarge, 156,
        "lfo 2 count");
    // The count is allowed, but only 40 bytes follow it: 12 of state and 28 of note-player values.
    // The problem is placed at the count, not at the end of the file.
    add("count-beyond-end.qrb", withBlockCount(164, 12, 4096, 12), FixtureDamaged, ProgramProblem::EndsEarly, 164,
        "delay count");

    add("nan-volume.qrb", withFloat(4, std::numeric_limits<float>::quiet_NaN()), FixtureDamagedAsFloat,
        ProgramProblem::NotFinite, 4, "volume");
    add("infinite-delay-feedback.qrb", withFloat(176, -inf), FixtureDamagedAsFloat, ProgramProblem::NotFinite, 176,
        "delay feedback");
    // Finite, but far beyond the 2048 limit for samples. 32 is the eighth float of the synth
    // block, 4 + 4 * 7.
    add("huge-lfo-depth.qrb", withFloat(32, 1e30f), FixtureDamagedAsFloat, ProgramProblem::SampleTooLarge, 32,
        "lfo1ToAmplitude");
    return f;
}

}  // namespace testsupport
