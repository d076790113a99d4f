// The host's transport as MIDI clock: while the host says its transport
// rolls at a known tempo, a Clock message at every 24th of a beat, on the
// sample where that beat falls; Start or Continue when it starts rolling
// (Start at the very beginning of the song, where the next clock is the
// downbeat), Stop when it stops. The note player then steps the
// arpeggiator on the host's sixteenths exactly as it does on a MIDI
// clock's, and goes back to its own step time when the transport stops.
#pragma once

#include <cstdint>
#include <optional>

#include "lv2/TimedEventQueue.h"

namespace lv2 {

class TransportClock {
public:
    static constexpr int kClocksPerBeat = 24;

    // What one time position from the host says; what it leaves out stays
    // as it was.
    struct Position {
        std::optional<double> speed;           // 0 stopped, 1 playing
        std::optional<double> beatsPerMinute;
        std::optional<double> beat;            // beats since the song's start
    };

    // samplesPerMinute: the engine's rate x 60.
    explicit TransportClock(double samplesPerMinute) : samplesPerMinute_(samplesPerMinute) {}

    // The position the host reports at sample; Start, Continue or Stop
    // queued there when the transport starts or stops.
    void position(std::int64_t sample, const Position& p, TimedEventQueue& out);
    // The clocks due before sample `to`, queued at their samples.
    void advance(std::int64_t to, TimedEventQueue& out);
    // Forgets the host's transport (on activation).
    void reset() { *this = TransportClock(samplesPerMinute_); }

    bool rolling() const { return speed_ > 0.0 && beatsPerMinute_ > 0.0 && beatKnown_; }
    // Messages the queue had no room for.
    std::uint64_t dropped() const { return dropped_; }

private:
    double beatAt(std::int64_t sample) const;
    std::int64_t sampleOfClock(std::int64_t clock) const;
    void queue(std::int64_t sample, midi::MessageKind kind, TimedEventQueue& out);

    double samplesPerMinute_;
    double speed_ = 0.0;
    double beatsPerMinute_ = 0.0;
    bool beatKnown_ = false;
    std::int64_t anchorSample_ = 0;  // where anchorBeat_ was reported
    double anchorBeat_ = 0.0;
    std::int64_t nextClock_ = 0;     // the next clock to queue, in 24ths of a beat from the start
    std::uint64_t dropped_ = 0;
};

}  // namespace lv2
