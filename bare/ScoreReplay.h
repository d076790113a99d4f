// Plays an engine-only score on the fixed-point engine alone, with nothing
// of the C library: the renderer's score syntax for the commands that reach
// the synth directly (render, block, note, noteon, off, param, defaults,
// and press for the buttons that step waveforms, transpositions and the
// second filter, which no other command reaches), checked as a whole before any of it runs, with the renderer's messages for
// a bad line. The 16-bit samples are those the renderer writes with --raw:
// the synth starts as the renderer's does in a directory without a slot 0
// file, renders in calls of the block size and converts as the audio
// callback does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bare/MessageText.h"
#include "engine/Synth.h"
#include "fixed/Sample.h"

namespace bare {

class ScoreReplay {
public:
    static constexpr int kMaxBlockSize = 512;  // the audio callback's buffer
    // Where the samples go: false when they could not be written.
    using Output = bool (*)(void* context, const std::int16_t* samples, std::size_t count);

    ScoreReplay();
    ScoreReplay(const ScoreReplay&) = delete;
    ScoreReplay& operator=(const ScoreReplay&) = delete;

    // Checks every line of the score text; false with the first bad line
    // (1-based) and what is wrong with it.
    static bool check(const char* text, std::size_t size, std::uint64_t* line, MessageText* problem);

    // Runs a score that check accepted; false as soon as output fails.
    bool run(const char* text, std::size_t size, Output output, void* context);

    engine::Synth& synth() { return *synth_; }

    struct Command;  // one checked line

private:
    bool render(std::int64_t count, Output output, void* context);

    std::unique_ptr<engine::Synth> synth_;
    int blockSize_ = kMaxBlockSize;
    fixed::Sample buffer_[kMaxBlockSize];
    // Samples are handed on in pieces this large.
    static constexpr int kPcmSamples = 16384;
    std::int16_t pcm_[kPcmSamples];
};

}  // namespace bare
