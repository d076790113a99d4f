// Writes the program-file fixtures into a directory:
//   write-program-fixtures tests/programs/fixtures
#include <cstdio>
#include <string>

#include "ProgramFixtures.h"

using testsupport::ProgramFixture;
using testsupport::programFixtures;

// Writes each fixture to its own file and stops at the first failure, leaving earlier files in
// place; exits 2 for a wrong argument count.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const ProgramFixture& f : programFixtures()) {
        const std::string path = std::string(argv[1]) + "/" + f.name;
        // fopen creates no directories, so DIRECTORY must already exist.
        std::FILE* out = std::fopen(path.c_str(), "wb");
        const bool ok = out && std::fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
        // Buffered bytes may reach the file only at fclose, so a full disk can first show here.
        if (out && std::fclose(out) != 0) return 1;
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
