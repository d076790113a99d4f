#include "engine/ProgramFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// The engine's one use of the platform: replacing a file safely needs
// fsync, and reading one safely needs to know what it is before reading,
// neither of which the standard library offers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Delay.h"
#include "engine/Envelope.h"
#include "engine/Filter.h"
#include "engine/Lfo.h"
#include "engine/Oscillator.h"
#include "engine/StateBytes.h"
#include "engine/Synth.h"
#include "platform/FileReplacement.h"

namespace {

constexpr int kOwnerStateSize[kProgramCountedBlocks] = {
    Synth::kStateSize,    Oscillator::kStateSize, Oscillator::kStateSize, Envelope::kStateSize,
    Envelope::kStateSize, Filter::kStateSize,     Filter::kStateSize,     Lfo::kStateSize,
    Lfo::kStateSize,      Delay::kStateSize};

constexpr bool blockSizesAreTheOwners() {
    for (int b = 0; b < kProgramCountedBlocks; ++b)
        if (kProgramBlockSize[b] != kOwnerStateSize[b]) return false;
    return true;
}
static_assert(blockSizesAreTheOwners(), "each block holds exactly its owner's state");

// The field table must tile the 208 bytes in order, 4 bytes a field, with
// each block's count just before its first state byte.
constexpr bool fieldsTileTheLayout() {
    for (int i = 0; i < kProgramFieldCount; ++i) {
        const ProgramField& f = kProgramFields[i];
        if (f.offset != 4 * i) return false;
        if (f.block < 0 || f.block >= kProgramBlocks) return false;
        const int start = programBlockOffset(f.block);
        if (f.type == FieldCount) {
            if (f.block >= kProgramCountedBlocks || f.offset != start - 4) return false;
        } else if (f.offset < start || f.offset >= start + kProgramBlockSize[f.block]) {
            return false;
        }
    }
    return 4 * kProgramFieldCount == kProgramFileSize &&
           programBlockOffset(BlockNotePlayer) + kProgramBlockSize[BlockNotePlayer] == kProgramFileSize;
}
static_assert(fieldsTileTheLayout(), "the field table describes the layout of 208 bytes");

static_assert(Pulse == kFirstWaveformCode && Saw == kLastPanelWaveformCode && NoWaveform == kNoWaveformCode,
              "the file's waveform codes are the oscillator's");

constexpr int fieldNamed(std::string_view name) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (name == kProgramFields[i].name) return i;
    return -1;
}
// The integer fields that are made safe when loaded.
constexpr int kSecondFilterField = fieldNamed("secondFilter");
constexpr int kWaveformField[2] = {fieldNamed("oscillator 1 waveform"), fieldNamed("oscillator 2 waveform")};
constexpr int kDelayLengthField = fieldNamed("delay length");
static_assert(kSecondFilterField >= 0 && kWaveformField[0] >= 0 && kWaveformField[1] >= 0 && kDelayLengthField >= 0,
              "the fields made safe are in the layout");

// The first field of a block: its count, or for the note player its first value.
constexpr int firstFieldOf(int block) {
    for (int i = 0; i < kProgramFieldCount; ++i)
        if (kProgramFields[i].block == block) return i;
    return -1;
}

