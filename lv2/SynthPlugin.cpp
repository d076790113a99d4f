#include "lv2/SynthPlugin.h"

#include <cmath>
#include <cstring>
#include <new>
#include <iterator>
#include <numeric>
#include <optional>
#include <type_traits>

#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/time/time.h>

#include "engine/FlushDenormals.h"
#include "programs/ProgramParser.h"
#include "programs/ProgramSlots.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace lv2 {

namespace {

static_assert(std::is_trivially_copyable_v<programs::ProgramImage>, "an image is its bytes");
static_assert(sizeof(programs::ProgramImage) == programs::kProgramFileSize);

const void* feature(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    return nullptr;
}

// The engine computes in flush-to-zero mode, as the programs' audio threads
// do (the float engine's sound depends on it); the host's own mode is put
// back when the run ends.
class DenormalsFlushed {
public:
    DenormalsFlushed() {
#if defined(__SSE__) || defined(_M_X64)
        saved_ = _mm_getcsr();
#endif
        engine::flushDenormalsOnThisThread();
    }
    ~DenormalsFlushed() {
#if defined(__SSE__) || defined(_M_X64)
        _mm_setcsr(saved_);
#endif
    }
    DenormalsFlushed(const DenormalsFlushed&) = delete;
    DenormalsFlushed& operator=(const DenormalsFlushed&) = delete;

private:
#if defined(__SSE__) || defined(_M_X64)
    unsigned saved_ = 0;
#endif
};

// The renderer's calls into the engine are at most this long: the audio
// callback's buffer.
constexpr int kMaxRenderCall = 512;

// The engine peaks far above full scale (a resonant filter, both
// oscillators and the delay); the programs' 16-bit output clips it at
// -1 and +1, and so does the plugin: the same sound, and a host never
// gets +14 dB from an instrument. A value inside passes unchanged, so the
// 16-bit conversion of the output is the renderer's to the bit.
void clipToFullScale(float* samples, int count) {
    for (int i = 0; i < count; ++i) {
        const float x = samples[i];
        samples[i] = x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x);
    }
}

}  // namespace

SynthPlugin* SynthPlugin::create(double sampleRate, const char* bundlePath, const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
    const auto* log = static_cast<const LV2_Log_Log*>(feature(features, LV2_LOG__log));
    LV2_Log_Logger logger{};
    lv2_log_logger_init(&logger, const_cast<LV2_URID_Map*>(map), const_cast<LV2_Log_Log*>(log));
    if (map == nullptr) {
        lv2_log_error(&logger, "synth: the host gives no URID map (urid:map), which the plugin needs\n");
        return nullptr;
    }
    if (!(sampleRate >= 8000.0 && sampleRate <= 768000.0)) {
        lv2_log_error(&logger, "synth: the host runs at %.0f Hz; the plugin plays at 8000 to 768000 Hz\n",
                      sampleRate);
        return nullptr;
    }
    const auto* schedule = static_cast<const LV2_Worker_Schedule*>(feature(features, LV2_WORKER__schedule));
    SynthPlugin* plugin = nullptr;
    try {
        plugin = new SynthPlugin(sampleRate, bundlePath != nullptr ? bundlePath : "", map, schedule, log);
    } catch (const std::bad_alloc&) {
        lv2_log_error(&logger, "synth: out of memory while making an instance\n");
        return nullptr;
    }
    if (sampleRate != kEngineRate) {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
        plugin->resampler_ = soxr_create(kEngineRate, sampleRate, 1, &error, &io, &quality, nullptr);
        if (plugin->resampler_ != nullptr)
            error = soxr_set_input_fn(plugin->resampler_, resamplerInput, plugin, kResampleChunk);
        if (plugin->resampler_ == nullptr || error != nullptr) {
            lv2_log_error(&logger, "synth: cannot resample from 44100 Hz to %.0f Hz: %s\n", sampleRate,
                          error != nullptr ? error : "no resampler");
            delete plugin;
            return nullptr;
        }
    }
    return plugin;
}

int SynthPlugin::lookahead(double sampleRate) {
    if (sampleRate == kEngineRate) return 0;
    // Whole control steps, so that a delayed file keeps its events' steps.
    if (sampleRate >= 44000.0) return sampleRate <= 176400.0 ? 1024 : 1536;
    if (sampleRate >= 22050.0) return 2048;
    return sampleRate >= 11025.0 ? 4096 : 8192;
}

