// The knob positions synth-program shows, held to the panel's own: every
// knob of a program, at every position, saved and loaded again, in this
// build's number type.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apps/librarian/FieldMeaning.h"
#include "apps/librarian/KnobPosition.h"
#include "apps/librarian/SampleWord.h"
#include "fixed/Sample.h"
#include "panel/SynthGUI.h"

using fixed::kFixedPoint;
using fixed::Q20;
using fixed::Sample;
using fixed::sampleBits;
using gui::GUIWidget;
using librarian::fieldAtOffset;
using librarian::fieldKnobPosition;
using librarian::FieldMeaning;
using librarian::kFieldMeanings;
using librarian::KnobShows;
using librarian::kNoKnob;
using librarian::ValueSample;
using librarian::wordOfFloat;
using librarian::wordOfInt;
using panel::SynthGUI;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::SampleFormat;

namespace {

namespace fs = std::filesystem;

constexpr SampleFormat kFormat = kFixedPoint ? SampleFormat::Q20 : SampleFormat::Float;

class PanelWithSlots : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "librarian-knobs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        panel_ = std::make_unique<SynthGUI>(320, 240, nullptr, dir_.c_str());
    }
    void TearDown() override {
        panel_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::vector<char> slot0() const {
        std::ifstream in(dir_ / "PRG00.QRB", std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeSlot0(const std::vector<char>& bytes) const {
        std::ofstream out(dir_ / "PRG00.QRB", std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::uint32_t word(const std::vector<char>& b, int offset) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[static_cast<std::size_t>(offset + i)])) << (8 * i);
        return v;
    }
    static void setWord(std::vector<char>& b, int offset, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(offset + i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
    // Every knob the panel shows after loading slot 0 against what the
    // librarian says for the file.
    void expectKnobsAsTheLibrarianSays(const std::vector<char>& file) const {
        for (int i = 0; i < kProgramFieldCount; ++i) {
            int position = 0;
            const std::uint32_t w = word(file, kFieldMeanings[i].offset);
            if (fieldKnobPosition(i, w, kFormat, &position) != KnobShows::Position) continue;
            EXPECT_EQ(panel_->widgetById(kFieldMeanings[i].knob)->value(), position)
                << kProgramFields[i].name << " on knob " << kFieldMeanings[i].knob;
        }
    }

    fs::path dir_;
    std::unique_ptr<SynthGUI> panel_;
};

TEST_F(PanelWithSlots, EveryKnobAtEveryPositionReadsBackAsTheLibrarianSays) {
    std::vector<int> knobs;
    for (const FieldMeaning& m : kFieldMeanings)
        if (m.knob != kNoKnob) knobs.push_back(m.knob);
    ASSERT_EQ(knobs.size(), 22u) << "every knob of the panel shows a field";
    for (int p = 0; p < 128; ++p) {
        SCOPED_TRACE(p);
        // Each knob at its own position, so that two knobs taken for each
        // other would disagree.
        for (std::size_t k = 0; k < knobs.size(); ++k) {
            GUIWidget* knob = panel_->widgetById(knobs[k]);
            const int position = (p + 23 * static_cast<int>(k)) % 128;
            knob->setValue(knob->isBipolar() ? position - 64 : position);
            panel_->applyControl(knob);
        }
        ASSERT_EQ(panel_->saveCurrentProgram(), 0);
        panel_->selectProgram(0);
        expectKnobsAsTheLibrarianSays(slot0());
    }
}

// The value the other program's knob gives at position n (-64 .. 63 when
// bipolar), converted to this program's number type as convert does.
std::uint32_t otherProgramsKnobValue(int n, const FieldMeaning& m) {
    if (kFixedPoint) {
        float v = m.bipolar ? static_cast<float>(n) * 0.015625f : static_cast<float>(n + n) / 127.0f - 1.0f;
        if (m.unitRange) v = (v + 1.0f) * 0.5f;
        return wordOfInt(Q20(v).raw());
    }
    std::int32_t raw = m.bipolar ? n * 16384 : static_cast<std::int32_t>(std::int64_t{n} * 2 * Q20::kOneRaw / 127 - Q20::kOneRaw);
    if (m.unitRange) raw = (raw + Q20::kOneRaw) / 2;
    return wordOfFloat(static_cast<float>(Q20::fromRaw(raw)));
}

TEST_F(PanelWithSlots, ConvertedKnobValuesReadBackAsTheLibrarianSays) {
    // Values just off this program's own knob steps: there the two ways of
    // placing a knob part (the fixed one loses the differences' low bits).
    ASSERT_EQ(panel_->saveCurrentProgram(), 0);
    std::vector<char> file = slot0();
    for (int p = 0; p < 128; ++p) {
        SCOPED_TRACE(p);
        for (int i = 0; i < kProgramFieldCount; ++i) {
            const FieldMeaning& m = kFieldMeanings[i];
            if (m.knob == kNoKnob || m.value != ValueSample) continue;
            const int position = (p + 23 * i) % 128;
            setWord(file, m.offset, otherProgramsKnobValue(m.bipolar ? position - 64 : position, m));
        }
        writeSlot0(file);
        panel_->selectProgram(0);
        expectKnobsAsTheLibrarianSays(file);
    }
}

TEST_F(PanelWithSlots, ValuesOutsideTheKnobRangesReadBackAsTheLibrarianSays) {
    ASSERT_EQ(panel_->saveCurrentProgram(), 0);
    const std::vector<char> saved = slot0();
    const struct {
        int offset;
        float value;
    } cases[] = {
        {4, 3.0f},     // volume beyond its knob: a position beyond 127
        {8, -2.5f},    // cutoff below
        {96, 1.5f},    // envelope 1 sustain, clamped when loaded
        {116, -7.0f},  // envelope 2 sustain
        {20, -0.5f},   // oscillator mix below its knob's 0
        {152, 2.0f},   // LFO 1 rate, kept unclamped
    };
    std::vector<char> file = saved;
    for (const auto& c : cases) setWord(file, c.offset, sampleBits(Sample(c.value)));
    writeSlot0(file);
    panel_->selectProgram(0);
    expectKnobsAsTheLibrarianSays(file);
    EXPECT_GT(panel_->widgetById(37)->value(), 127);
}

TEST_F(PanelWithSlots, DelayLengthsBeyondTheLineOrBelowZeroShowAsTheLibrarianSays) {
    panel_->widgetById(40)->setValue(90);
    panel_->applyControl(panel_->widgetById(40));
    ASSERT_EQ(panel_->saveCurrentProgram(), 0);
    panel_->selectProgram(0);
    const int before = panel_->widgetById(40)->value();
    std::vector<char> file = slot0();

    int position = 0;
    setWord(file, 168, 50000);  // beyond the line: the delay keeps its length
    writeSlot0(file);
    panel_->selectProgram(0);
    EXPECT_EQ(fieldKnobPosition(fieldAtOffset(168), 50000, kFormat, &position), KnobShows::KeepsOld);
    EXPECT_EQ(panel_->widgetById(40)->value(), before);

    setWord(file, 168, static_cast<std::uint32_t>(-5));  // loads as 0
    writeSlot0(file);
    panel_->selectProgram(0);
    expectKnobsAsTheLibrarianSays(file);
    EXPECT_EQ(panel_->widgetById(40)->value(), 0);
}

}  // namespace
