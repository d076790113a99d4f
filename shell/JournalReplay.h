// The other end of shell/InstrumentJournal.h: repeats the journal's calls on
// an instrument, which makes their timing its own (a call is made at the
// next render, a release put off from its own strike). In the browser
// page's audio worklet, between two renders, so every call lands on a
// control step's first sample.
#pragma once

#include <cstdint>

#include "core/Instrument.h"

namespace shell {

using core::Sample;

class JournalReplay {
public:
    explicit JournalReplay(core::Instrument& instrument) : instrument_(instrument) {}

    // Repeats count words' calls in order. False when a call is unknown,
    // names no parameter or is cut short: the calls before it stand and the
    // rest of the words are dropped.
    bool replay(const std::int32_t* words, int count);

private:
    core::Instrument& instrument_;
    // The notes the voices were last started with, as the note player keeps
    // them on the other side.
    player::Voices::Notes started_{};
};

}  // namespace shell