void SynthPlugin::warmUpResampler() {
    soxr_clear(resampler_);
    soxr_set_input_fn(resampler_, resamplerInput, this, kResampleChunk);
    // Whole periods of the two rates (num frames out for every den in), so
    // that the silence ends on a whole input sample: 65,536 frames or more,
    // after which soxr was measured to allocate nothing more at any rate.
    const auto rate = static_cast<std::int64_t>(std::llround(rate_));
    const std::int64_t g = std::gcd(rate, static_cast<std::int64_t>(kEngineRate));
    const std::int64_t num = rate / g, den = static_cast<std::int64_t>(kEngineRate) / g;
    const std::int64_t periods = num >= 65536 ? 1 : (65536 + num - 1) / num;
    std::int64_t left = periods * num;
    warmingUp_ = true;
    silenceFed_ = 0;
    float scratch[kMaxRenderCall];
    // In pieces of the sizes run() asks for, from one frame to a whole call.
    constexpr std::int64_t kPieces[] = {1, 37, 300, 511, kMaxRenderCall, 64, 2};
    for (std::size_t piece = 0; left > 0; ++piece) {
        const std::int64_t want = kPieces[piece % std::size(kPieces)];
        const std::size_t got = soxr_output(resampler_, scratch, static_cast<std::size_t>(want < left ? want : left));
        if (got == 0) break;
        left -= static_cast<std::int64_t>(got);
    }
    warmingUp_ = false;
    // The silence already inside beyond the output's time, made a whole
    // number of control steps with a little more.
    const std::int64_t ahead = silenceFed_ - periods * den;
    silenceLeft_ = (core::Instrument::kControlPeriod - ahead % core::Instrument::kControlPeriod) % core::Instrument::kControlPeriod;
    leadIn_ = ahead + silenceLeft_;
}

std::uint32_t SynthPlugin::latencyFrames(double sampleRate) {
    return static_cast<std::uint32_t>(std::llround(lookahead(sampleRate) * sampleRate / kEngineRate));
}

std::int64_t SynthPlugin::engineSampleOf(std::uint32_t frame) const {
    if (resampler_ == nullptr) return rendered_ + frame;
    const auto hostFrame = static_cast<double>(hostFrames_ + frame);
    return static_cast<std::int64_t>(std::floor(hostFrame * kEngineRate / rate_)) + lookahead_ - leadIn_;
}

std::size_t SynthPlugin::resamplerInput(void* self, soxr_in_t* data, std::size_t requested) {
    auto* plugin = static_cast<SynthPlugin*>(self);
    std::int64_t n = requested < kResampleChunk ? static_cast<std::int64_t>(requested) : kResampleChunk;
    if (plugin->warmingUp_ || plugin->silenceLeft_ > 0) {
        if (!plugin->warmingUp_ && n > plugin->silenceLeft_) n = plugin->silenceLeft_;
        for (std::int64_t i = 0; i < n; ++i) plugin->resampleInput_[i] = 0.0f;
        if (plugin->warmingUp_) plugin->silenceFed_ += n;
        else plugin->silenceLeft_ -= n;
        *data = plugin->resampleInput_;
        return static_cast<std::size_t>(n);
    }
    plugin->renderUntil(plugin->rendered_ + n, plugin->resampleInput_);
    *data = plugin->resampleInput_;
    return static_cast<std::size_t>(n);
}

