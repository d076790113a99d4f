// The browser page's audio: a WebAssembly module of its own, with no
// JavaScript of emscripten's around it, that web/worklet.js instantiates in
// the page's AudioWorklet and calls on the audio thread for each render
// quantum. It holds a second instrument, which the page's program (its
// panel and note player, shell/WebMain.cpp) keeps in step by posting the
// journal of its own instrument's calls (shell/InstrumentJournal.h): they
// are repeated here between two renders, so each lands on a control step's
// first sample. The main thread renders nothing, and nothing it does (a
// long frame, a slow redraw) can hold up the sound.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "core/Instrument.h"
#include "engine/Pcm16.h"
#include "programs/SynthProgram.h"
#include "shell/JournalReplay.h"

namespace {

// A worklet renders 128 frames at a time; a longer request is refused.
constexpr int kLongestRender = 128;

core::Instrument instrument;
shell::JournalReplay replay(instrument);
std::vector<std::int32_t> words;
core::Sample buffer[kLongestRender];
std::int16_t pcm[kLongestRender];
float output[kLongestRender];
programs::ProgramImage state;

}  // namespace

extern "C" {

// Room for count words of the journal, to be written by the worklet and
// then repeated by synthWorkletReplay.
EMSCRIPTEN_KEEPALIVE std::int32_t* synthWorkletWords(int count) {
    words.resize(count > 0 ? static_cast<std::size_t>(count) : 1);
    return words.data();
}

// The count words written: 1, or 0 when they were not a journal (the calls
// before the first bad word are made).
EMSCRIPTEN_KEEPALIVE int synthWorkletReplay(int count) {
    if (count < 0 || static_cast<std::size_t>(count) > words.size()) return 0;
    return replay.replay(words.data(), count) ? 1 : 0;
}

// count samples rendered: the 16-bit samples the PC's audio sends
// (synthWorkletPcm), and the same as the floats Web Audio plays. Returns
// the floats, or null for a count it does not render.
EMSCRIPTEN_KEEPALIVE const float* synthWorkletRender(int count) {
    if (count <= 0 || count > kLongestRender) return nullptr;
    instrument.render(buffer, count);
    for (int i = 0; i < count; ++i) {
        pcm[i] = engine::pcm16FromSample(buffer[i]);
        output[i] = static_cast<float>(pcm[i]) * (1.0f / 32768.0f);
    }
    return output;
}

EMSCRIPTEN_KEEPALIVE const std::int16_t* synthWorkletPcm() { return pcm; }

// Samples rendered since the module started (exact in a double for 6,000
// years of sound): where the tests find a note on the instrument's own
// timeline, to render it again on the PC.
EMSCRIPTEN_KEEPALIVE double synthWorkletRendered() { return static_cast<double>(instrument.renderedSamples()); }

// The synth's state as a program file holds it (programs::kProgramFileSize
// bytes), with the running values only rendering gives (a glide's place):
// what SAVE on the page writes.
EMSCRIPTEN_KEEPALIVE const char* synthWorkletState() {
    state = programs::programImageOf(instrument.synth(), instrument.notePlayer());
    return state.bytes();
}

}  // extern "C"
