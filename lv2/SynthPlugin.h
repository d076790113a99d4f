// One instance of the instrument inside a plugin host: the instrument core
// with a note player and the MIDI layer, as the desktop programs have them,
// driven by the host's runs instead of a sound card and a clock.
//
// Time. Everything counts the samples rendered since activation, which is
// the only clock: the note player's input pass k runs at sample
// floor(k x 44100 / 1000) with k as its millisecond clock, as in the offline
// renderer. A MIDI event of a run, a port the host changed and a program
// from the worker each take effect at the first control step (64 samples)
// that begins at or after the sample they came at, which may lie in a
// later run; the engine is called only between those steps and the run's
// ends. A MIDI file fed through the host so comes out sample for sample as
// the offline renderer plays it, whatever the host's block sizes.
//
// What wins. A port's value applies when the host changes it; a MIDI
// controller or a program (a program change, a preset, a restored session)
// then moves the engine, and the port's value stands until the host
// changes the port again. After a program arrives, the ports' values at
// that moment are taken as seen, so a host that restores its session's
// port values beside the program does not undo what a controller did
// before the session was saved.
//
// Sample rates. The engine always runs at 44,100 Hz. At that rate the host
// gets its samples as they are and the latency is 0; at any other rate
// they go through soxr at its very high quality, and every event, port
// change and transport position is taken kLookahead engine samples later
// than its frame, which the resampler's look-ahead needs: the latency port
// reports that delay in the host's frames.
//
// Real time: run() allocates nothing, takes no lock and does no I/O. Program
// changes read their slot file on the host's worker thread; the bank is the
// factory bank in the bundle (bank/PRG00.QRB .. PRG15.QRB), and a slot the
// panel's SAVE stored a program for loads that instead. The worker keeps
// those programs, under a lock that only it, save() and restore() take.
//
// The panel. Its program buttons and SAVE arrive as atom objects on the
// MIDI input and take effect as a program change does; after every program
// that lands (from whatever side) the notify output tells the panel the slot
// and its bytes, and after SAVE tells the host state:StateChanged.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <soxr.h>

#include "core/Instrument.h"
#include "core/MidiControl.h"
#include "lv2/PluginInputPlatform.h"
#include "lv2/PortTable.h"
#include "lv2/TimedEventQueue.h"
#include "lv2/TransportClock.h"
#include "midi/MidiParser.h"
#include "player/NotePlayer.h"
#include "programs/ProgramImage.h"

namespace lv2 {

class SynthPlugin {
public:
    static constexpr double kEngineRate = 44100.0;

    // Null (with the reason logged, when the host gives a log) when the
    // host lacks the URID map or runs at a rate the instance cannot play.
    static SynthPlugin* create(double sampleRate, const char* bundlePath, const LV2_Feature* const* features);
    // The engine samples by which events are delayed at a host rate: 0 at
    // 44,100 Hz, elsewhere whole control steps more than the resampler was
    // measured to render ahead of the host's time in runs of 1 to 512
    // frames (946 at 48,000 Hz, 951 at 176,400, 1,335 at 192,000, 1,911 at
    // 32,000, 3,766 at 16,000, 7,429 at 8,000).
    static int lookahead(double sampleRate);
    // The latency the port reports at a host rate, in its frames.
    static std::uint32_t latencyFrames(double sampleRate);
    ~SynthPlugin();
    SynthPlugin(const SynthPlugin&) = delete;
    SynthPlugin& operator=(const SynthPlugin&) = delete;

    void connectPort(std::uint32_t port, void* data);
    void activate();
    void run(std::uint32_t frames);

    // LV2 state: the current program as the float program file's bytes and
    // its slot number, and the programs the panel's SAVE stored by slot.
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

    // LV2 worker: reading a slot's file, handing a program to run().
    LV2_Worker_Status work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           std::uint32_t size, const void* data);
    LV2_Worker_Status workResponse(std::uint32_t size, const void* data);

    // For the tests.
    core::Instrument& instrument() { return instrument_; }
    const player::NotePlayer& notePlayer() const { return player_; }
    std::int64_t samplesRendered() const { return rendered_; }
    // MIDI messages dropped because the queue was full.
    std::uint64_t droppedMessages() const { return dropped_ + clock_.dropped(); }

private:
    // A request to the worker, and its answer: both plain bytes.
    struct WorkMessage {
        std::int32_t slot = -1;   // 0..15; -1 for a program from the host's state
        std::int32_t loaded = 0;  // in an answer: 1 a program, 0 the slot had none that loads
        std::int32_t store = 0;   // 1: program becomes slot's stored program (SAVE); no answer
        char program[programs::kProgramFileSize] = {};
    };
    // What SAVE stored for each slot, which a program change then loads
    // instead of the bank's file. Only the worker, save() and restore()
    // touch it, never run(), so a lock is fine.
    struct SavedPrograms {
        std::array<bool, 16> stored{};
        std::array<std::array<char, programs::kProgramFileSize>, 16> program{};
    };

