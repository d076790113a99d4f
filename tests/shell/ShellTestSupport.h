// Shared pieces of the shell tests: a private directory. The fake machine
// for the input pass is the note player tests' (tests/player/FakePlatform.h).
#pragma once

#include "tests/support/TempDirectory.h"

namespace testsupport {

// A new empty directory, removed with everything in it at the end.
class TempDir : public testsupport::TempDirectory {
public:
    TempDir() : TempDirectory("shell-test-") {}
};

}  // namespace testsupport
