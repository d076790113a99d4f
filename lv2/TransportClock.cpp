#include "lv2/TransportClock.h"

#include <cmath>

namespace lv2 {

namespace {
// A position reported a hair after a clock's beat (rounding in the host's
// arithmetic) still counts that clock as passed.
constexpr double kBeatTolerance = 1e-9;
}  // namespace

double TransportClock::beatAt(std::int64_t sample) const {
    if (!rolling()) return anchorBeat_;
    return anchorBeat_ +
           static_cast<double>(sample - anchorSample_) * speed_ * beatsPerMinute_ / samplesPerMinute_;
}

std::int64_t TransportClock::sampleOfClock(std::int64_t clock) const {
    const double beats = static_cast<double>(clock) / kClocksPerBeat - anchorBeat_;
    return anchorSample_ +
           static_cast<std::int64_t>(std::ceil(beats * samplesPerMinute_ / (speed_ * beatsPerMinute_) - 1e-6));
}

void TransportClock::queue(std::int64_t sample, midi::MessageKind kind, TimedEventQueue& out) {
    if (!out.push({sample, midi::MidiMessage{kind, 0, 0, 0}})) ++dropped_;
}

void TransportClock::position(std::int64_t sample, const Position& p, TimedEventQueue& out) {
    const bool wasRolling = rolling();
    const double beatNow = beatAt(sample);
    if (p.speed) speed_ = *p.speed;
    if (p.beatsPerMinute) beatsPerMinute_ = *p.beatsPerMinute;
    anchorSample_ = sample;
    if (p.beat) {
        anchorBeat_ = *p.beat;
        beatKnown_ = true;
    } else {
        anchorBeat_ = beatNow;
    }
    if (!rolling()) {
        if (wasRolling) queue(sample, midi::MessageKind::Stop, out);
        return;
    }
    // The first clock at or after where the host now is: a jump (a loop, a
    // relocation) goes on from the new place.
    nextClock_ = static_cast<std::int64_t>(std::ceil(anchorBeat_ * kClocksPerBeat - kBeatTolerance));
    if (!wasRolling)
        queue(sample, anchorBeat_ < 1.0 / (2 * kClocksPerBeat) ? midi::MessageKind::Start : midi::MessageKind::Continue,
              out);
}

void TransportClock::advance(std::int64_t to, TimedEventQueue& out) {
    if (!rolling()) return;
    for (;;) {
        std::int64_t at = sampleOfClock(nextClock_);
        if (at >= to) return;
        if (at < anchorSample_) at = anchorSample_;
        queue(at, midi::MessageKind::Clock, out);
        ++nextClock_;
    }
}

}  // namespace lv2
