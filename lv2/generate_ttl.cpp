// Writes the bundle's Turtle at build time from the parameter table and the
// factory bank, so that the ports a host sees and the presets it offers can
// never drift from what the plugin reads:
//
//   generate-lv2-ttl OUTDIR SCOREDIR BANKDIR
//
// OUTDIR gets manifest.ttl, synth.ttl and presets.ttl. SCOREDIR holds the
// factory bank's scores (NN-name.score), which name the presets; BANKDIR
// the float bank's slot files PRG00.QRB .. PRG15.QRB they made.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Instrument.h"
#include "lv2/PortTable.h"
#include "programs/ProgramImage.h"
#include "programs/ProgramSlots.h"
#include "programs/ProgramStorage.h"

namespace {

using lv2::kPlayerPorts;
using lv2::PlayerPort;
using lv2::PlayerPortInfo;
using params::Parameter;

// Each of the three output files starts with this block, because Turtle prefixes hold only within
// the file that declares them. A prefix used in any writer below has to be declared here.
const char* const kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

std::string plugin() { return "<" + std::string(lv2::kPluginUri) + ">"; }
// The slot always takes two digits, so slot 7 ends in #preset07. The manifest and presets.ttl both
// name a preset through this function; were the two spellings to differ, a host would see two
// unrelated subjects instead of one preset.
std::string presetUri(int slot) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", slot);
    return "<" + std::string(lv2::kPluginUri) + "#preset" + buf + ">";
}

// "LFO 2 to cutoff (modulation wheel)" as a port's name: the help text with
// a capital first letter.
std::string capitalised(std::string_view text) {
    std::string s(text);
    // toupper is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative, hence the cast.
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s;
}

// Turns each three bytes into four digits of six bits, the highest bits first. The single byte
// 0x4D gives v = 0x4D0000, whose top two digits are 19 and 16, so the result is "TQ==". No bytes
// give an empty string.
std::string base64(const char* data, std::size_t size) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < size; i += 3) {
        // Without the cast a byte of 0x80 or more could be sign-extended and fill the bits above
        // its own eight.
        const unsigned b0 = static_cast<unsigned char>(data[i]);
        const unsigned b1 = i + 1 < size ? static_cast<unsigned char>(data[i + 1]) : 0u;
        const unsigned b2 = i + 2 < size ? static_cast<unsigned char>(data[i + 2]) : 0u;
        const unsigned v = b0 << 16 | b1 << 8 | b2;
        out += kDigits[v >> 18 & 63];
        out += kDigits[v >> 12 & 63];
        // A byte past the end counted as zero in v, which fills up the last real digit; a digit
        // made wholly of such bits becomes '=' instead, so the length stays a multiple of four.
        out += i + 1 < size ? kDigits[v >> 6 & 63] : '=';
        out += i + 2 < size ? kDigits[v & 63] : '=';
    }
    return out;
}

// Continues a port description that controlPort left open, and leaves it open again for the caller
// to close. A name's value is its place in the array, the second name getting 1, so reordering
// names changes which setting a host shows for a value.
void scalePoints(std::ostream& o, const std::string_view* names, std::size_t count) {
    o << " ;\n        lv2:portProperty lv2:enumeration ;\n        lv2:scalePoint";
    for (std::size_t i = 0; i < count; ++i)
        o << (i == 0 ? " " : " ,\n            ") << "[ rdfs:label \"" << names[i] << "\" ; rdf:value " << i << " ]";
}

// Takes the count from the array's type, so it cannot disagree with the names.
template <std::size_t N> void scalePoints(std::ostream& o, const std::array<std::string_view, N>& names) {
    scalePoints(o, names.data(), names.size());
}

// Writes a port as a further item of the lv2:port list, which is why it starts with a comma and
// needs a port before it. The bracket stays open, and the text ends inside the lv2:portProperty
// list: a caller may add another property with a comma or a new predicate with a semicolon, and
// must then write the closing bracket.
void controlPort(std::ostream& o, std::uint32_t index, std::string_view symbol, const std::string& name, int lowest,
                 int highest, int initial) {
    o << " , [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index " << index
      << " ;\n        lv2:symbol \"" << symbol << "\" ;\n        lv2:name \"" << name << "\" ;\n        lv2:default "
      << initial << " ;\n        lv2:minimum " << lowest << " ;\n        lv2:maximum " << highest
      << " ;\n        lv2:portProperty lv2:integer";
}

