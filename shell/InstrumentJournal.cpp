/*
 * Turns each change to an instrument into 32-bit words at the end of words_, the kind of call
 * first and its arguments after it. The overrides and writeState all append through here in
 * calling order, and those that alter what a program file keeps also raise setsState_, which stays
 * up until clear(). sampleOfBits and imageOf undo the encoding for the reader.
 */
#include "shell/InstrumentJournal.h"

#include <cstring>

#include "programs/SynthProgram.h"

namespace shell {

std::int32_t InstrumentJournal::bitsOf(Sample value) { return static_cast<std::int32_t>(fixed::sampleBits(value)); }

Sample InstrumentJournal::sampleOfBits(std::int32_t bits) {
    return fixed::sampleFromBits(static_cast<std::uint32_t>(bits));
}

programs::ProgramImage InstrumentJournal::imageOf(const void* bytes) {
    // Block by block, as the image keeps each block's count in place.
    programs::ProgramImage image;
    for (int b = 0; b < programs::kProgramBlocks; ++b)
        image.setBlock(b, static_cast<const char*>(bytes) + programs::programBlockOffset(b),
                       programs::kProgramBlockSize[b]);
    return image;
}

// Both steps use this class's own overrides, so they add to words already waiting and raise
// setsState_. Defaults written after the image would undo it.
void InstrumentJournal::writeState(const core::Instrument& instrument) {
    setDefaults();
    programApplied(programs::programImageOf(instrument.synth(), instrument.notePlayer()));
}

void InstrumentJournal::set(params::ParamId id, int position) {
    setsState_ = true;
    write(kSet, static_cast<std::int32_t>(id), position);
}

void InstrumentJournal::setValue(params::ParamId id, Sample value) {
    setsState_ = true;
    write(kSetValue, static_cast<std::int32_t>(id), bitsOf(value));
}

void InstrumentJournal::setDefaults() {
    setsState_ = true;
    write(kSetDefaults);
}

void InstrumentJournal::programApplied(const programs::ProgramImage& image) {
    setsState_ = true;
    write(kProgram);
    // Kept as an index because the resize may move the storage. The image is rounded up to whole
    // words: 10 bytes would take 3, with the 2 spare bytes zero.
    const std::size_t at = words_.size();
    words_.resize(at + kImageWords, 0);
    std::memcpy(words_.data() + at, image.bytes(), programs::kProgramFileSize);
}

void InstrumentJournal::noteOnOscillator(int voice, int note) { write(kNoteOnOscillator, voice, note); }
void InstrumentJournal::noteOn(int note) { write(kNoteOn, note); }
void InstrumentJournal::noteOff() { write(kNoteOff); }
void InstrumentJournal::startVoices(const player::Voices::Notes& notes) { write(kStartVoices, notes[0], notes[1]); }
void InstrumentJournal::releaseVoices() { write(kReleaseVoices); }
void InstrumentJournal::releaseStruckVoices() { write(kReleaseStruckVoices); }
void InstrumentJournal::setPitchBend(int offset) { write(kPitchBend, offset); }

}  // namespace shell
