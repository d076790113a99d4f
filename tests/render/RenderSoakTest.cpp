// An hour of audio rendered through the panel while a seeded random player
// turns knobs, drags them, presses buttons (program slots included, in a
// private directory) and plays notes: nothing but finite values may reach
// the 16-bit conversion, and render must never allocate.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "panel/SynthGUI.h"
#include "engine/Pcm16.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempDirectory.h"

using fixed::Q20;
using fixed::Sample;
using gui::GUIWidget;
using panel::SynthGUI;
using programs::NotePlayerSettings;

#ifndef SYNTH_SOAK_SECONDS
#error "SYNTH_SOAK_SECONDS must give the length of the soak in seconds"
#endif

namespace {

class SoakDir : public testsupport::TempDirectory {
public:
    SoakDir() : TempDirectory("render-soak-") {}
};

long soakSeconds() {
    if (const char* s = std::getenv("SYNTH_SOAK_SECONDS")) return std::strtol(s, nullptr, 10);
    return SYNTH_SOAK_SECONDS;
}

[[maybe_unused]] bool finite(float x) { return std::isfinite(x); }
[[maybe_unused]] bool finite(Q20) { return true; }  // every Q20 value is a number

constexpr int kKnobs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 19, 29, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42};
constexpr int kSoundButtons[] = {10, 14, 20, 24, 30};
constexpr int kProgramButtons[] = {44, 45, 46};

TEST(RenderSoak, AnHourOfRandomPlayingStaysFiniteAndNeverAllocatesInRender) {
    const long seconds = soakSeconds();
    ASSERT_GT(seconds, 0);
    const std::int64_t total = static_cast<std::int64_t>(seconds) * 44100;
    SoakDir dir;
    NotePlayerSettings player;
    SynthGUI panel(320, 240, &player, dir.path().c_str());
    engine::Synth& synth = *panel.synth();

    std::mt19937 random(20261222u);
    const auto uniform = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto centre = [&panel](int id, int dy) {
        const GUIWidget* w = panel.widgetById(id);
        panel.pointerMove(w->x() + 8, w->y() + dy);
    };

    Sample buffer[512];
    std::int64_t rendered = 0;
    std::int64_t sounding = 0;  // samples the conversion did not give as 0
    std::int64_t firstBad = -1;
    long events = 0;
    while (rendered < total) {
        // Up to about 0.2 s of audio until the next gesture.
        std::int64_t until = rendered + uniform(1, 9000);
        if (until > total) until = total;
        const int block = uniform(0, 3) == 0 ? uniform(1, 512) : 512;
        while (rendered < until) {
            const int n = static_cast<int>(until - rendered < block ? until - rendered : block);
            testsupport::allocationCounting = true;
            synth.render(buffer, n);
            testsupport::allocationCounting = false;
            for (int i = 0; i < n; ++i) {
                if (!finite(buffer[i]) && firstBad < 0) firstBad = rendered + i;
                if (engine::pcm16FromSample(buffer[i]) != 0) ++sounding;
            }
            rendered += n;
        }

        ++events;
        const int choice = uniform(0, 999);
        if (choice < 350) {  // a knob set with the pointer and a nudge, sometimes far past its end
            const int id = kKnobs[uniform(0, 21)];
            centre(id, 8);
            panel.nudgeAtPointer(uniform(-200, 200));
        } else if (choice < 500) {  // a drag
            const int id = kKnobs[uniform(0, 21)];
            centre(id, 8);
            panel.pointerDown();
            for (int step = uniform(1, 5); step > 0; --step) {
                const GUIWidget* w = panel.widgetById(id);
                panel.pointerMove(w->x() + 8 + uniform(-60, 60), w->y() + 8 + uniform(-60, 60));
            }
            panel.pointerUp();
        } else if (choice < 650) {
            centre(kSoundButtons[uniform(0, 4)], 4);
            panel.pointerDown();
            panel.pointerUp();
        } else if (choice < 656) {  // previous, next, save: files in the private directory
            centre(kProgramButtons[uniform(0, 2)], 4);
            panel.pointerDown();
            panel.pointerUp();
        } else if (choice < 900) {  // both voices, as the note player plays them
            synth.noteOnOscillator(0, uniform(0, 95));
            synth.noteOnOscillator(1, uniform(0, 95));
        } else {
            synth.noteOff();
        }
    }

    EXPECT_EQ(firstBad, -1) << "a NaN or infinity reached the conversion at sample " << firstBad;
    EXPECT_EQ(testsupport::allocationsCounted, 0) << "render allocated";
    EXPECT_EQ(testsupport::freesCounted, 0) << "render freed";
    EXPECT_EQ(rendered, total);
    // The player made sound for a good part of the time.
    EXPECT_GT(sounding, total / 10) << events << " gestures";
}

}  // namespace
