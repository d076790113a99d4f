#include "tests/lv2/SavedState.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>

#include "core/Instrument.h"
#include "programs/ProgramParser.h"
#include "tests/support/TempDirectory.h"

namespace testsupport {

std::vector<char> programOf(const std::string& turtle) {
    // lilv writes long literals in triple quotes, broken into lines.
    const std::regex chunk("synth#program>\\s+\"+([A-Za-z0-9+/=\\s]+)\"+\\^\\^xsd:base64Binary");
    std::smatch m;
    if (!std::regex_search(turtle, m, chunk)) {
        ADD_FAILURE() << "no program in the state:\n" << turtle;
        return {};
    }
    const std::string text = m[1];
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<char> out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        bits = bits << 6 | static_cast<unsigned>(digits.find(c));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>(bits >> count & 0xFF));
        }
    }
    return out;
}

int slotOf(const std::string& turtle) {
    const std::regex slot("synth#slot>\\s+\"?(-?[0-9]+)");
    std::smatch m;
    return std::regex_search(turtle, m, slot) ? std::stoi(m[1]) : -1;
}

std::vector<char> bankFile(int slot) {
    char name[32];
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
    all.insert(all.end(), {s.arpMode, s.arpStepMs, s.arpRange, s.voiceOctave[0], s.voiceOctave[1], s.voiceNote[0],
                           s.voiceNote[1]});
    return all;
}

}  // namespace testsupport
