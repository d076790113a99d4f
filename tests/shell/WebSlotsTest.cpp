// The browser program's slots and test recording, on real files in a
// directory of the test's own: the factory bank goes only into a directory
// without any slot, a save is seen even when it writes the same bytes, and a
// file from outside replaces a slot only when it is a program file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "panel/SynthGUI.h"
#include "programs/ProgramStorage.h"
#include "programs/SynthProgram.h"
#include "shell/AudioRecording.h"
#include "shell/WebSlots.h"
#include "tests/support/TempDirectory.h"

using panel::SynthGUI;
using programs::kProgramFileSize;
using programs::NotePlayerSettings;
using programs::ProgramImage;
using programs::programImageOf;
using programs::writeProgramFile;
using shell::AudioRecording;
using shell::WebSlots;

namespace {

using testsupport::readFile;
using testsupport::TempDirectory;

// Returning a std::string copies the name out of the local buffer before it goes away. The number
// is passed on unchecked, so a test can also ask for the name of a slot beyond the last one.
std::string slotName(int n) {
    char name[SynthGUI::kFileNameSize];
    SynthGUI::programFileName(name, n);
    return name;
}

// A program file of this build's number type: the synth's defaults.
std::vector<char> programBytes() {
    // This synth is never played; it exists so that its untouched state can be taken as a program
    // image.
    engine::Synth synth(SynthGUI::kControlPeriod, SynthGUI::kDelayCapacity);
    const ProgramImage image = programImageOf(synth, NotePlayerSettings{});
    return std::vector<char>(image.bytes(), image.bytes() + kProgramFileSize);
}

// The slot directory starts empty and the factory directory holds one file for each slot. Each
// text carries its slot number, so a file copied to the wrong slot shows up in a comparison. The
// texts are not program files, so the tests also expect the bank to be copied without a check of
// its contents.
struct SlotDirectories {
    TempDirectory slots{"web-slots-"};
    TempDirectory factory{"web-factory-"};
    SlotDirectories() {
        for (int n = 0; n < SynthGUI::kProgramCount; ++n)
            factory.writeText(slotName(n), "factory program " + std::to_string(n));
    }
};

TEST(WebSlots, FactoryBankFillsADirectoryWithoutSlots) {
    SlotDirectories dirs;
    WebSlots slots(dirs.slots.path());
    EXPECT_EQ(slots.installFactoryBank(dirs.factory.path()), SynthGUI::kProgramCount);
    // readFile gives no bytes for a missing file, but the factory texts are never empty, so a slot
    // that was not filled fails here.
    for (int n = 0; n < SynthGUI::kProgramCount; ++n)
        EXPECT_EQ(readFile(dirs.slots.file(slotName(n))), readFile(dirs.factory.file(slotName(n)))) << n;
}

// One occupied name is enough to hold back the whole bank, whatever kind of thing has that name.
TEST(WebSlots, AnythingByASlotsNameKeepsTheFactoryBankOut) {
    struct Case {
        const char* what;
        void (*make)(const TempDirectory& dir, const std::string& name);
    };
    // The dangling link is the subtle case: a check that follows links finds nothing there and
    // would take the slot for free.
    const Case cases[] = {
        {"a stored slot", [](const TempDirectory& d, const std::string& n) { d.writeText(n, "mine"); }},
        {"a directory", [](const TempDirectory& d, const std::string& n) { mkdir(d.file(n).c_str(), 0755); }},
        {"a link to nothing",
         [](const TempDirectory& d, const std::string& n) { ASSERT_EQ(symlink("nowhere", d.file(n).c_str()), 0); }},
    };
    for (const Case& c : cases) {
        SlotDirectories dirs;
        // Slot 7 lies in the middle on purpose. Slots 0 to 6 must stay empty too, so the names
        // have to be looked at before the first file is copied.
        c.make(dirs.slots, slotName(7));
        WebSlots slots(dirs.slots.path());
        EXPECT_EQ(slots.installFactoryBank(dirs.factory.path()), 0) << c.what;
        for (int n = 0; n < SynthGUI::kProgramCount; ++n) {
            if (n == 7) continue;
            EXPECT_FALSE(dirs.slots.exists(slotName(n))) << c.what << ": slot " << n;
        }
    }
}

TEST(WebSlots, ASaveIsSeenOnceEvenWithTheSameBytes) {
    TempDirectory dir("web-slots-");
    const std::vector<char> bytes = programBytes();
    dir.write(slotName(3), bytes);
    WebSlots slots(dir.path());
    // Takes the state that the first changedSince call for a slot is compared with, so it has to
    // come after slot 3 is written and before the saves below.
    slots.noteFiles();
    EXPECT_FALSE(slots.changedSince(3)) << "nothing written yet";

    // As the panel saves: a new file renamed over the old one.
    ASSERT_EQ(writeProgramFile(dir.file(slotName(3)).c_str(), bytes.data(), static_cast<int>(bytes.size())), 0);
    // Old and new contents are equal here, so comparing bytes could not detect this save.
    EXPECT_TRUE(slots.changedSince(3));
    EXPECT_FALSE(slots.changedSince(3)) << "the same save is not reported twice";

    // Slot 4 was empty when noteFiles ran, so the absence of a file must count as a noted state as
    // well.
    ASSERT_EQ(writeProgramFile(dir.file(slotName(4)).c_str(), bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_TRUE(slots.changedSince(4)) << "a slot that had no file";
    ASSERT_EQ(unlink(dir.file(slotName(4)).c_str()), 0);
    // This relies on the call before the unlink, which made the existing file the noted state.
    // Without it, no file would be compared with no file and nothing would have changed.
    EXPECT_TRUE(slots.changedSince(4)) << "a file removed";
    EXPECT_FALSE(slots.changedSince(SynthGUI::kProgramCount)) << "no such slot";
}

// Takes the bytes by value, so the caller's program keeps its own length. The size must not be
// below the current one, since resize would then cut the program.
std::vector<char> padded(std::vector<char> bytes, int size) {
    bytes.resize(static_cast<std::size_t>(size), 0);
    return bytes;
}

TEST(WebSlots, OnlyAProgramFileReplacesASlot) {
    const std::vector<char> good = programBytes();
    struct Case {
        const char* what;
        std::vector<char> bytes;
        bool stored;
    };
    const Case cases[] = {
        {"a program file", good, true},
        {"an empty file", {}, false},
        {"a program cut short", std::vector<char>(good.begin(), good.begin() + good.size() / 2), false},
        {"text", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'o', 'g', 'r', 'a', 'm'}, false},
        // What follows a program is ignored, up to the longest a program file
        // can be; the page refuses anything longer before reading it, and so
        // does the store.
        {"a program padded to the largest size", padded(good, WebSlots::kLargestFile), true},
        {"a program padded beyond the largest size", padded(good, WebSlots::kLargestFile + 1), false},
    };
    for (const Case& c : cases) {
        TempDirectory dir("web-slots-");
        // The old content is deliberately not a program, so it differs from the bytes of every
        // case and any overwrite is visible.
        dir.writeText(slotName(5), "the slot as it was");
        WebSlots slots(dir.path());
        std::string message;
        const bool stored = slots.store(5, reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                        static_cast<int>(c.bytes.size()), &message);
        EXPECT_EQ(stored, c.stored) << c.what << ": " << message;
        const std::vector<char> now = readFile(dir.file(slotName(5)));
        if (c.stored) {
            // The file must hold all the bytes handed in, so the padding is kept and not trimmed
            // to kProgramFileSize.
            EXPECT_EQ(now, c.bytes) << c.what;
        } else {
            EXPECT_EQ(std::string(now.begin(), now.end()), "the slot as it was") << c.what;
            EXPECT_NE(message.find("slot 5 is unchanged"), std::string::npos) << c.what << ": " << message;
        }
    }
    TempDirectory dir("web-slots-");
    std::string message;
    // The bytes are a valid program, which leaves the slot number as the reason for the refusal.
    EXPECT_FALSE(WebSlots(dir.path()).store(16, reinterpret_cast<const std::uint8_t*>(good.data()),
                                            static_cast<int>(good.size()), &message));
    EXPECT_FALSE(dir.exists(slotName(16)));
}

TEST(AudioRecording, KeepsTheCallbacksSamplesUpToItsCapacity) {
    static AudioRecording recording;  // large: not on the stack
    std::vector<std::int16_t> block(512);
    // The samples run from -256 to 255, so the first and last of a block can be told apart.
    for (int i = 0; i < 512; ++i) block[i] = static_cast<std::int16_t>(i - 256);
    // append counts bytes while size() counts samples: 512 samples of two bytes are the 1024
    // passed here, and the 1024 expected below are two such blocks.
    const auto append = [&] { recording.append(reinterpret_cast<const std::uint8_t*>(block.data()), 1024); };

    append();
    EXPECT_EQ(recording.size(), 0) << "nothing before start";
    recording.start();
    append();
    append();
    ASSERT_EQ(recording.size(), 1024);
    EXPECT_EQ(recording.samples()[0], -256);
    // Index 1023 is the last sample of the second block, 511 - 256 = 255, which shows that it
    // follows the first without a gap or overlap.
    EXPECT_EQ(recording.samples()[512 + 511], 255);

    while (recording.size() < AudioRecording::kCapacity) append();
    EXPECT_EQ(recording.size(), AudioRecording::kCapacity) << "a block beyond the end is cut, not written past it";
    // With the recording already full, a further block must leave the size alone.
    append();
    EXPECT_EQ(recording.size(), AudioRecording::kCapacity);

    recording.start();
    EXPECT_EQ(recording.size(), 0) << "start clears";
}

}  // namespace
