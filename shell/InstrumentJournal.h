// The calls that change an instrument's synth, written down as words for a
// second instrument to repeat (shell/JournalReplay.h): the browser page's
// panel and note player run on the page's thread with their own instrument
// as the state they show and save, and its audio worklet renders another,
// which the page keeps in step by posting it these words.
//
// Each call is a word naming it and its arguments, one word each; a
// sample value as its bits, a program image as its bytes in words
// (little-endian, as WebAssembly is). The words are taken in order and the
// journal starts empty again.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Instrument.h"
#include "core/InstrumentMirror.h"

namespace shell {

using core::Sample;

class InstrumentJournal : public core::InstrumentMirror {
public:
    // A plain enum: the values are the words themselves.
    enum Call : std::int32_t {
        kSet = 1,           // id, position
        kSetValue,          // id, bits
        kSetDefaults,       //
        kProgram,           // the image's words
        kNoteOnOscillator,  // voice, note
        kNoteOn,            // note
        kNoteOff,           //
        kStartVoices,       // note of voice 0, note of voice 1
        kReleaseVoices,     //
        kReleaseStruckVoices,
        kPitchBend,         // offset
    };
    static constexpr int kImageWords = (programs::kProgramFileSize + 3) / 4;

    // A sample value as the word that carries it, and back.
    static std::int32_t bitsOf(Sample value);
    static Sample sampleOfBits(std::int32_t bits);
    // The program image whose programs::kProgramFileSize bytes are at
    // bytes, which need no alignment.
    static programs::ProgramImage imageOf(const void* bytes);

    // Written down so far, and not yet taken.
    const std::vector<std::int32_t>& words() const { return words_; }
    bool empty() const { return words_.empty(); }
    // Whether the words set a parameter, an engine value, the defaults or a
    // program, which a program file would keep; notes and bends change
    // nothing a file holds.
    bool setsState() const { return setsState_; }
    void clear() {
        words_.clear();
        setsState_ = false;
    }
    // The state a second instrument needs to start from what this one has
    // now: the defaults, then its program image over them (which holds
    // every value a program stores). For a mirror put in place after the
    // instrument has already loaded something.
    void writeState(const core::Instrument& instrument);

    // core::InstrumentMirror
    void set(params::ParamId id, int position) override;
    void setValue(params::ParamId id, Sample value) override;
    void setDefaults() override;
    void programApplied(const programs::ProgramImage& image) override;
    void noteOnOscillator(int voice, int note) override;
    void noteOn(int note) override;
    void noteOff() override;
    void startVoices(const player::Voices::Notes& notes) override;
    void releaseVoices() override;
    void releaseStruckVoices() override;
    void setPitchBend(int offset) override;

private:
    void write(Call call) { words_.push_back(call); }
    void write(Call call, std::int32_t a) { words_.insert(words_.end(), {call, a}); }
    void write(Call call, std::int32_t a, std::int32_t b) { words_.insert(words_.end(), {call, a, b}); }

    std::vector<std::int32_t> words_;
    bool setsState_ = false;
};

}  // namespace shell
