// The README's table of MIDI controllers is the parameter table's: every
// controller, in order, with what it turns, and nothing else.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "params/ParameterTable.h"

namespace {

std::string readmeText() {
    std::ifstream in(SYNTH_SOURCE_DIR "/README.md", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ReadmeControllers, TheTableIsTheParameterTables) {
    std::string expected = "| controller | knob |\n|---|---|\n";
    for (int controller = 0; controller < 128; ++controller)
        if (const params::Parameter* p = params::parameterOfController(controller))
            expected += "| " + std::to_string(controller) + " | " + std::string(p->help) + " |\n";

    const std::string readme = readmeText();
    const std::size_t start = readme.find("| controller | knob |\n");
    ASSERT_NE(start, std::string::npos) << "no controller table in the README";
    const std::size_t end = readme.find("\n\n", start);
    EXPECT_EQ(readme.substr(start, end + 1 - start), expected);
}

}  // namespace
