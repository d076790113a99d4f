/*
 * Reads and edits plugin state as Turtle text, using regular expressions rather than an RDF
 * parser. Reading and replacing a chunk share one pattern and one digit table, so both look for a
 * property in the same form. Program bytes taken from a state or a bank file can then be turned
 * into a list of settings for comparison.
 */
#include "tests/lv2/SavedState.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>

#include "core/Instrument.h"
#include "programs/ProgramParser.h"
#include "tests/support/TempDirectory.h"

namespace testsupport {

namespace {

const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A chunk property of the plugin's as lilv writes it: long literals in
// triple quotes, broken into lines.
std::regex chunkPattern(const std::string& name) {
    // Groups 1 and 3 hold the quotes and datatype around the base64 in group 2, which needs at
    // least one character, so an empty literal doesn't match.
    return std::regex("(synth#" + name + ">\\s+\"+)([A-Za-z0-9+/=\\s]+)(\"+\\^\\^xsd:base64Binary)");
}

}  // namespace

std::vector<char> chunkOf(const std::string& turtle, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(turtle, m, chunkPattern(name))) return {};
    const std::string text = m[2];
    std::vector<char> out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        bits = bits << 6 | static_cast<unsigned>(kDigits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>(bits >> count & 0xFF));
        }
    }
    return out;
}

std::string withChunk(const std::string& turtle, const std::string& name, const std::vector<char>& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const auto byte = [&](std::size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u; };
        // Bytes past the end count as zero, and '=' then marks their digits: 0x41 0x42 becomes
        // "QUI=".
        const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        text += kDigits[v >> 18 & 63];
        text += kDigits[v >> 12 & 63];
        text += i + 1 < bytes.size() ? kDigits[v >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return std::regex_replace(turtle, chunkPattern(name), "$1" + text + "$3");
}

std::vector<char> programOf(const std::string& turtle) {
    std::vector<char> program = chunkOf(turtle, "program");
    // ADD_FAILURE doesn't stop the test, so the caller carries on with an empty program.
    if (program.empty()) ADD_FAILURE() << "no program in the state:\n" << turtle;
    return program;
}

int slotOf(const std::string& turtle) {
    const std::regex slot("synth#slot>\\s+\"?(-?[0-9]+)");
    std::smatch m;
    return std::regex_search(turtle, m, slot) ? std::stoi(m[1]) : -1;
}

std::vector<char> bankFile(int slot) {
    char name[32];
    // Pads to two digits: slot 7 gives PRG07.QRB.
    std::snprintf(name, sizeof name, "/synth.lv2/bank/PRG%02d.QRB", slot);
    return testsupport::readFile(std::string(SYNTH_LV2_PATH) + name);
}

std::vector<int> settingsOf(const std::vector<char>& program) {
    const programs::ProgramParse parse =
        programs::parseProgram(program.data(), static_cast<int>(program.size()), programs::SampleFormat::Float);
    if (parse.damaged) {
        ADD_FAILURE() << "a damaged program";
        return {};
    }
    core::Instrument instrument;
    instrument.takeProgram(0, &parse.image);
    std::vector<int> all;
    for (const params::Parameter& p : params::kParameters) all.push_back(instrument.get(p.id));
    const programs::NotePlayerSettings& s = instrument.notePlayer();
    // Values are compared by position, so these follow the parameters in a fixed order.
    all.insert(all.end(), {s.arpMode, s.arpStepMs, s.arpRange, s.voiceOctave[0], s.voiceOctave[1], s.voiceNote[0],
                           s.voiceNote[1]});
    return all;
}

}  // namespace testsupport
