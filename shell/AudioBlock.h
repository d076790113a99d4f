// One audio callback's work without the device: render the synth's samples
// into the render buffer and convert them to the signed 16-bit
// little-endian samples the device plays.
#pragma once

#include <cstdint>

#include "core/Instrument.h"
#include "engine/Synth.h"
#include "fixed/Sample.h"

namespace shell {

using fixed::Sample;

// Samples the render buffer holds; the device is asked for buffers of this size.
inline constexpr int kAudioBufferSamples = 512;

// Fills stream with length / 2 samples (an odd last byte is left as it is).
// A request larger than the render buffer is rendered in pieces of at most
// kAudioBufferSamples, so buffer is never written past its end. The
// programs render their instrument (which releases what it has put off at
// its control step); a bare synth renders the same otherwise.
void renderPcm16(core::Instrument& instrument, Sample (&buffer)[kAudioBufferSamples], std::uint8_t* stream,
                 int length);
void renderPcm16(engine::Synth& synth, Sample (&buffer)[kAudioBufferSamples], std::uint8_t* stream, int length);

}  // namespace shell