float floatFromBits(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

class Parser {
public:
    Parser(const char* data, int size, ProgramSampleFormat format, ProgramParse* out)
        : data_(data), size_(size), format_(format), out_(out) {}

    void run() {
        int position = 0;
        for (int b = 0; b < kProgramCountedBlocks; ++b) {
            const int countField = firstFieldOf(b);
            if (size_ - position < 4) return report(position, countField, ProblemEndsEarly, 0);
            const std::int32_t count = getInt(data_ + position);
            const std::uint32_t countBits = static_cast<std::uint32_t>(count);
            if (count < kProgramBlockSize[b]) return report(position, countField, ProblemCountTooSmall, countBits);
            if (count > kMaxProgramBlockBytes) return report(position, countField, ProblemCountTooLarge, countBits);
            position += 4;
            if (size_ - position < count) return endsInsideBlock(b, position);
            std::memcpy(out_->image.block(b), data_ + position, static_cast<std::size_t>(kProgramBlockSize[b]));
            checkValues(b, position);
            position += count;
        }
        if (size_ - position < kProgramBlockSize[BlockNotePlayer]) return endsInsideBlock(BlockNotePlayer, position);
        std::memcpy(out_->image.block(BlockNotePlayer), data_ + position,
                    static_cast<std::size_t>(kProgramBlockSize[BlockNotePlayer]));
        checkNotePlayer(position);
        if (!out_->damaged) out_->length = position + kProgramBlockSize[BlockNotePlayer];
    }

private:
    void report(int offset, int field, ProgramProblem problem, std::uint32_t bits) {
        if (out_->issueCount >= kProgramFieldCount) return;  // one per field at most; kept as a guard
        out_->issues[out_->issueCount++] = {offset, field, problem, bits};
        if (programProblemIsDamage(problem)) out_->damaged = true;
    }

    // The file ends after the count of a block (or before the note-player
    // values end): name the first of its fields that is not complete, or the
    // count itself when only skipped bytes are missing.
    void endsInsideBlock(int block, int start) {
        const int available = size_ - start;
        const int first = firstFieldOf(block);
        const int firstValue = block < kProgramCountedBlocks ? first + 1 : first;
        const int blockStart = programBlockOffset(block);
        for (int i = firstValue; i < kProgramFieldCount && kProgramFields[i].block == block; ++i) {
            const int within = kProgramFields[i].offset - blockStart;
            if (within + 4 > available) return report(start + within, i, ProblemEndsEarly, 0);
        }
        report(start - 4, first, ProblemEndsEarly, 0);
    }

    // The values of a block, in file order as the issues are. Every bit
    // pattern is a Q20 value, but not every one is a float the engine can
    // compute with; the integers that index something are made safe.
    void checkValues(int block, int start) {
        const int blockStart = programBlockOffset(block);
        char* state = out_->image.block(block);
        for (int i = firstFieldOf(block) + 1; i < kProgramFieldCount && kProgramFields[i].block == block; ++i) {
            const int within = kProgramFields[i].offset - blockStart;
            char* value = state + within;
            const int offset = start + within;
            if (kProgramFields[i].type == FieldSample) checkSample(value, offset, i);
            else if (i == kSecondFilterField) makeCode(value, offset, i, loadedSwitchValue);
            else if (i == kWaveformField[0] || i == kWaveformField[1]) makeCode(value, offset, i, loadedWaveformCode);
            else if (i == kDelayLengthField) checkDelayLength(value, offset, i);
        }
    }

    // Float files only: a NaN, an infinity or a magnitude beyond the range.
    void checkSample(const char* value, int offset, int field) {
        if (format_ != SamplesFloat) return;
        const std::uint32_t bits = getU32(value);
        const float v = floatFromBits(bits);
        if (!std::isfinite(v)) report(offset, field, ProblemNotFinite, bits);
        else if (std::fabs(v) > kMaxFloatSampleMagnitude) report(offset, field, ProblemSampleTooLarge, bits);
    }

    // The enumerated fields load as one of their codes. An oscillator renders
    // silence for a code it does not know, so an unknown waveform loads as no
    // waveform, which is silent; and the synth runs the second filter for any
    // switch value but 0, so such a value loads as 1. Neither changes what is
    // heard, and from then on the synth, the panel and a saved file hold only
    // codes they know.
    void makeCode(char* value, int offset, int field, std::int32_t (*loaded)(std::int32_t)) {
        const std::int32_t read = getInt(value);
        if (loaded(read) == read) return;
        report(offset, field, ProblemUnknownCode, static_cast<std::uint32_t>(read));
        putInt(value, loaded(read));
    }

    // A negative length loads as 0, the shortest delay. Far below 0 the
    // delay's index arithmetic would overflow. A length above the capacity
    // is left to the delay, which keeps its current length then.
    void checkDelayLength(char* value, int offset, int field) {
        const std::int32_t read = getInt(value);
        if (read >= 0) return;
        report(offset, field, ProblemMadeSafe, static_cast<std::uint32_t>(read));
        putInt(value, 0);
    }

    // The note-player values load brought into their ranges; each change is
    // reported with the value the file held.
    void checkNotePlayer(int start) {
        char* values = out_->image.block(BlockNotePlayer);
        std::uint32_t asRead[7];
        for (int k = 0; k < 7; ++k) asRead[k] = getU32(values + 4 * k);
        out_->image.setNotePlayer(safeNotePlayerSettings(out_->image.notePlayer()));
        const int first = firstFieldOf(BlockNotePlayer);
        for (int k = 0; k < 7; ++k) {
            if (getU32(values + 4 * k) != asRead[k]) report(start + 4 * k, first + k, ProblemMadeSafe, asRead[k]);
        }
    }

    const char* data_;
    int size_;
    ProgramSampleFormat format_;
    ProgramParse* out_;
};

// What a path that is not a regular file names, as the reason it is not read.
const char* notRegularFileText(mode_t mode) {
    if (S_ISDIR(mode)) return "Is a directory";
    if (S_ISFIFO(mode)) return "Is a named pipe (FIFO), not a file";
    if (S_ISCHR(mode)) return "Is a character device, not a file";
    if (S_ISBLK(mode)) return "Is a block device, not a file";
    if (S_ISSOCK(mode)) return "Is a socket, not a file";
    return "Is not a regular file";
}

}  // namespace

