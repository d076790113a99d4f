// The real note player over the real panel and its instrument, on the fake machine of
// tests/player/FakePlatform.h: the clock moves 1 ms per pass (the pass's own
// sleep), buttons are held and let go by the test, and the audio is
// rendered between passes where the sound matters. The panel's program
// directory is new and empty, so it starts at the synth defaults.
#pragma once

#include <gtest/gtest.h>

#include "engine/Synth.h"
#include "panel/SynthGUI.h"
#include "player/NotePlayer.h"
#include "programs/NotePlayerSettings.h"
#include "tests/player/FakePlatform.h"
#include "tests/support/TempDirectory.h"

namespace testsupport {

using fixed::Sample;
using panel::SynthGUI;
using player::ConsoleButton;
using player::NotePlayer;
using programs::NotePlayerSettings;

class PlayerFixture : public ::testing::Test {
protected:
    static constexpr int kSamplesPerPass = 44;  // about the audio of one 1 ms pass

    explicit PlayerFixture(const char* directoryPrefix) : dir(directoryPrefix) {
        player.setStartValues();
        player.startTimers(platform.clock);
    }

    void passes(int n) {
        for (int i = 0; i < n; ++i) ASSERT_EQ(player.pass(), 0) << "pass " << i << " asked to quit";
    }
    // Passes with the audio running between them, as the program runs.
    void playPasses(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(player.pass(), 0);
            panel.instrument().render(audio, kSamplesPerPass);
        }
    }
    // A press and release of the button, seen by one pass.
    void click(ConsoleButton b) {
        platform.letGo(b);
        passes(1);
    }
    engine::Synth& synth() { return *panel.synth(); }
    void setVoices(int octave0, int note0, int octave1, int note1) {
        settings.voiceOctave[0] = octave0;
        settings.voiceNote[0] = note0;
        settings.voiceOctave[1] = octave1;
        settings.voiceNote[1] = note1;
    }

    testsupport::TempDirectory dir;
    NotePlayerSettings settings;
    SynthGUI panel{320, 240, &settings, dir.path().c_str()};
    FakePlatform platform;
    NotePlayer player{&panel, panel.instrument(), settings, platform};
    Sample audio[kSamplesPerPass];
};

}  // namespace testsupport
