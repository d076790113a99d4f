// libFuzzer target for program files: every input goes through the parser in
// both Sample formats and, as a file on disk, through the file reading and
// applyProgram (programs/SynthProgram.h), as the panel loads a slot.
// A crash, a sanitizer report or a broken promise below is a finding:
//  - a refused file changes nothing in the synth or the note player;
//  - an accepted file gives an image of 208 bytes that parses back to itself
//    without an issue, with every value made safe inside its range;
//  - after an accepted load the synth renders only finite samples, into a
//    buffer that held a NaN before (so every sample must be written).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/StateBytes.h"
#include "engine/Synth.h"
#include "programs/ProgramParser.h"
#include "programs/SynthProgram.h"
#include "tests/engine/BlockState.h"

using engine::getInt;
using fixed::Sample;
using fixed::sampleFromBits;
using programs::kFirstWaveformCode;
using programs::kMaxProgramFileBytes;
using programs::kNoWaveformCode;
using programs::kProgramFieldCount;
using programs::kProgramFileSize;
using programs::loadProgram;
using programs::NotePlayerSettings;
using programs::parseProgram;
using programs::ProgramBlock;
using programs::ProgramIssue;
using programs::ProgramParse;
using programs::programProblemIsDamage;
using programs::safeNotePlayerSettings;
using programs::SampleFormat;
using testsupport::stateOf;

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "program fuzz: %s\n", what);
    std::abort();
}

bool inRanges(const NotePlayerSettings& p) { return safeNotePlayerSettings(p) == p; }

void checkParse(const char* data, int size, SampleFormat format) {
    const ProgramParse p = parseProgram(data, size, format);
    check(p.issueCount >= 0 && p.issueCount <= kProgramFieldCount, "issue count");
    bool anyDamage = false;
    for (int i = 0; i < p.issueCount; ++i) {
        const ProgramIssue& issue = p.issues[i];
        check(issue.field >= 0 && issue.field < kProgramFieldCount, "issue field");
        check(issue.offset >= 0 && issue.offset <= size, "issue offset");
        check(i == 0 || issue.offset > p.issues[i - 1].offset, "issues in file order");
        anyDamage = anyDamage || programProblemIsDamage(issue.problem);
    }
    check(anyDamage == p.damaged, "damage reported as an issue");
    if (p.damaged) {
        check(p.length == 0, "length of a damaged file");
        return;
    }
    check(p.length >= kProgramFileSize && p.length <= size && p.length <= kMaxProgramFileBytes, "length");
    check(inRanges(p.image.notePlayer()), "note-player values in range");
    check(getInt(p.image.block(ProgramBlock::Delay)) >= 0, "delay length not negative");
    for (ProgramBlock block : {ProgramBlock::Oscillator1, ProgramBlock::Oscillator2}) {
        const std::int32_t waveform = getInt(p.image.block(block));
        check(waveform >= kFirstWaveformCode && waveform <= kNoWaveformCode, "waveform one of its codes");
    }
    const std::int32_t secondFilter = getInt(p.image.block(ProgramBlock::Synth) + 36);
    check(secondFilter == 0 || secondFilter == 1, "second-filter switch 0 or 1");

    // What loads is already safe: as a file of its own it parses without a
    // single issue and gives itself back.
    const ProgramParse again = parseProgram(p.image.bytes(), kProgramFileSize, format);
    check(!again.damaged && again.issueCount == 0 && again.length == kProgramFileSize, "image parses cleanly");
    check(std::memcmp(again.image.bytes(), p.image.bytes(), kProgramFileSize) == 0, "image round trip");
}

std::string blobs(const engine::Synth& s) {
    std::string all;
    const auto add = [&all](const auto& block) {
        const std::vector<char> state = stateOf(block);
        all.append(state.data(), state.size());
    };
    add(s);
    for (unsigned i = 0; i < 2; ++i) {
        add(*s.oscillator(i));
        add(*s.envelope(i));
        add(*s.filter(i));
        add(*s.lfo(i));
    }
    add(*s.delay());
    all += std::to_string(s.delay()->position());
    return all;
}

const std::string& scratchPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/program-fuzz-" + std::to_string(::getpid()) + ".qrb";
    }();
    return path;
}

void checkLoad(const char* data, std::size_t size) {
    const std::string& path = scratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    check(f != nullptr, "scratch file");
    check(std::fwrite(data, 1, size, f) == size, "scratch write");
    check(std::fclose(f) == 0, "scratch close");

    // A tenth of the panel's delay line: clearing it dominates each run
    // otherwise, and lengths above the capacity are still found either way.
    engine::Synth synth(64, 4410);
    synth.noteOn(30);
    Sample buffer[256];
    synth.render(buffer, 256);
    const std::string before = blobs(synth);
    NotePlayerSettings player = {5, 123, 2, {3, 4}, {5, 6}};
    const NotePlayerSettings playerBefore = player;

    if (loadProgram(synth, path.c_str(), &player) != 0) {
        check(blobs(synth) == before, "refused file changed the synth");
        check(player == playerBefore, "refused file changed the note player");
        return;
    }
    check(inRanges(player), "loaded note-player values in range");
    for (int block = 0; block < 8; ++block) {
        synth.noteOnOscillator(0, 12 * player.voiceOctave[0] + player.voiceNote[0]);
        synth.noteOnOscillator(1, 12 * player.voiceOctave[1] + player.voiceNote[1]);
        for (Sample& s : buffer) s = sampleFromBits(0x7FC00123u);  // a NaN as a float
        synth.render(buffer, 256);
        for (Sample s : buffer) check(std::isfinite(static_cast<float>(s)), "non-finite output");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(2 * kMaxProgramFileBytes)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    checkParse(bytes, static_cast<int>(size), SampleFormat::Float);
    checkParse(bytes, static_cast<int>(size), SampleFormat::Q20);
    checkLoad(bytes, size);
    return 0;
}
