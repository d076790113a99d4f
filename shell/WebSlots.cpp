/*
 * Keeps the synth's program slots as files in one directory, and refuses bytes that do not parse
 * before they can replace a slot. The methods share one naming path, so a slot number leads to the
 * same file throughout. Changes are found by comparing a file's identity with the remembered one:
 * noteFiles sets the starting point, and without it files already there count as changed. store
 * does not update that memory, so the next changedSince reports its write too.
 */
#include "shell/WebSlots.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/Synth.h"
#include "programs/ProgramParser.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"

using panel::SynthGUI;
using programs::kSynthSampleFormat;
using programs::parseProgram;
using programs::ProgramParse;
using programs::programProblemIsDamage;
using programs::programProblemText;
using programs::writeProgramFile;

namespace shell {

namespace {

std::string slotName(int n) {
    char name[SynthGUI::kFileNameSize];
    SynthGUI::programFileName(name, n);
    return name;
}

std::string joined(const std::string& directory, const std::string& name) {
    // An empty directory must give a bare relative name, as a slash in front would point at the
    // file system's root.
    if (directory.empty()) return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

}  // namespace

std::string WebSlots::path(int n) const { return joined(directory_, slotName(n)); }

int WebSlots::installFactoryBank(const std::string& factoryDirectory) const {
    struct stat st;
    // This pass ends before the first write, so one occupied slot stops the whole copy. lstat does
    // not follow links, so even a dangling link counts as occupied.
    for (int n = 0; n < SynthGUI::kProgramCount; ++n)
        if (lstat(path(n).c_str(), &st) == 0) return 0;
    int copied = 0;
    for (int n = 0; n < SynthGUI::kProgramCount; ++n) {
        std::ifstream in(joined(factoryDirectory, slotName(n)), std::ios::binary);
        if (!in) continue;
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (writeProgramFile(path(n).c_str(), bytes.data(), static_cast<int>(bytes.size())) == 0) ++copied;
    }
    return copied;
}

WebSlots::Identity WebSlots::identify(int n) const {
    Identity id;
    struct stat st;
    // A failed lstat gives the default identity, so a slot that is absent both times compares
    // equal and counts as unchanged.
    if (lstat(path(n).c_str(), &st) != 0) return id;
    // A save writes a new file and renames it over the slot's, so the inode
    // changes even when the time and size come out the same.
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = static_cast<long long>(st.st_mtime);
    return id;
}

void WebSlots::noteFiles() {
    for (int n = 0; n < SynthGUI::kProgramCount; ++n) noted_[n] = identify(n);
}

bool WebSlots::changedSince(int n) {
    if (n < 0 || n >= SynthGUI::kProgramCount) return false;
    const Identity now = identify(n);
    if (now == noted_[n]) return false;
    // Remembered at once, so a change is reported once; several writes between two calls count as
    // one.
    noted_[n] = now;
    return true;
}

std::string WebSlots::damage(const std::uint8_t* data, int size) {
    if (size > kLargestFile)
        return std::to_string(size) + " bytes, and a program file has at most " + std::to_string(kLargestFile);
    const ProgramParse parse = parseProgram(reinterpret_cast<const char*>(data), size, kSynthSampleFormat);
    if (!parse.damaged) return {};
    for (int i = 0; i < parse.issueCount; ++i)
        if (programProblemIsDamage(parse.issues[i].problem)) return programProblemText(parse.issues[i].problem);
    // Must not be empty, because store takes an empty answer as permission to write.
    return "damaged";
}

bool WebSlots::store(int n, const std::uint8_t* data, int size, std::string* message) {
    if (n < 0 || n >= SynthGUI::kProgramCount) {
        *message = "There is no slot " + std::to_string(n) + ".";
        return false;
    }
    const std::string why = damage(data, size);
    if (!why.empty()) {
        *message = "This is not a program file of this synth (" + why + "); slot " + std::to_string(n) +
                   " is unchanged.";
        return false;
    }
    // Receives the errno value that strerror turns into words.
    int reason = 0;
    if (writeProgramFile(path(n).c_str(), reinterpret_cast<const char*>(data), size, &reason) != 0) {
        *message = "Slot " + std::to_string(n) + " could not be written (" + std::strerror(reason) + ").";
        return false;
    }
    return true;
}

}  // namespace shell
