/*
 * Renders a callback's samples piece by piece into the caller's buffer and writes each as two
 * bytes to the stream. Both public overloads share one template, so an instrument and a bare synth
 * are converted alike.
 */
#include "shell/AudioBlock.h"

#include "engine/Pcm16.h"

namespace shell {

namespace {

template <class Source>
void renderInto(Source& source, Sample (&buffer)[kAudioBufferSamples], std::uint8_t* stream, int length) {
    int remaining = length / 2;
    while (remaining > 0) {
        // A stream of 2400 bytes is 1200 samples, rendered as 512, 512 and 176.
        const int count = remaining < kAudioBufferSamples ? remaining : kAudioBufferSamples;
        source.render(buffer, count);
        for (int i = 0; i < count; ++i) {
            // Little-endian whatever the machine: the device was opened for it.
            const auto v = static_cast<std::uint16_t>(engine::pcm16FromSample(buffer[i]));
            // Low byte first: -2 is 0xfffe as unsigned and goes out as fe, ff.
            stream[0] = static_cast<std::uint8_t>(v & 0xff);
            stream[1] = static_cast<std::uint8_t>(v >> 8);
            stream += 2;
        }
        remaining -= count;
    }
}

}  // namespace

void renderPcm16(core::Instrument& instrument, Sample (&buffer)[kAudioBufferSamples], std::uint8_t* stream,
                 int length) {
    renderInto(instrument, buffer, stream, length);
}

void renderPcm16(engine::Synth& synth, Sample (&buffer)[kAudioBufferSamples], std::uint8_t* stream, int length) {
    renderInto(synth, buffer, stream, length);
}

}  // namespace shell
