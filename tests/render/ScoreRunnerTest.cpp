// The runner in-process: its audio must be the synth's samples, rendered in
// calls of the block size and each converted as the audio callback converts
// it, however the runner gathers the converted samples before handing them
// to the output file.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "apps/render/AudioFileWriter.h"
#include "apps/render/ScoreRunner.h"
#include "engine/Pcm16.h"
#include "panel/SynthGUI.h"
#include "tests/support/TempDirectory.h"

using fixed::Sample;
using panel::SynthGUI;
using programs::NotePlayerSettings;
using render::AudioFileWriter;
using render::kMaxBlockSize;
using render::Score;
using render::ScoreCommand;
using render::ScoreOp;
using render::ScoreRunner;

namespace {

class RunnerDir : public testsupport::TempDirectory {
public:
    RunnerDir() : TempDirectory("score-runner-test-") {}
};

// One Block command followed by one Render command. samples may be 0, as in {512, 0}: the runner
// still gets both commands, and the twin's loop makes no render call.
struct Piece {
    int block;
    std::int64_t samples;
};

// Two synths are set up alike and given the same note. The runner plays one from a score, the test
// renders the other by hand in the same block sizes, and the two byte streams must match from end
// to end.
TEST(ScoreRunner, AudioIsTheSynthsSamplesConvertedOneByOne) {
    // Render commands long and short, in block sizes that do and do not
    // divide the runner's own batches, one after another.
    const std::vector<std::vector<Piece>> cases = {
        {{512, 40000}},
        {{100, 33000}, {7, 16390}},
        {{1, 20}, {512, 0}, {511, 1}, {64, 17000}},
    };
    for (const std::vector<Piece>& pieces : cases) {
        RunnerDir dir;
        Score score;
        // Appends a command numbered from 1, since the size is read before the push. Only Render
        // adds to totalSamples, which output.open() is given before the run, so it must equal the
        // sum of the pieces.
        const auto add = [&score](ScoreOp op, int a, std::int64_t count) {
            ScoreCommand c{};
            c.op = op;
            c.line = score.commands.size() + 1;
            c.a = a;
            c.count = count;
            score.commands.push_back(c);
            score.totalSamples += op == ScoreOp::Render ? count : 0;
        };
        add(ScoreOp::NoteOn, 40, 0);
        for (const Piece& p : pieces) {
            add(ScoreOp::Block, p.block, 0);
            add(ScoreOp::Render, 0, p.samples);
        }
        SCOPED_TRACE(testing::Message() << score.totalSamples << " samples in " << pieces.size() << " commands");

        NotePlayerSettings player;
        SynthGUI panel(320, 240, &player, dir.path().c_str());
        AudioFileWriter output;
        std::string error;
        ASSERT_TRUE(output.open(dir.file("out.raw"), true, score.totalSamples, &error)) << error;
        ScoreRunner runner(panel.instrument(), &panel, output, "score");
        ASSERT_EQ(runner.run(score), ScoreRunner::Done);
        ASSERT_TRUE(output.commit(&error)) << error;

        // The twin has settings of its own, so nothing the runner's panel does to its player can
        // reach it.
        NotePlayerSettings twinPlayer;
        SynthGUI twin(320, 240, &twinPlayer, dir.path().c_str());
        twin.synth()->noteOn(40);
        std::vector<char> expected;
        Sample buffer[kMaxBlockSize];
        for (const Piece& p : pieces)
            for (std::int64_t left = p.samples; left > 0;) {
                // The last call of a piece takes what is left: 40000 samples in blocks of 512 are
                // 78 full calls and one of 64.
                const int n = left < p.block ? static_cast<int>(left) : p.block;
                twin.synth()->render(buffer, n);
                for (int i = 0; i < n; ++i) {
                    // Unsigned before the split, so that the shift brings in no sign bits. The low
                    // byte goes first: -2 is 0xFFFE and becomes FE, FF.
                    const auto v = static_cast<std::uint16_t>(engine::pcm16FromSample(buffer[i]));
                    expected.push_back(static_cast<char>(v & 0xFF));
                    expected.push_back(static_cast<char>(v >> 8));
                }
                left -= n;
            }
        int sounding = 0;
        for (char c : expected) sounding += c != 0;
        // Two silent synths would also agree, so more than half of the expected bytes must be
        // non-zero.
        ASSERT_GT(sounding, static_cast<int>(expected.size() / 2)) << "the note should be sounding";
        const std::vector<char> written = dir.read("out.raw");
        // Stops here on a difference in length, because the search below indexes expected by the
        // size of written.
        ASSERT_EQ(written.size(), expected.size());
        std::size_t first = 0;
        while (first < written.size() && written[first] == expected[first]) ++first;
        EXPECT_EQ(first, written.size()) << "the first differing sample is " << first / 2;
    }
}

}  // namespace