ProgramImage::ProgramImage() {
    std::memset(bytes_, 0, sizeof bytes_);
    for (int b = 0; b < kProgramCountedBlocks; ++b) putInt(block(b) - 4, kProgramBlockSize[b]);
}

bool ProgramImage::setBlock(int b, const char* state, int size) {
    if (b < 0 || b >= kProgramBlocks || size != kProgramBlockSize[b]) return false;
    std::memcpy(block(b), state, static_cast<std::size_t>(size));
    return true;
}

NotePlayerSettings ProgramImage::notePlayer() const {
    const char* p = block(BlockNotePlayer);
    NotePlayerSettings s;
    s.arpMode = getInt(p + 0);
    s.arpStepMs = getInt(p + 4);
    s.arpRange = getInt(p + 8);
    s.voiceOctave[0] = getInt(p + 12);
    s.voiceOctave[1] = getInt(p + 16);
    s.voiceNote[0] = getInt(p + 20);
    s.voiceNote[1] = getInt(p + 24);
    return s;
}

void ProgramImage::setNotePlayer(const NotePlayerSettings& s) {
    char* p = block(BlockNotePlayer);
    putInt(p + 0, s.arpMode);
    putInt(p + 4, s.arpStepMs);
    putInt(p + 8, s.arpRange);
    putInt(p + 12, s.voiceOctave[0]);
    putInt(p + 16, s.voiceOctave[1]);
    putInt(p + 20, s.voiceNote[0]);
    putInt(p + 24, s.voiceNote[1]);
}

std::uint32_t ProgramImage::fieldBits(const ProgramField& field) const { return getU32(bytes_ + field.offset); }

const char* programProblemText(ProgramProblem p) {
    switch (p) {
    case ProblemEndsEarly: return "the file ends before this field";
    case ProblemCountTooSmall: return "byte count smaller than the block's state";
    case ProblemCountTooLarge: return "byte count beyond 4096";
    case ProblemNotFinite: return "not a finite number";
    case ProblemSampleTooLarge: return "magnitude beyond 2048";
    case ProblemMadeSafe: return "out of range: loads as the nearest end of its range";
    case ProblemUnknownCode: return "not one of its codes: loads as the safe one";
    }
    return "unknown problem";
}

ProgramParse parseProgram(const char* data, int size, ProgramSampleFormat format) {
    ProgramParse parse;
    Parser(data, size < 0 ? 0 : size, format, &parse).run();
    return parse;
}

int readRegularFile(const char* path, char* buffer, int capacity, const char** why) {
    const char* ignored = nullptr;
    const char*& reason = why ? *why : ignored;
    // What the path names is looked at before it is opened, so that a device
    // is never opened at all; the descriptor is looked at again after, since
    // the path may have changed in between. O_NONBLOCK makes the open of a
    // FIFO return at once instead of waiting for a writer.
    struct stat info;
    if (::stat(path, &info) != 0) {
        reason = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = notRegularFileText(info.st_mode);
        return -1;
    }
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    int total = 0;
    int error = 0;
    if (::fstat(fd, &info) != 0) {
        error = errno;
    } else if (!S_ISREG(info.st_mode)) {
        reason = notRegularFileText(info.st_mode);
        total = -1;
    } else {
        // A regular file never makes a read wait; the flag goes all the same,
        // so that no system may answer a read with "try again".
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) static_cast<void>(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
        while (total < capacity) {
            const ssize_t n = ::read(fd, buffer + total, static_cast<std::size_t>(capacity - total));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            total += static_cast<int>(n);
        }
    }
    ::close(fd);
    if (error != 0) {
        reason = std::strerror(error);
        return -1;
    }
    return total;
}

int writeProgramFile(const char* path, const char* data, int size, int* reason) {
    // A slot is replaced as every file we write is (platform/FileReplacement.h):
    // the old file stays whole until the new one is, a link to a sound
    // library writes the library's file, a write-protected slot is refused.
    const int e = path == nullptr || data == nullptr || size < 0
                      ? EINVAL
                      : platform::replaceFile(path, data, static_cast<std::size_t>(size));
    if (reason != nullptr) *reason = e;
    if (e == 0) return 0;
    errno = e;  // for callers that print the reason without asking for it
    return 1;
}