// Builds synth.ttl as one long plugin statement, then separate statements for the panel and the
// state properties. The defaults instrument is asked only for the parameter ports' default
// positions. Port numbers come from the port table's own functions and constants, and lv2:index
// carries them, so the order of writing does not set them.
std::string pluginTurtle(core::Instrument& defaults) {
    std::ostringstream o;
    o << kPrefixes;
    o << plugin() << "\n    a lv2:Plugin , lv2:InstrumentPlugin ;\n"
      << "    doap:name \"synth\" ;\n"
      << "    rdfs:comment \"A monophonic two-oscillator subtractive synthesizer: two oscillators, two resonant "
         "low-pass filters, two envelopes, two LFOs, a feedback delay, hold and an octave arpeggiator.\" ;\n"
      << "    lv2:minorVersion 0 ;\n    lv2:microVersion 0 ;\n"
      << "    lv2:requiredFeature urid:map ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , work:schedule ;\n"
      << "    lv2:extensionData state:interface , work:interface ;\n"
      << "    ui:ui <" << lv2::kUiUri << "> ;\n";
    // These two ports open the list, so they alone are written without relying on a comma before
    // them; the notify port further down ends the list and the plugin statement with a full stop.
    o << "    lv2:port [\n        a lv2:InputPort , atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
      << "        atom:supports midi:MidiEvent , time:Position ;\n        lv2:designation lv2:control ;\n"
      << "        lv2:index " << lv2::kMidiInPort << " ;\n        lv2:symbol \"midi_in\" ;\n"
      << "        lv2:name \"MIDI in\"\n    ] , [\n        a lv2:OutputPort , lv2:AudioPort ;\n"
      << "        lv2:index " << lv2::kAudioOutPort << " ;\n        lv2:symbol \"out\" ;\n"
      << "        lv2:name \"Out\"\n    ]";
    // A help text without a colon is used whole: find then returns npos, and substr takes
    // everything up to the end.
    for (const Parameter& p : params::kParameters) {
        // The help up to its list of settings: "Oscillator 1 waveform".
        controlPort(o, lv2::paramPort(p.id), p.name, capitalised(p.help.substr(0, p.help.find(':'))),
                    params::lowestPosition(p),
                    params::highestPosition(p), defaults.get(p.id));
        // Settings with names become a list to choose from. The other mappings get a comment with
        // their MIDI controller's number, if they have one; a named setting's controller is not
        // mentioned.
        switch (p.mapping) {
        case params::Mapping::Waveform: scalePoints(o, lv2::kWaveformNames); break;
        case params::Mapping::Octave: scalePoints(o, lv2::kOctaveNames); break;
        case params::Mapping::Slope: scalePoints(o, lv2::kSlopeNames); break;
        default:
            if (p.controller != params::kNoController)
                o << " ;\n        rdfs:comment \"MIDI controller " << p.controller << "\"";
            break;
        }
        o << "\n    ]";
    }
    for (const PlayerPortInfo& info : kPlayerPorts) {
        controlPort(o, lv2::playerPort(info.port), info.symbol, std::string(info.name), info.lowest, info.highest,
                    info.initial);
        // There is no default case, so a compiler that checks switches over enumerations can point
        // out a port kind that is not handled here.
        switch (info.port) {
        case PlayerPort::ArpMode: scalePoints(o, lv2::kArpModeNames); break;
        case PlayerPort::ArpStepMs: o << " ;\n        units:unit units:ms"; break;
        case PlayerPort::ArpRange: o << " ;\n        units:unit units:oct"; break;
        // The comma carries on the lv2:portProperty list that controlPort ended with, giving
        // lv2:integer , lv2:toggled. The units above are a new predicate and so need a semicolon.
        case PlayerPort::Hold: o << " , lv2:toggled"; break;
        }
        o << "\n    ]";
    }
    o << " , [\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index " << lv2::kLatencyPort
      << " ;\n        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
      << "        lv2:designation lv2:latency ;\n        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
      << "        lv2:minimum 0 ;\n        lv2:maximum 1024 ;\n        units:unit units:frame\n    ]";
    // To the panel: the program that landed; to the host: state:StateChanged after SAVE.
    o << " , [\n        a lv2:OutputPort , atom:AtomPort ;\n        atom:bufferType atom:Sequence ;\n"
      << "        atom:supports atom:Object ;\n        lv2:index " << lv2::kNotifyPort
      << " ;\n        lv2:symbol \"notify\" ;\n        lv2:name \"Notify\"\n    ] .\n";
    // The panel is a subject of its own, after the plugin's statement has ended. Its
    // portNotification finds the port by symbol, so "notify" here must stay the same as the notify
    // port's symbol above, or the host would not pass that port's events to the panel.
    o << "\n<" << lv2::kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <synth_ui.so> ;\n"
      << "    lv2:requiredFeature ui:idleInterface , urid:map ;\n    lv2:optionalFeature ui:parent , ui:resize ;\n"
      << "    lv2:extensionData ui:idleInterface ;\n"
      << "    ui:portNotification [\n        ui:plugin <" << lv2::kPluginUri
      << "> ;\n        lv2:symbol \"notify\" ;\n        ui:notifyType atom:Atom\n    ] .\n";
    // The properties of the saved state, which presets carry too.
    o << "\n<" << lv2::kProgramStateUri << ">\n    a rdf:Property ;\n    rdfs:label \"program\" ;\n"
      << "    rdfs:comment \"The current program as the float program file holds it.\" ;\n"
      << "    rdfs:range atom:Chunk .\n\n<" << lv2::kSlotStateUri << ">\n    a rdf:Property ;\n"
      << "    rdfs:label \"slot\" ;\n    rdfs:comment \"The program slot, 0 to 15, that is current.\" ;\n"
      << "    rdfs:range atom:Int .\n\n<" << lv2::kSavedStateUri << ">\n    a rdf:Property ;\n"
      << "    rdfs:label \"saved programs\" ;\n"
      << "    rdfs:comment \"For each of the 16 slots a byte, 1 when SAVE stored a program for it, then that "
         "program as the float program file holds it.\" ;\n"
      << "    rdfs:range atom:Chunk .\n";
    return o.str();
}

