// The program slots of the browser's synth-float, in the working directory
// as on the desktop (there the page keeps them in the browser's storage):
// the factory bank on a first visit, the saves the page must store, and a
// file brought in from outside checked before it takes a slot's place.
#pragma once

#include <cstdint>
#include <string>

#include "panel/SynthGUI.h"
#include "programs/ProgramLayout.h"

namespace shell {

using panel::SynthGUI;

class WebSlots {
public:
    // directory: where the slot files are ("" the working directory).
    explicit WebSlots(std::string directory) : directory_(std::move(directory)) {}

    // Copies factoryDirectory's PRG00.QRB .. PRG15.QRB in when the slot
    // directory holds no slot file (anything by a slot's name counts), so
    // that a stored slot is never replaced. Returns the number copied.
    int installFactoryBank(const std::string& factoryDirectory) const;

    // Takes note of every slot file as it is now.
    void noteFiles();
    // Whether slot n's file was written (replaced, made or removed) since
    // it was last noted; takes note of it as it is now.
    bool changedSince(int n);

    // The largest file that can be a program file: anything longer is
    // refused before it is read.
    static constexpr int kLargestFile = programs::kMaxProgramFileBytes;

    // Why size bytes are not a program file of this synth's number type,
    // for the user; empty when they are one.
    static std::string damage(const std::uint8_t* data, int size);

    // Checks size bytes as a program file of this synth's number type and,
    // when they are one, writes them as slot n's file (safely: the old file
    // stays if the write fails). False with a message for the user when the
    // file is damaged or cannot be written; then nothing has changed.
    bool store(int n, const std::uint8_t* data, int size, std::string* message);

    std::string path(int n) const;

private:
    struct Identity {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity identify(int n) const;

    std::string directory_;
    Identity noted_[SynthGUI::kProgramCount];
};

}  // namespace shell