    SynthPlugin(double sampleRate, const char* bundlePath, const LV2_URID_Map* map, const LV2_Worker_Schedule* schedule,
                const LV2_Log_Log* log);

    // The engine sample a frame of the current run is taken at.
    std::int64_t engineSampleOf(std::uint32_t frame) const;
    // soxr's input: the next engine samples, at most one control step.
    static std::size_t resamplerInput(void* self, soxr_in_t* data, std::size_t requested);
    // Runs the resampler on silence until it has every buffer it will need,
    // so that run() never makes it allocate, and notes where the engine's
    // first sample will enter it.
    void warmUpResampler();

    void readInput(std::uint32_t frames);
    void renderUntil(std::int64_t end, float* out);
    void applyDue(std::int64_t upTo);
    void runPassesDue(std::int64_t upTo);
    void dispatch(const midi::MidiMessage& m);
    bool anyPortChanged() const;
    void applyPorts();
    void adoptPorts();
    bool atControlStep() const;
    std::int64_t controlStepAtOrAfter(std::int64_t sample) const;
    std::int64_t passSample(std::int64_t pass) const { return pass * 441 / 10; }
    void publishProgram();
    void restoreSaved(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);
    void readPanelMessage(const LV2_Atom_Object* object);
    void requestSlot(int slot);
    void writeNotifications();
    std::int32_t publishedProgram(char* bytes) const;
    float portValue(std::uint32_t port) const;

    double rate_;
    int lookahead_;                     // engine samples; 0 at 44,100 Hz
    soxr_t resampler_ = nullptr;        // null at 44,100 Hz
    static constexpr int kResampleChunk = 64;
    float resampleInput_[kResampleChunk] = {};
    std::int64_t hostFrames_ = 0;       // the host's frames since activation
    bool warmingUp_ = false;            // the resampler's input is silence, counted in silenceFed_
    std::int64_t silenceFed_ = 0;
    std::int64_t silenceLeft_ = 0;      // silence still to give before the engine's first sample
    std::int64_t leadIn_ = 0;           // engine samples of silence the resampler holds before the engine's first
    std::string bankDirectory_;
    const LV2_Worker_Schedule* schedule_;
    LV2_Log_Logger logger_{};
    struct Urids {
        LV2_URID atomBlank, atomObject, atomChunk, atomInt, atomLong, atomFloat, atomDouble;
        LV2_URID midiEvent;
        LV2_URID timePosition, timeSpeed, timeBeatsPerMinute, timeBeat, timeBar, timeBarBeat, timeBeatsPerBar;
        LV2_URID program, slot, saved;
        LV2_URID selectProgram, saveProgram, describe, programLoaded, stateChanged;
    } urid_{};

    programs::NotePlayerSettings settings_;
    core::Instrument instrument_;
    PluginInputPlatform platform_;
    player::NotePlayer player_;
    core::MidiControl midi_;
    midi::MidiParser parser_;
    TimedEventQueue queue_;
    TransportClock clock_{kEngineRate * 60.0};
    std::uint64_t dropped_ = 0;

    // The ports; null until connected.
    const LV2_Atom_Sequence* midiIn_ = nullptr;
    LV2_Atom_Sequence* notifyOut_ = nullptr;
    LV2_Atom_Forge forge_{};
    bool tellLoaded_ = false;   // the panel is to hear the current program at the run's end
    bool tellChanged_ = false;  // the host is to hear that the state changed
    float* audioOut_ = nullptr;
    float* latencyOut_ = nullptr;
    std::array<const float*, kPortCount> control_{};
    // Each control port's value when it was last applied or taken as seen.
    std::array<float, kPortCount> seen_{};
    bool portsChanged_ = false;  // a port differs from seen_: apply at the control step at or after portsDueAt_
    std::int64_t portsDueAt_ = 0;

    std::int64_t rendered_ = 0;   // samples since activation
    std::int64_t nextPass_ = 0;   // the next input pass, in milliseconds since activation
    bool activatedBefore_ = false;

    // A program from the worker (or a restore without one), for run() to
    // take at its next control step; written only while run() is not running.
    bool programWaiting_ = false;
    WorkMessage waiting_;

    // The current program for save(), which a host may call while run()
    // runs: run() writes it after each run under a sequence count (odd while
    // writing), and save() copies it until it reads the same even count
    // before and after.
    static constexpr int kProgramWords = programs::kProgramFileSize / 8;
    static_assert(programs::kProgramFileSize % 8 == 0);
    std::atomic<std::uint32_t> publishedSequence_{0};
    std::array<std::atomic<std::uint64_t>, kProgramWords> publishedWords_{};
    std::atomic<std::int32_t> publishedSlot_{0};

    static constexpr std::size_t kSavedStateSize = 16 * (1 + programs::kProgramFileSize);
    std::mutex savedLock_;
    SavedPrograms saved_;
};

}  // namespace lv2