// One factory program between reading and writing. Both the manifest and presets.ttl use the slot
// and label; only presets.ttl uses the image.
struct Preset {
    int slot;
    std::string label;
    programs::ProgramImage image;
};

// "07-brass.score" as "Brass", "14-echo-space.score" as "Echo space".
std::string presetLabel(const std::string& fileName) {
    // Cuts three characters in front and six behind: "07-brass.score" has 14, which leaves 5 from
    // position 3, "brass". The name must have passed main's filter, since for a shorter one the
    // unsigned length would wrap or the start lie past the end.
    std::string s = fileName.substr(3, fileName.size() - 3 - std::string(".score").size());
    std::replace(s.begin(), s.end(), '-', ' ');
    return capitalised(s);
}

// Writes each preset twice over: as a value for every control port it can set, and as the saved
// state with the program's exact bytes.
std::string presetsTurtle(const std::vector<Preset>& presets) {
    std::ostringstream o;
    o << kPrefixes;
    for (const Preset& preset : presets) {
        // A new instrument for each preset, so nothing from the preceding program can show in this
        // one's values. Loading the image and asking the instrument back gives the ports the
        // positions the engine itself derives from the program.
        core::Instrument instrument;
        instrument.takeProgram(preset.slot, &preset.image);
        o << presetUri(preset.slot) << "\n    a pset:Preset ;\n    lv2:appliesTo " << plugin()
          << " ;\n    rdfs:label \"" << preset.label << "\" ;\n    lv2:port";
        bool first = true;
        // The symbols must be those pluginTurtle gave the ports, which holds as both take them
        // from the same tables. The added .0 makes the number a Turtle decimal: 5 is written as
        // 5.0.
        const auto port = [&](std::string_view symbol, int value) {
            o << (first ? " " : " , ") << "[ lv2:symbol \"" << symbol << "\" ; pset:value " << value << ".0 ]";
            first = false;
        };
        for (const Parameter& p : params::kParameters) port(p.name, instrument.get(p.id));
        const programs::NotePlayerSettings& s = instrument.notePlayer();
        for (const PlayerPortInfo& info : kPlayerPorts) {
            switch (info.port) {
            case PlayerPort::ArpMode: port(info.symbol, s.arpMode); break;
            case PlayerPort::ArpStepMs: port(info.symbol, s.arpStepMs); break;
            case PlayerPort::ArpRange: port(info.symbol, s.arpRange); break;
            // Hold is the one player port not read from the program's settings: every preset sets
            // it to 0, which is off for a toggled port.
            case PlayerPort::Hold: port(info.symbol, 0); break;
            }
        }
        // The property names match what pluginTurtle declares: base64 text for the chunk of
        // program bytes, an int for the slot. The saved programs property is left out, as a preset
        // carries a single program.
        o << " ;\n    state:state [\n        <" << lv2::kProgramStateUri << "> \""
          << base64(preset.image.bytes(), programs::kProgramFileSize) << "\"^^xsd:base64Binary ;\n        <"
          << lv2::kSlotStateUri << "> \"" << preset.slot << "\"^^xsd:int\n    ] .\n\n";
    }
    return o.str();
}