SynthPlugin::SynthPlugin(double sampleRate, const char* bundlePath, const LV2_URID_Map* map,
                         const LV2_Worker_Schedule* schedule, const LV2_Log_Log* log)
    : rate_(sampleRate),
      lookahead_(lookahead(sampleRate)),
      bankDirectory_(std::string(bundlePath) + (*bundlePath != '\0' && bundlePath[std::strlen(bundlePath) - 1] != '/'
                                                    ? "/bank/"
                                                    : "bank/")),
      schedule_(schedule),
      instrument_(&settings_, nullptr),
      player_(nullptr, instrument_, settings_, platform_),
      midi_(instrument_, player_) {
    lv2_log_logger_init(&logger_, const_cast<LV2_URID_Map*>(map), const_cast<LV2_Log_Log*>(log));
    const auto id = [map](const char* uri) { return map->map(map->handle, uri); };
    urid_.atomBlank = id(LV2_ATOM__Blank);
    urid_.atomObject = id(LV2_ATOM__Object);
    urid_.atomChunk = id(LV2_ATOM__Chunk);
    urid_.atomInt = id(LV2_ATOM__Int);
    urid_.atomLong = id(LV2_ATOM__Long);
    urid_.atomFloat = id(LV2_ATOM__Float);
    urid_.atomDouble = id(LV2_ATOM__Double);
    urid_.midiEvent = id(LV2_MIDI__MidiEvent);
    urid_.timePosition = id(LV2_TIME__Position);
    urid_.timeSpeed = id(LV2_TIME__speed);
    urid_.timeBeatsPerMinute = id(LV2_TIME__beatsPerMinute);
    urid_.timeBeat = id(LV2_TIME__beat);
    urid_.timeBar = id(LV2_TIME__bar);
    urid_.timeBarBeat = id(LV2_TIME__barBeat);
    urid_.timeBeatsPerBar = id(LV2_TIME__beatsPerBar);
    urid_.program = id(std::string(kProgramStateUri).c_str());
    urid_.slot = id(std::string(kSlotStateUri).c_str());
    urid_.saved = id(std::string(kSavedStateUri).c_str());
    urid_.selectProgram = id(std::string(kSelectProgramUri).c_str());
    urid_.saveProgram = id(std::string(kSaveProgramUri).c_str());
    urid_.describe = id(std::string(kDescribeUri).c_str());
    urid_.programLoaded = id(std::string(kProgramLoadedUri).c_str());
    urid_.stateChanged = id(LV2_STATE__StateChanged);
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(map));

    // As the renderer starts: slot 0 with no file (the synth's defaults),
    // the voices at their start, the arpeggiator's values the defaults.
    instrument_.takeProgram(0, nullptr);
    player::NotePlayer::setVoicesToStart(settings_);
    // Until the host sets them, the ports are taken to stand where the
    // instrument starts, which is where the Turtle's defaults put them.
    for (const params::Parameter& p : params::kParameters)
        seen_[paramPort(p.id)] = static_cast<float>(instrument_.get(p.id));
    for (const PlayerPortInfo& p : kPlayerPorts) seen_[playerPort(p.port)] = static_cast<float>(p.initial);
    publishProgram();
}

SynthPlugin::~SynthPlugin() {
    if (resampler_ != nullptr) soxr_delete(resampler_);
}

void SynthPlugin::connectPort(std::uint32_t port, void* data) {
    if (port == kMidiInPort) midiIn_ = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port == kAudioOutPort) audioOut_ = static_cast<float*>(data);
    else if (port == kLatencyPort) latencyOut_ = static_cast<float*>(data);
    else if (port == kNotifyPort) notifyOut_ = static_cast<LV2_Atom_Sequence*>(data);
    else if (port < kPortCount) control_[port] = static_cast<const float*>(data);
}

void SynthPlugin::activate() {
    // A new start of the host's time line: the clock at 0, nothing pending,
    // nothing sounding. The sound, the slot and the ports' values stay.
    if (activatedBefore_) {
        midi_.apply(midi::MidiMessage{midi::MessageKind::ControlChange, 0, core::MidiControl::kAllSoundOff, 0});
        midi_.apply(midi::MidiMessage{midi::MessageKind::ControlChange, 0, core::MidiControl::kSustainPedal, 0});
    }
    activatedBefore_ = true;
    if (resampler_ != nullptr) warmUpResampler();
    hostFrames_ = 0;
    rendered_ = 0;
    nextPass_ = 0;
    queue_.clear();
    clock_.reset();
    parser_.reset();
    platform_.reseed();
    player_.startTimers(0);
}

float SynthPlugin::portValue(std::uint32_t port) const {
    const float* p = control_[port];
    return p != nullptr ? *p : seen_[port];
}

bool SynthPlugin::anyPortChanged() const {
    for (std::uint32_t port = kFirstParamPort; port < kLatencyPort; ++port) {
        const float v = portValue(port);
        // A NaN never equals itself: it counts as a change only from a number.
        if (v != seen_[port] && !(std::isnan(v) && std::isnan(seen_[port]))) return true;
    }
    return false;
}

