// libFuzzer target for the MIDI input: every input is read as a Standard
// MIDI File and fed to the byte-stream parser, whole and in two pieces.
// A crash, a sanitizer report or a broken promise below is a finding:
//  - a refused file gives an offset within the input and a reason, and
//    leaves no events;
//  - an accepted file's events are in time order, each sample where the
//    tempo map puts its tick, none after the end;
//  - the parser gives the same messages however the bytes are split, with
//    channels and data bytes in range.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "midi/MidiFile.h"
#include "midi/MidiParser.h"

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "midi fuzz: %s\n", what);
    std::abort();
}

void checkFile(const std::uint8_t* data, std::size_t size) {
    midi::MidiFile file;
    if (!file.read(data, size)) {
        check(file.error().offset <= size, "error offset beyond the input");
        check(!file.error().what.empty(), "error without a reason");
        check(file.events().empty(), "events left after an error");
        return;
    }
    std::int64_t tick = 0, sample = 0;
    for (const midi::MidiFileEvent& e : file.events()) {
        check(e.tick >= tick && e.sample >= sample, "events out of time order");
        check(e.sample == file.sampleAt(e.tick), "sample differs from the tempo map's");
        check(e.tick <= file.endTick() && e.sample <= file.endSample(), "event after the end");
        check(e.track < file.trackCount(), "track out of range");
        tick = e.tick;
        sample = e.sample;
    }
}

std::vector<midi::MidiMessage> parse(const std::uint8_t* data, std::size_t size, std::size_t split) {
    std::vector<midi::MidiMessage> messages;
    midi::MidiParser parser;
    auto keep = [&](const midi::MidiMessage& m) {
        check(m.channel < 16 && m.data1 < 128 && m.data2 < 128, "message field out of range");
        messages.push_back(m);
    };
    parser.feed(data, split, keep);
    parser.feed(data + split, size - split, keep);
    return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkFile(data, size);
    check(parse(data, size, 0) == parse(data, size, size / 2), "messages depend on how the bytes are split");
    return 0;
}
