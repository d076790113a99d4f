// synth-table-dump: writes the four lookup tables, as the engine reads them,
// to a file (the one argument): every filter entry's five coefficients
// through filterEntry, then the envelope rates, the LFO rates and the pitch
// entries, each value its four float bytes in the machine's order (little-
// endian on every platform we build for). Builds that store the tables
// differently must write the same bytes; the browser tests compare them.
#include <cstdio>

#include "engine/tables/Tables.h"

namespace {

bool writeAll(std::FILE* file) {
    using namespace engine;
    for (int r = 0; r < kFilterResonanceSteps; ++r)
        for (int c = 0; c < kFilterCutoffSteps; ++c) {
            const auto entry = filterEntry(r, c);
            float k[5];
            for (int i = 0; i < 5; ++i) k[i] = entry[i];
            if (std::fwrite(k, sizeof k, 1, file) != 1) return false;
        }
    return std::fwrite(envelopeRateTable, sizeof envelopeRateTable, 1, file) == 1 &&
           std::fwrite(lfoRateTable, sizeof lfoRateTable, 1, file) == 1 &&
           std::fwrite(pitchTable, sizeof pitchTable, 1, file) == 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    const bool written = writeAll(file);
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