// The manifest is what a host reads to discover the bundle, so it holds just the types, binaries
// and preset labels, with rdfs:seeAlso leading to the files that hold the rest.
std::string manifestTurtle(const std::vector<Preset>& presets) {
    std::ostringstream o;
    o << kPrefixes;
    o << plugin() << "\n    a lv2:Plugin , lv2:InstrumentPlugin ;\n    lv2:binary <synth.so> ;\n"
      << "    rdfs:seeAlso <synth.ttl> .\n\n";
    o << "<" << lv2::kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <synth_ui.so> ;\n    rdfs:seeAlso <synth.ttl> .\n\n";
    for (const Preset& preset : presets)
        o << presetUri(preset.slot) << "\n    a pset:Preset ;\n    lv2:appliesTo " << plugin()
          << " ;\n    rdfs:label \"" << preset.label << "\" ;\n    rdfs:seeAlso <presets.ttl> .\n\n";
    return o.str();
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing before the test matters: buffered text may reach the disk only now, and a failure
    // then sets the stream's error state. A file that could not be opened is caught by the same
    // test, since the stream has been in error from the start.
    out.close();
    if (!out) {
        std::fprintf(stderr, "generate-lv2-ttl: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Returns 0 when all three files were written, 1 when a bank file or an output failed, 2 for a
// wrong argument count. OUTDIR must exist already, as nothing here creates it.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: generate-lv2-ttl OUTDIR SCOREDIR BANKDIR\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1], scoreDir = argv[2], bankDir = argv[3];
    std::vector<Preset> presets;
    std::vector<std::string> scores;
    for (const auto& entry : std::filesystem::directory_iterator(scoreDir)) {
        const std::string name = entry.path().filename().string();
        // The prefix "07-" and ".score" take nine characters together, so more than nine leaves at
        // least one for the label; "07-.score" is passed over. The length is tested first, which
        // makes the look at the first three characters valid.
        if (name.size() > 9 && std::isdigit(static_cast<unsigned char>(name[0])) &&
            std::isdigit(static_cast<unsigned char>(name[1])) && name[2] == '-' && name.ends_with(".score"))
            scores.push_back(name);
    }
    // A directory is listed in no particular order. Sorting makes the output the same from build
    // to build, and the two leading digits put the presets in slot order.
    std::sort(scores.begin(), scores.end());
    for (const std::string& name : scores) {
        // atoi reads decimal whatever the leading zero, so "08" is slot 8.
        Preset preset{std::atoi(name.substr(0, 2).c_str()), presetLabel(name), {}};
        char file[32];
        programs::programSlotFileName(file, sizeof file, preset.slot);
        const std::filesystem::path path = bankDir / file;
        // Every bank file is read before any output is written, so a missing or damaged one ends
        // the build step with the earlier Turtle files untouched.
        if (programs::readProgramFile(path.c_str(), programs::SampleFormat::Float, &preset.image) != 0) {
            std::fprintf(stderr, "generate-lv2-ttl: %s: missing or damaged\n", path.c_str());
            return 1;
        }
        presets.push_back(preset);
    }
    core::Instrument defaults;
    // The positions this leaves become the lv2:default of the parameter ports; the player ports
    // take theirs from kPlayerPorts.
    defaults.takeProgram(0, nullptr);
    // The files are written from left to right and the first failure stops the rest, leaving those
    // already written in place.
    return writeFile(outDir / "manifest.ttl", manifestTurtle(presets)) &&
                   writeFile(outDir / "synth.ttl", pluginTurtle(defaults)) &&
                   writeFile(outDir / "presets.ttl", presetsTurtle(presets))
               ? 0
               : 1;
}