void SynthPlugin::applyPorts() {
    for (const params::Parameter& p : params::kParameters) {
        const std::uint32_t port = paramPort(p.id);
        const float v = portValue(port);
        if (v == seen_[port] || (std::isnan(v) && std::isnan(seen_[port]))) continue;
        seen_[port] = v;
        const int position = portPosition(v, params::lowestPosition(p), params::highestPosition(p));
        // A knob the port would only set where it already is is left alone:
        // setting the delay's length empties its line.
        if (position != instrument_.get(p.id)) instrument_.set(p.id, position);
    }
    for (const PlayerPortInfo& info : kPlayerPorts) {
        const std::uint32_t port = playerPort(info.port);
        const float v = portValue(port);
        if (v == seen_[port] || (std::isnan(v) && std::isnan(seen_[port]))) continue;
        seen_[port] = v;
        const int value = portPosition(v, info.lowest, info.highest);
        switch (info.port) {
        case PlayerPort::ArpMode: settings_.arpMode = value; break;
        case PlayerPort::ArpStepMs: settings_.arpStepMs = value; break;
        case PlayerPort::ArpRange: settings_.arpRange = value; break;
        case PlayerPort::Hold: player_.setHold(value != 0); break;
        }
    }
    portsChanged_ = false;
}

void SynthPlugin::adoptPorts() {
    for (std::uint32_t port = kFirstParamPort; port < kLatencyPort; ++port) seen_[port] = portValue(port);
    portsChanged_ = false;
}

void SynthPlugin::dispatch(const midi::MidiMessage& m) {
    if (m.kind == midi::MessageKind::ProgramChange) {
        // The slot's file is read on the worker's thread; the program comes
        // back to run() and lands at a control step. Without a worker the
        // host cannot change programs by MIDI (presets still can).
        requestSlot(m.data1);
        return;
    }
    midi_.apply(m);
}

void SynthPlugin::requestSlot(int slot) {
    if (slot < 0 || slot >= core::Instrument::kProgramCount || schedule_ == nullptr) return;
    WorkMessage request;
    request.slot = slot;
    schedule_->schedule_work(schedule_->handle, sizeof request, &request);
}

void SynthPlugin::readPanelMessage(const LV2_Atom_Object* object) {
    if (object->body.otype == urid_.selectProgram) {
        // The panel's program buttons: the same load as a program change,
        // but at once rather than in the MIDI's time.
        const LV2_Atom* slot = nullptr;
        lv2_atom_object_get(object, urid_.slot, &slot, 0);
        if (slot != nullptr && slot->type == urid_.atomInt)
            requestSlot(reinterpret_cast<const LV2_Atom_Int*>(slot)->body);
    } else if (object->body.otype == urid_.saveProgram) {
        // SAVE: the sound as it is now becomes the current slot's program in
        // the session; the worker keeps it, so run() holds no lock.
        if (schedule_ != nullptr) {
            WorkMessage request;
            request.slot = instrument_.program();
            request.store = 1;
            const programs::ProgramImage image = programs::programImageOf(instrument_.synth(), settings_);
            std::memcpy(request.program, image.bytes(), sizeof request.program);
            schedule_->schedule_work(schedule_->handle, sizeof request, &request);
        }
        tellChanged_ = true;
    } else if (object->body.otype == urid_.describe) {
        tellLoaded_ = true;
    }
}

