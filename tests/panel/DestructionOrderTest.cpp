// The panel must free its synth before its widgets: the shell's audio
// thread is stopped by then, but the widgets' panel is half gone. This test
// binary replaces the global operator delete to see the order of frees.
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "panel/SynthGUI.h"

using panel::SynthGUI;
using testsupport::TempDir;

namespace {

constexpr int kMaxRecorded = 4096;
bool recording = false;
int recordedCount = 0;
void* recorded[kMaxRecorded];  // freed pointers in order; fixed storage, nothing allocated here

void record(void* p) {
    if (recording && p != nullptr && recordedCount < kMaxRecorded) recorded[recordedCount++] = p;
}

int freedAt(const void* p) {
    for (int i = 0; i < recordedCount; ++i)
        if (recorded[i] == p) return i;
    return -1;
}

TEST(SynthPanelLifetime, DeletesTheSynthBeforeAnyWidget) {
    TempDir dir;
    auto* panel = new SynthGUI(320, 240, nullptr, dir.path().c_str());
    const void* synth = panel->synth();
    std::vector<const void*> widgets;
    for (int i = 0; i < panel->widgetCount(); ++i) widgets.push_back(panel->widget(i));

    recordedCount = 0;
    recording = true;
    delete panel;
    recording = false;

    const int synthFreed = freedAt(synth);
    ASSERT_GE(synthFreed, 0) << "the synth was not deleted";
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const int widgetFreed = freedAt(widgets[i]);
        ASSERT_GE(widgetFreed, 0) << "widget " << i << " was not deleted";
        EXPECT_GT(widgetFreed, synthFreed) << "widget " << i;
        if (i > 0) { EXPECT_GT(widgetFreed, freedAt(widgets[i - 1])) << "widgets are deleted in creation order"; }
    }
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept {
    record(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
