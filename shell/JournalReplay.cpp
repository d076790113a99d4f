/*
 * Walks a run of journal words from front to back, decoding one call at a time and making it on
 * instrument_ at once. Each case checks that its arguments are present before reading them, then
 * the loop steps over the call. A false return does not roll back the calls already made.
 */
#include "shell/JournalReplay.h"


#include "programs/SynthProgram.h"
#include "shell/InstrumentJournal.h"

namespace shell {

namespace {

// Tested on the raw word, negative values included, before it is cast to a ParamId.
bool isParameter(std::int32_t id) { return id >= 0 && id < params::kParamCount; }

}  // namespace

bool JournalReplay::replay(const std::int32_t* words, int count) {
    using J = InstrumentJournal;
    int i = 0;
    // The arguments of the call at i, when they are all there.
    auto has = [&](int arguments) { return count - i - 1 >= arguments; };
    while (i < count) {
        // This may point one past the last word, so it is read only after has() agrees. With count
        // 5 and i 3 one word is left: enough for kNoteOn, too few for kSet.
        const std::int32_t* a = words + i + 1;
        int arguments = 0;
        switch (words[i]) {
        case J::kSet:
            arguments = 2;
            if (!has(arguments) || !isParameter(a[0])) return false;
            instrument_.set(static_cast<params::ParamId>(a[0]), a[1]);
            break;
        case J::kSetValue: {
            arguments = 2;
            if (!has(arguments) || !isParameter(a[0])) return false;
            instrument_.setValue(static_cast<params::ParamId>(a[0]), J::sampleOfBits(a[1]));
            break;
        }
        case J::kSetDefaults: instrument_.setDefaults(); break;
        case J::kProgram: {
            arguments = J::kImageWords;
            if (!has(arguments)) return false;
            programs::applyProgram(instrument_.synth(), J::imageOf(a), &instrument_.notePlayer());
            break;
        }
        case J::kNoteOnOscillator:
            arguments = 2;
            if (!has(arguments)) return false;
            instrument_.noteOnOscillator(a[0], a[1]);
            break;
        case J::kNoteOn:
            arguments = 1;
            if (!has(arguments)) return false;
            instrument_.noteOn(a[0]);
            break;
        case J::kNoteOff: instrument_.noteOff(); break;
        case J::kStartVoices:
            arguments = 2;
            if (!has(arguments)) return false;
            // started_ is a member, so it carries over from one replay() to the next.
            instrument_.startVoices({a[0], a[1]}, started_);
            break;
        case J::kReleaseVoices: instrument_.releaseVoices(); break;
        case J::kReleaseStruckVoices: instrument_.releaseStruckVoices(); break;
        case J::kPitchBend:
            arguments = 1;
            if (!has(arguments)) return false;
            instrument_.setPitchBend(a[0]);
            break;
        // The length of an unknown call is unknown too, so the start of the next one cannot be
        // found.
        default: return false;
        }
        // One word for the call plus its arguments: a kSet at 0 puts the next call at 3.
        i += 1 + arguments;
    }
    return true;
}

}  // namespace shell