void SynthPlugin::writeNotifications() {
    if (notifyOut_ == nullptr) return;
    const std::uint32_t capacity = notifyOut_->atom.size;
    if (capacity < sizeof(LV2_Atom_Sequence)) return;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notifyOut_), capacity);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge_, &sequence, 0);
    // The bytes each event takes, padding included: its time, the object's
    // header and body, and each property's key, atom header and value. One
    // that does not fit in the host's buffer waits for the next run.
    constexpr std::uint32_t kObject = 8 + 8 + 8;
    constexpr std::uint32_t kLoadedRoom = kObject + (8 + 8 + 8) + (8 + 8 + programs::kProgramFileSize);
    constexpr std::uint32_t kChangedRoom = kObject;
    static_assert(programs::kProgramFileSize % 8 == 0);
    if (tellLoaded_ && capacity - forge_.offset >= kLoadedRoom) {
        const programs::ProgramImage image = programs::programImageOf(instrument_.synth(), settings_);
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge_, 0);
        lv2_atom_forge_object(&forge_, &frame, 0, urid_.programLoaded);
        lv2_atom_forge_key(&forge_, urid_.slot);
        lv2_atom_forge_int(&forge_, instrument_.program());
        lv2_atom_forge_key(&forge_, urid_.program);
        lv2_atom_forge_atom(&forge_, programs::kProgramFileSize, urid_.atomChunk);
        lv2_atom_forge_write(&forge_, image.bytes(), programs::kProgramFileSize);
        lv2_atom_forge_pop(&forge_, &frame);
        tellLoaded_ = false;
    }
    if (tellChanged_ && capacity - forge_.offset >= kChangedRoom) {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time(&forge_, 0);
        lv2_atom_forge_object(&forge_, &frame, 0, urid_.stateChanged);
        lv2_atom_forge_pop(&forge_, &frame);
        tellChanged_ = false;
    }
    lv2_atom_forge_pop(&forge_, &sequence);
}

void SynthPlugin::readInput(std::uint32_t frames) {
    if (midiIn_ != nullptr) {
        LV2_ATOM_SEQUENCE_FOREACH(midiIn_, ev) {
            const std::int64_t at = engineSampleOf(static_cast<std::uint32_t>(
                ev->time.frames < 0 ? 0 : (ev->time.frames > frames ? frames : ev->time.frames)));
            clock_.advance(at, queue_);
            if (ev->body.type == urid_.midiEvent) {
                // One message an event; the parser drops what is not one of
                // ours (system exclusive, system common).
                parser_.reset();
                const auto* bytes = static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
                parser_.feed(bytes, ev->body.size, [&](const midi::MidiMessage& m) {
                    if (!queue_.push({at, m})) ++dropped_;
                });
            } else if (ev->body.type == urid_.atomObject || ev->body.type == urid_.atomBlank) {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
                if (object->body.otype != urid_.timePosition) {
                    readPanelMessage(object);
                    continue;
                }
                const LV2_Atom* speed = nullptr;
                const LV2_Atom* bpm = nullptr;
                const LV2_Atom* beat = nullptr;
                const LV2_Atom* bar = nullptr;
                const LV2_Atom* barBeat = nullptr;
                const LV2_Atom* beatsPerBar = nullptr;
                lv2_atom_object_get(object, urid_.timeSpeed, &speed, urid_.timeBeatsPerMinute, &bpm, urid_.timeBeat,
                                    &beat, urid_.timeBar, &bar, urid_.timeBarBeat, &barBeat, urid_.timeBeatsPerBar,
                                    &beatsPerBar, 0);
                const auto number = [this](const LV2_Atom* a) -> std::optional<double> {
                    if (a == nullptr) return std::nullopt;
                    if (a->type == urid_.atomFloat) return static_cast<double>(reinterpret_cast<const LV2_Atom_Float*>(a)->body);
                    if (a->type == urid_.atomDouble) return reinterpret_cast<const LV2_Atom_Double*>(a)->body;
                    if (a->type == urid_.atomInt) return reinterpret_cast<const LV2_Atom_Int*>(a)->body;
                    if (a->type == urid_.atomLong) return static_cast<double>(reinterpret_cast<const LV2_Atom_Long*>(a)->body);
                    return std::nullopt;
                };
                TransportClock::Position p;
                p.speed = number(speed);
                p.beatsPerMinute = number(bpm);
                p.beat = number(beat);
                // Hosts that give only the bar and the beat in it: the beats
                // since the start from those.
                if (!p.beat && number(bar) && number(barBeat) && number(beatsPerBar))
                    p.beat = *number(bar) * *number(beatsPerBar) + *number(barBeat);
                if (p.speed && !std::isfinite(*p.speed)) p.speed.reset();
                if (p.beatsPerMinute && !(std::isfinite(*p.beatsPerMinute) && *p.beatsPerMinute > 0.0))
                    p.beatsPerMinute.reset();
                if (p.beat && !std::isfinite(*p.beat)) p.beat.reset();
                clock_.position(at, p, queue_);
            }
        }
    }
    clock_.advance(engineSampleOf(frames), queue_);
}

