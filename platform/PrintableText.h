// Text from outside (a path, a command-line argument, a line of a score or
// a text file, a name read from a file, an error text from a library) as a
// message shows it on a terminal: printable ASCII and printable UTF-8
// characters as they are, a backslash doubled, and every other byte
// (control characters, bytes that are not UTF-8, and the invisible
// characters that reorder or break lines) as \xNN. Nothing in a message then
// moves the cursor, changes colours or hides what follows. Every program and
// tool prints outside text through this one function.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string printableText(std::string_view text);

}  // namespace platform
