/*
 * Renders a benchmark patch through a fresh synth into raw sample bits and reduces those bits to
 * hashes that can be compared with kept references. A case from the table drives everything: it
 * selects the patch and call size, supplies the expected hash and gives its files their name. The
 * readers turn files back into hashes or samples and report trouble in an error string, leaving
 * the data empty, so callers must test the error first.
 */
#include "GoldenRenders.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/Synth.h"

using fixed::kFixedPoint;
using fixed::Sample;
using fixed::sampleBits;

namespace golden {

const std::vector<Case>& cases() {
    // From an array: a vector built from an initializer list of these
    // structs draws an ABI note from the ARM compiler.
    static const Case kTable[] = {
#include "GoldenRenderHashes.inc"
    };
    // Both statics are built on the first call and live until the program ends, so callers may
    // hold references to a case.
    static const std::vector<Case> kCases(std::begin(kTable), std::end(kTable));
    return kCases;
}

// The block size must be positive, since zero would never advance the loop. One synth serves the
// whole render, so its state carries over from call to call.
std::vector<std::uint32_t> render(const Case& c) {
    engine::Synth synth(kControlBlock, 44100);
    setUpBenchPatch(synth, c.patch);
    std::vector<Sample> buffer(c.blockSize);
    std::vector<std::uint32_t> bits;
    bits.reserve(kSamples);
    for (int done = 0; done < kSamples; done += c.blockSize) {
        // The last call is cut to what is left: with blocks of 512, 258 calls give 132096 samples
        // and the last asks for 204.
        const int n = std::min(c.blockSize, kSamples - done);
        synth.render(buffer.data(), n);
        for (int i = 0; i < n; ++i) bits.push_back(sampleBits(buffer[i]));
    }
    return bits;
}

std::uint64_t hashOf(const std::vector<std::uint32_t>& samples) {
    // One state runs through all samples, so their order counts as well as their values.
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint32_t bits : samples) {
        for (int b = 0; b < 4; ++b, bits >>= 8) hash = (hash ^ (bits & 0xFFu)) * 1099511628211ull;
    }
    return hash;
}

std::uint64_t expectedHash(const Case& c) { return kFixedPoint ? c.fixedHash : c.floatHash; }

std::vector<std::uint32_t> blockHashes(const std::vector<std::uint32_t>& samples) {
    std::vector<std::uint32_t> hashes;
    // Rounds up for a short last block: 140 samples give 203 / 64 = 3 hashes, over 64, 64 and 12
    // samples.
    hashes.reserve((samples.size() + kControlBlock - 1) / kControlBlock);
    for (std::size_t start = 0; start < samples.size(); start += kControlBlock) {
        const std::size_t end = std::min(samples.size(), start + kControlBlock);
        // Starting afresh here keeps a changed sample from reaching the hashes of later blocks.
        std::uint32_t hash = 2166136261u;
        for (std::size_t i = start; i < end; ++i) {
            std::uint32_t bits = samples[i];
            for (int b = 0; b < 4; ++b, bits >>= 8) hash = (hash ^ (bits & 0xFFu)) * 16777619u;
        }
        hashes.push_back(hash);
    }
    return hashes;
}

std::string caseName(const Case& c) {
    return std::string(benchPatchName(c.patch)) + "-" + std::to_string(c.blockSize) + "-" +
           (kFixedPoint ? "fixed" : "float");
}

std::string blockHashText(const std::vector<std::uint32_t>& hashes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(hashes.size() * 9);
    for (std::uint32_t h : hashes) {
        // Highest digit first with leading zeros kept, so 0 becomes 00000000 and the parser's
        // fixed width holds.
        for (int shift = 28; shift >= 0; shift -= 4) text.push_back(kDigits[(h >> shift) & 0xFu]);
        text.push_back('\n');
    }
    return text;
}

BlockHashes parseBlockHashes(std::string_view text) {
    BlockHashes result;
    std::size_t line = 1;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // Without a newline, end is npos and this takes the whole rest; the check below then
        // rejects it even if it has eight good digits.
        const std::string_view digits = text.substr(0, end);
        std::uint32_t h = 0;
        bool ok = digits.size() == 8;
        for (char d : digits) {
            const bool digit = d >= '0' && d <= '9', letter = d >= 'a' && d <= 'f';
            ok = ok && (digit || letter);
            h = h << 4 | static_cast<std::uint32_t>(digit ? d - '0' : d - 'a' + 10);
        }
        if (!ok || end == std::string_view::npos) {
            // Drops the lines already read, so a bad text never yields a partial list. An empty
            // text passes with no hashes.
            result.hashes.clear();
            result.error = "line " + std::to_string(line) + " is not eight lower-case hex digits and a newline";
            return result;
        }
        result.hashes.push_back(h);
        text.remove_prefix(end + 1);
        ++line;
    }
    return result;
}

BlockHashes readBlockHashes(const std::filesystem::path& dir, const Case& c) {
    const std::filesystem::path path = dir / (caseName(c) + ".blocks");
    // Binary mode hands any carriage return to the parser, which refuses it.
    std::ifstream in(path, std::ios::binary);
    if (!in) return {{}, "cannot read " + path.string()};
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BlockHashes result = parseBlockHashes(text);
    if (!result.error.empty()) return {{}, path.string() + ": " + result.error};
    // The comparison in the test walks both lists by the render's length, so a shorter list would
    // be read past its end.
    if (result.hashes.size() != static_cast<std::size_t>(kBlocks)) {
        return {{}, path.string() + " holds " + std::to_string(result.hashes.size()) + " block hashes, a render has " +
                        std::to_string(kBlocks)};
    }
    return result;
}

std::filesystem::path fullRenderPath(const std::filesystem::path& dir, const Case& c) {
    return dir / (caseName(c) + ".bits");
}

FullRender readFullRender(const std::filesystem::path& dir, const Case& c) {
    const std::filesystem::path path = fullRenderPath(dir, c);
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!in || error) return {{}, "cannot read " + path.string()};
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {{}, "cannot read " + path.string()};
    // An empty file gets this far too, as reading zero bytes succeeds.
    if (bytes.size() != static_cast<std::size_t>(kSamples) * 4) {
        return {{}, path.string() + " holds " + std::to_string(bytes.size()) + " bytes, a full render " +
                        std::to_string(kSamples * 4)};
    }
    FullRender result;
    result.samples.reserve(kSamples);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t bits = 0;
        // Plain char may be signed; unsigned char keeps a byte such as 0x80 at 128 before the
        // shift. Assembling by shifts makes the result independent of the machine's byte order.
        for (int b = 0; b < 4; ++b) bits |= std::uint32_t{static_cast<unsigned char>(bytes[i + b])} << (8 * b);
        result.samples.push_back(bits);
    }
    return result;
}

}  // namespace golden