void SynthPlugin::run(std::uint32_t frames) {
    DenormalsFlushed flushed;
    if (latencyOut_ != nullptr) *latencyOut_ = static_cast<float>(latencyFrames(rate_));
    if (!portsChanged_ && anyPortChanged()) {
        portsChanged_ = true;
        portsDueAt_ = engineSampleOf(0);
    }
    readInput(frames);
    if (resampler_ == nullptr) {
        renderUntil(rendered_ + frames, audioOut_);
    } else {
        // soxr pulls the engine's samples through resamplerInput as it needs them.
        std::uint32_t done = 0;
        while (done < frames) {
            float scratch[kMaxRenderCall];
            const std::uint32_t want = frames - done < kMaxRenderCall ? frames - done : kMaxRenderCall;
            float* to = audioOut_ != nullptr ? audioOut_ + done : scratch;
            const std::size_t got = soxr_output(resampler_, to, want);
            if (got == 0) {
                // Never at a steady rate; silence rather than old samples.
                for (std::uint32_t i = done; audioOut_ != nullptr && i < frames; ++i) audioOut_[i] = 0.0f;
                break;
            }
            done += static_cast<std::uint32_t>(got);
        }
    }
    hostFrames_ += frames;
    publishProgram();
    writeNotifications();
}

void SynthPlugin::renderUntil(std::int64_t end, float* out) {
    const std::int64_t start = rendered_;
    while (rendered_ < end) {
        if (atControlStep()) applyDue(rendered_);
        std::int64_t due = passSample(nextPass_);
        if (!queue_.empty() && queue_.front().sample < due) due = queue_.front().sample;
        if (portsChanged_ && portsDueAt_ < due) due = portsDueAt_;
        if (programWaiting_) due = rendered_;
        std::int64_t stop = controlStepAtOrAfter(due > rendered_ ? due : rendered_);
        if (stop == rendered_) stop = controlStepAtOrAfter(rendered_ + 1);
        if (stop > end) stop = end;
        while (rendered_ < stop) {
            const int n = stop - rendered_ < kMaxRenderCall ? static_cast<int>(stop - rendered_) : kMaxRenderCall;
            if (out != nullptr) {
                instrument_.render(out + (rendered_ - start), n);
                clipToFullScale(out + (rendered_ - start), n);
            } else {
                // No output connected: the time still passes.
                float scratch[kMaxRenderCall];
                instrument_.render(scratch, n);
            }
            rendered_ += n;
        }
    }
}

void SynthPlugin::applyDue(std::int64_t upTo) {
    if (programWaiting_) {
        programWaiting_ = false;
        if (waiting_.loaded != 0) {
            programs::ProgramImage image;
            std::memcpy(static_cast<void*>(&image), waiting_.program, sizeof image);
            const int slot = waiting_.slot >= 0 ? waiting_.slot : instrument_.program();
            instrument_.takeProgram(slot, &image);
        } else if (waiting_.slot >= 0) {
            instrument_.takeProgram(waiting_.slot, nullptr);
        }
        // A new sound starts unbent, as a program change on the panel's side does.
        instrument_.setPitchBend(0);
        adoptPorts();
        tellLoaded_ = true;
    }
    if (portsChanged_ && portsDueAt_ <= upTo) applyPorts();
    while (!queue_.empty() && queue_.front().sample <= upTo) {
        const midi::MidiMessage m = queue_.front().message;
        queue_.pop();
        dispatch(m);
    }
    runPassesDue(upTo);
}

void SynthPlugin::runPassesDue(std::int64_t upTo) {
    while (passSample(nextPass_) <= upTo) {
        platform_.setTicks(static_cast<std::uint32_t>(nextPass_));
        player_.pass();
        ++nextPass_;
    }
}

bool SynthPlugin::atControlStep() const {
    const engine::Synth& synth = instrument_.synth();
    return synth.countdown() == synth.controlPeriod();
}

std::int64_t SynthPlugin::controlStepAtOrAfter(std::int64_t sample) const {
    const engine::Synth& synth = instrument_.synth();
    const int period = synth.controlPeriod();
    const std::int64_t first = rendered_ + (synth.countdown() == period ? 0 : synth.countdown());
    if (sample <= first) return first;
    return first + (sample - first + period - 1) / period * period;
}

