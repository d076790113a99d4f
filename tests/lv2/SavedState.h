// What a saved state of the plugin holds, read from lilv's Turtle: the
// current program's bytes and slot; the factory bank's files; and what a
// program sets, for comparing two of them.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A chunk property of the plugin's (http://example.org/synth#NAME) in a
// saved state, decoded from its base64; empty when there is none.
std::vector<char> chunkOf(const std::string& turtle, const std::string& name);
// The state with that chunk's bytes replaced.
std::string withChunk(const std::string& turtle, const std::string& name, const std::vector<char>& bytes);
// The program chunk of a saved state, decoded from its base64.
std::vector<char> programOf(const std::string& turtle);
// The slot of a saved state, or -1.
int slotOf(const std::string& turtle);
// The bundle's bank file for a slot.
std::vector<char> bankFile(int slot);
// What a program sets, as the panel would show it: every knob's position,
// every choice and the note player's values. The bytes themselves also hold
// values the engine moves while it plays (a pulse width under modulation),
// so a program saved a moment later differs there and nowhere else.
std::vector<int> settingsOf(const std::vector<char>& program);

}  // namespace testsupport
