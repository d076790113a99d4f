// The journal's second instrument must sound exactly as the first: the
// first renders here as the page's worklet renders the second, with every
// call written down between two renders and repeated just before the
// second's render, so any call left out of the journal, or carried wrongly,
// shows in the samples.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Instrument.h"
#include "shell/InstrumentJournal.h"
#include "shell/JournalReplay.h"
#include "tests/support/TempDirectory.h"

namespace {

using core::Instrument;
using core::Sample;
using params::ParamId;
using shell::InstrumentJournal;
using shell::JournalReplay;
using testsupport::TempDirectory;

constexpr int kQuantum = 128;  // the samples a worklet renders at a time

class InstrumentJournalTest : public ::testing::Test {
protected:
    TempDirectory slots{"instrument-journal-"};
    Instrument first{nullptr, slots.path().c_str()};
    Instrument second{nullptr, slots.path().c_str()};  // never reads a file itself
    InstrumentJournal journal;
    JournalReplay replay{second};
    int step = 0;
    player::Voices::Notes started{};  // as the note player keeps them

    void SetUp() override { first.setMirror(&journal); }

    // Renders both for quanta render quanta and requires the same samples.
    void renderBoth(int quanta) {
        for (int q = 0; q < quanta; ++q, ++step) {
            ASSERT_TRUE(replay.replay(journal.words().data(), static_cast<int>(journal.words().size())));
            journal.clear();
            Sample a[kQuantum], b[kQuantum];
            first.render(a, kQuantum);
            second.render(b, kQuantum);
            for (int i = 0; i < kQuantum; ++i)
                ASSERT_EQ(a[i], b[i]) << "sample " << i << " of render " << step;
        }
    }
};

TEST_F(InstrumentJournalTest, EveryCallThatChangesTheSynthSoundsTheSameOnTheSecondInstrument) {
    // A slot file made with knobs the defaults do not have, so that loading
    // it is heard.
    first.set(ParamId::Cutoff, 20);
    first.set(ParamId::Oscillator1Waveform, 2);
    ASSERT_EQ(first.saveProgram(first.programPath(3).c_str()), 0);
    first.setDefaults();
    renderBoth(1);

    struct Case {
        const char* what;
        std::function<void()> call;
    };
    const Sample resonance = first.value(ParamId::Resonance);
    const std::vector<Case> cases = {
        {"a note through the player's voices", [&] { first.startVoices({36, 43}, started); }},
        {"a knob", [&] { first.set(ParamId::Cutoff, 90); }},
        {"a choice", [&] { first.set(ParamId::Oscillator2Octave, 2); }},
        {"the delay", [&] { first.set(ParamId::DelayTime, 40); first.set(ParamId::DelayLevel, 100); }},
        {"an engine value", [&] { first.setValue(ParamId::Cutoff, resonance); }},
        {"a bend", [&] { first.setPitchBend(-300); }},
        {"a release put off by a strike just made", [&] {
             first.startVoices({48, 48}, started);
             first.releaseStruckVoices();
         }},
        {"a strike again at once", [&] { first.startVoices({48, 48}, started); }},
        {"a plain release", [&] { first.releaseVoices(); }},
        {"a slot with a file", [&] { first.selectProgram(3); first.startVoices({40, 40}, started); }},
        {"an empty slot", [&] { first.selectProgram(5); }},
        {"a program file", [&] { first.loadProgram(first.programPath(3).c_str()); }},
        {"notes without the player", [&] { first.noteOn(50); }},
        {"a voice alone", [&] { first.noteOnOscillator(1, 62); }},
        {"notes off", [&] { first.noteOff(); }},
        {"the defaults", [&] { first.startVoices({30, 30}, started); first.setDefaults(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        renderBoth(40);
        if (HasFatalFailure()) return;
    }
}

TEST_F(InstrumentJournalTest, StateWrittenLaterStartsTheSecondFromTheFirstsSound) {
    // The mirror comes after the first has been set up, as on the page,
    // where the panel selects its slot before the journal is in place.
    first.setMirror(nullptr);
    first.set(ParamId::Cutoff, 25);
    first.set(ParamId::Oscillator1Waveform, 1);
    first.set(ParamId::Envelope2Attack, 70);
    first.setMirror(&journal);
    journal.writeState(first);
    first.startVoices({36, 36}, started);
    renderBoth(60);
}

TEST(JournalReplayTest, BadWordsStopTheReplayAndKeepTheCallsBeforeThem) {
    using J = InstrumentJournal;
    const int cutoff = static_cast<int>(ParamId::Cutoff);
    struct Case {
        const char* what;
        std::vector<std::int32_t> words;
    };
    const Case cases[] = {
        {"an unknown call", {J::kSet, cutoff, 11, 999, J::kSet, cutoff, 99}},
        {"no such parameter", {J::kSet, cutoff, 11, J::kSet, params::kParamCount, 5, J::kSet, cutoff, 99}},
        {"a negative parameter", {J::kSet, cutoff, 11, J::kSetValue, -1, 0, J::kSet, cutoff, 99}},
        {"cut short", {J::kSet, cutoff, 11, J::kSet, cutoff}},
        {"a program cut short", {J::kSet, cutoff, 11, J::kProgram, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Instrument instrument;
        JournalReplay replay(instrument);
        EXPECT_FALSE(replay.replay(c.words.data(), static_cast<int>(c.words.size())));
        EXPECT_EQ(instrument.get(ParamId::Cutoff), 11);
    }
}

}  // namespace