void SynthPlugin::publishProgram() {
    const programs::ProgramImage image = programs::programImageOf(instrument_.synth(), settings_);
    std::uint64_t words[kProgramWords];
    std::memcpy(words, image.bytes(), sizeof words);
    const std::uint32_t sequence = publishedSequence_.load(std::memory_order_relaxed);
    publishedSequence_.store(sequence + 1, std::memory_order_relaxed);
    // Each word released: a reader that sees any new word sees the odd
    // count before it.
    for (int i = 0; i < kProgramWords; ++i)
        publishedWords_[static_cast<std::size_t>(i)].store(words[i], std::memory_order_release);
    publishedSlot_.store(instrument_.program(), std::memory_order_release);
    publishedSequence_.store(sequence + 2, std::memory_order_release);
}

std::int32_t SynthPlugin::publishedProgram(char* bytes) const {
    std::uint64_t words[kProgramWords];
    std::int32_t slot;
    for (;;) {
        const std::uint32_t before = publishedSequence_.load(std::memory_order_acquire);
        if (before % 2 != 0) continue;
        for (int i = 0; i < kProgramWords; ++i)
            words[i] = publishedWords_[static_cast<std::size_t>(i)].load(std::memory_order_acquire);
        slot = publishedSlot_.load(std::memory_order_acquire);
        if (publishedSequence_.load(std::memory_order_relaxed) == before) break;
    }
    std::memcpy(bytes, words, sizeof words);
    return slot;
}

LV2_State_Status SynthPlugin::save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                   const LV2_Feature* const*) {
    char bytes[programs::kProgramFileSize];
    const std::int32_t slot = publishedProgram(bytes);
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    LV2_State_Status status = store(handle, urid_.program, bytes, sizeof bytes, urid_.atomChunk, flags);
    if (status != LV2_STATE_SUCCESS) return status;
    status = store(handle, urid_.slot, &slot, sizeof slot, urid_.atomInt, flags);
    if (status != LV2_STATE_SUCCESS) return status;
    char table[kSavedStateSize] = {};
    bool any = false;
    {
        std::lock_guard<std::mutex> hold(savedLock_);
        for (std::size_t n = 0; n < saved_.stored.size(); ++n) {
            if (!saved_.stored[n]) continue;
            any = true;
            char* entry = table + n * (1 + programs::kProgramFileSize);
            entry[0] = 1;
            std::memcpy(entry + 1, saved_.program[n].data(), programs::kProgramFileSize);
        }
    }
    // A session where SAVE was never pressed keeps no table.
    if (!any) return LV2_STATE_SUCCESS;
    return store(handle, urid_.saved, table, sizeof table, urid_.atomChunk, flags);
}

