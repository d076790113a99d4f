// The plugin's cost per instance: run() in host blocks of 64, 512 and 4096
// frames with a held note, every knob the host automates changing now and
// then and a MIDI controller each block, on a bright patch with the second
// filter, pulse width modulation and the delay, at the engine's rate and at
// 48,000 Hz through the resampler. Frames per second of one core; the
// host's rate divided by it is the share of a core one instance takes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include "lv2/PortTable.h"
#include "lv2/SynthPlugin.h"

namespace {

struct Uris {
    std::map<std::string, LV2_URID> ids;
    static LV2_URID map(LV2_URID_Map_Handle h, const char* uri) {
        auto& ids = static_cast<Uris*>(h)->ids;
        return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
    }
};

// One MIDI event in a sequence of its own: a controller at frame 0.
struct OneEvent {
    LV2_Atom_Sequence sequence;
    LV2_Atom_Event event;
    std::uint8_t bytes[8];
};

void runBlocks(benchmark::State& state) {
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    const auto rate = static_cast<double>(state.range(1));
    Uris uris;
    LV2_URID_Map map{&uris, Uris::map};
    const LV2_Feature mapFeature{LV2_URID__map, &map};
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    lv2::SynthPlugin* plugin = lv2::SynthPlugin::create(rate, "", features);
    std::vector<float> controls(lv2::kPortCount, 0.0f);
    for (std::uint32_t p = lv2::kFirstParamPort; p < lv2::kLatencyPort; ++p) {
        controls[p] = p < lv2::kFirstPlayerPort
                          ? static_cast<float>(plugin->instrument().get(params::kParameters[p - lv2::kFirstParamPort].id))
                          : static_cast<float>(lv2::kPlayerPorts[p - lv2::kFirstPlayerPort].initial);
        plugin->connectPort(p, &controls[p]);
    }
    controls[lv2::paramPort(params::ParamId::Resonance)] = 90.0f;
    controls[lv2::paramPort(params::ParamId::FilterSlope)] = 1.0f;
    controls[lv2::paramPort(params::ParamId::Oscillator1Waveform)] = 2.0f;
    controls[lv2::paramPort(params::ParamId::Envelope1ToWidth1)] = 40.0f;
    controls[lv2::paramPort(params::ParamId::DelayLevel)] = 80.0f;
    controls[lv2::paramPort(params::ParamId::Lfo2ToCutoff)] = 30.0f;
    float latency = 0.0f;
    plugin->connectPort(lv2::kLatencyPort, &latency);
    std::vector<float> out(frames);
    plugin->connectPort(lv2::kAudioOutPort, out.data());
    OneEvent input{};
    input.sequence.atom.type = Uris::map(&uris, LV2_ATOM__Sequence);
    input.sequence.atom.size = sizeof(LV2_Atom_Sequence_Body) + sizeof(LV2_Atom_Event) + 8;
    input.event.body.type = Uris::map(&uris, LV2_MIDI__MidiEvent);
    input.event.body.size = 3;
    plugin->connectPort(lv2::kMidiInPort, &input);
    plugin->activate();
    // The note, then a controller every block.
    input.bytes[0] = 0x90;
    input.bytes[1] = 48;
    input.bytes[2] = 100;
    plugin->run(frames);
    input.bytes[0] = 0xB0;
    input.bytes[1] = 74;
    std::uint32_t block = 0;
    for (auto _ : state) {
        input.bytes[2] = static_cast<std::uint8_t>(block % 128);
        if (block % 64 == 0) controls[lv2::paramPort(params::ParamId::Lfo1Rate)] = static_cast<float>(block / 64 % 128);
        plugin->run(frames);
        benchmark::DoNotOptimize(out.data());
        ++block;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
    delete plugin;
}

}  // namespace

// Frames a run, and the host's rate (48,000 Hz goes through the resampler).
BENCHMARK(runBlocks)->ArgsProduct({{64, 512, 4096}, {44100, 48000}});

BENCHMARK_MAIN();