LV2_State_Status SynthPlugin::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                      const LV2_Feature* const* features) {
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    restoreSaved(retrieve, handle);
    const void* program = retrieve(handle, urid_.program, &size, &type, &flags);
    // A state of port values only (a host's defaults, or a preset of
    // another host's making) leaves the program as it is.
    if (program == nullptr) return LV2_STATE_SUCCESS;
    if (type != urid_.atomChunk) {
        lv2_log_error(&logger_, "synth: the saved program is not a chunk of bytes; the sound stays as it is\n");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    // The same check a program file gets: a damaged one changes nothing.
    const programs::ProgramParse parse = programs::parseProgram(static_cast<const char*>(program),
                                                                static_cast<int>(size), programs::SampleFormat::Float);
    if (parse.damaged) {
        const programs::ProgramIssue& issue = parse.issues[parse.issueCount > 0 ? parse.issueCount - 1 : 0];
        lv2_log_error(&logger_, "synth: the saved program (%zu bytes) is damaged at offset %d: %s; the sound stays as it is\n",
                      size, issue.offset, programs::programProblemText(issue.problem));
        return LV2_STATE_ERR_UNKNOWN;
    }
    WorkMessage message;
    message.slot = -1;
    message.loaded = 1;
    std::memcpy(message.program, parse.image.bytes(), sizeof message.program);
    if (const void* slot = retrieve(handle, urid_.slot, &size, &type, &flags);
        slot != nullptr && type == urid_.atomInt && size == sizeof(std::int32_t)) {
        std::int32_t n;
        std::memcpy(&n, slot, sizeof n);
        if (n >= 0 && n < core::Instrument::kProgramCount) message.slot = n;
    }
    // Through the worker when the host gives one to restore, so the program
    // lands at a control step of a run; otherwise straight to the next run,
    // since restore never runs beside run() then.
    const auto* schedule = static_cast<const LV2_Worker_Schedule*>(feature(features, LV2_WORKER__schedule));
    if (schedule != nullptr && schedule->schedule_work(schedule->handle, sizeof message, &message) == LV2_WORKER_SUCCESS)
        return LV2_STATE_SUCCESS;
    waiting_ = message;
    programWaiting_ = true;
    return LV2_STATE_SUCCESS;
}

void SynthPlugin::restoreSaved(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* table = retrieve(handle, urid_.saved, &size, &type, &flags);
    // A state without the table (a preset, a session where SAVE was never
    // pressed) leaves what SAVE stored as it is.
    if (table == nullptr) return;
    if (type != urid_.atomChunk || size != kSavedStateSize) {
        lv2_log_error(&logger_, "synth: the saved programs are not a chunk of %zu bytes (%zu); they stay as they are\n",
                      kSavedStateSize, size);
        return;
    }
    SavedPrograms restored;
    for (std::size_t n = 0; n < restored.stored.size(); ++n) {
        const char* entry = static_cast<const char*>(table) + n * (1 + programs::kProgramFileSize);
        if (entry[0] == 0) continue;
        const programs::ProgramParse parse =
            programs::parseProgram(entry + 1, programs::kProgramFileSize, programs::SampleFormat::Float);
        if (parse.damaged) {
            // That slot loads the bank's file again; the others are kept.
            lv2_log_error(&logger_, "synth: the program saved for slot %zu is damaged; the slot plays the bank's\n", n);
            continue;
        }
        restored.stored[n] = true;
        std::memcpy(restored.program[n].data(), parse.image.bytes(), programs::kProgramFileSize);
    }
    std::lock_guard<std::mutex> hold(savedLock_);
    saved_ = restored;
}

LV2_Worker_Status SynthPlugin::work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                    std::uint32_t size, const void* data) {
    if (size != sizeof(WorkMessage)) return LV2_WORKER_ERR_UNKNOWN;
    WorkMessage message;
    std::memcpy(&message, data, sizeof message);
    if (message.slot < -1 || message.slot >= core::Instrument::kProgramCount) return LV2_WORKER_ERR_UNKNOWN;
    if (message.store != 0) {
        if (message.slot < 0) return LV2_WORKER_ERR_UNKNOWN;
        std::lock_guard<std::mutex> hold(savedLock_);
        const auto n = static_cast<std::size_t>(message.slot);
        saved_.stored[n] = true;
        std::memcpy(saved_.program[n].data(), message.program, programs::kProgramFileSize);
        return LV2_WORKER_SUCCESS;
    }
    if (message.loaded == 0 && message.slot >= 0) {
        std::lock_guard<std::mutex> hold(savedLock_);
        const auto n = static_cast<std::size_t>(message.slot);
        if (saved_.stored[n]) {
            std::memcpy(message.program, saved_.program[n].data(), programs::kProgramFileSize);
            message.loaded = 1;
        }
    }
    if (message.loaded == 0) {
        // A program change: the slot's file from the bundle's bank.
        char name[32];
        programs::programSlotFileName(name, sizeof name, message.slot);
        const std::string path = bankDirectory_ + name;
        programs::ProgramImage image;
        if (programs::readProgramFile(path.c_str(), programs::SampleFormat::Float, &image) == 0) {
            std::memcpy(message.program, image.bytes(), sizeof message.program);
            message.loaded = 1;
        } else {
            lv2_log_warning(&logger_, "synth: cannot load program %d from %s; the slot plays the defaults\n",
                            message.slot, path.c_str());
        }
    }
    return respond(handle, sizeof message, &message);
}

LV2_Worker_Status SynthPlugin::workResponse(std::uint32_t size, const void* data) {
    if (size != sizeof(WorkMessage)) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&waiting_, data, sizeof waiting_);
    programWaiting_ = true;
    return LV2_WORKER_SUCCESS;
}

}  // namespace lv2
