// The programs' options: what each command line asks for, and the ones
// refused with the reason given.
#include "shell/CommandLine.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using shell::CommandLine;

// What a parse gave, kept together so that a test can look at either outcome. error is compared
// only where ok is false.
struct Parsed {
    bool ok = false;
    CommandLine options;
    std::string error;
};

// midi: a build with MIDI, whose options then exist.
Parsed parse(std::vector<std::string> args, bool midi = true) {
    // The program's name takes the place of argv[0]. It must go in before the pointers are
    // collected below, since inserting moves the strings they point into.
    args.insert(args.begin(), "synth-float");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    Parsed p{false, CommandLine(midi), ""};
    // argv has no closing null pointer here, unlike main's, so the parser has to go by the count.
    // The strings are gone once this function returns, so the options must keep their own copies
    // of what they need.
    p.ok = p.options.parse(static_cast<int>(argv.size()), argv.data(), &p.error);
    return p;
}

// The values for options not given lie outside what the options accept: channel 0 where 1 to 16
// can be given, scale 0 where 1 to 8 can. Neither can be mistaken for a choice made by the user.
TEST(CommandLine, NoArgumentsRunsOnEveryChannelConnectingNothing) {
    const Parsed p = parse({});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.action(), CommandLine::Action::Run);
    EXPECT_EQ(p.options.midiChannel(), 0);
    EXPECT_TRUE(p.options.midiSources().empty());
    EXPECT_EQ(p.options.scale(), 0) << "the window fits the desktop";
}

// The last --scale wins, and a leading plus is accepted. A number too big for 64 bits, such as
// 2^63, must be reported as too large, not wrap round or count as malformed. '-2' after --scale is
// its value, not another option, so the complaint is about its size.
TEST(CommandLine, ScaleTakesAWholeFactorFromOneToEightWithOrWithoutMidi) {
    struct Case {
        std::vector<std::string> args;
        int scale;          // 0: refused
        std::string error;  // when refused
    };
    const Case cases[] = {
        {{"--scale", "1"}, 1, ""},
        {{"--scale=8"}, 8, ""},
        {{"--scale", "2", "--scale", "3"}, 3, ""},
        {{"--scale", "+2"}, 2, ""},
        {{"--scale", "0"}, 0, "--scale: '0' is too small (at least 1)"},
        {{"--scale", "9"}, 0, "--scale: '9' is too large (at most 8)"},
        {{"--scale", "9223372036854775808"}, 0, "--scale: '9223372036854775808' is too large (at most 8)"},
        {{"--scale", "2.5"}, 0, "--scale: '2.5' is not a decimal integer (a whole factor from 1 to 8)"},
        {{"--scale", "-2"}, 0, "--scale: '-2' is too small (at least 1)"},
        {{"--scale="}, 0, "--scale: '' is not a decimal integer (a whole factor from 1 to 8)"},
        {{"--scale"}, 0, "--scale needs a value"},
    };
    // The window's scale has nothing to do with MIDI, so each case must give the same result and
    // the same message in both builds.
    for (const bool midi : {true, false}) {
        for (const Case& c : cases) {
            const Parsed p = parse(c.args, midi);
            SCOPED_TRACE(::testing::PrintToString(c.args) + (midi ? " with MIDI" : " without MIDI"));
            // Does not stop on a mismatch: the branch below follows what the parser did, so a
            // wrong acceptance also shows the scale it arrived at.
            EXPECT_EQ(p.ok, c.scale != 0) << p.error;
            if (p.ok) {
                EXPECT_EQ(p.options.scale(), c.scale);
            } else {
                EXPECT_EQ(p.error, c.error);
            }
        }
    }
}

// These options are known but absent, so they get a message of their own and not "unknown option".
// It comes before any look at the value: --midi-list, which takes none, gets the same words as the
// others.
TEST(CommandLine, WithoutMidiItsOptionsAreRefusedAsAbsent) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--midi-in", "x"}, {"--midi-channel=3"}, {"--midi-list"}, {"--bend-range", "5"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const Parsed p = parse(args, false);
        EXPECT_FALSE(p.ok);
        // The message names the option without its value: '--midi-channel=3' is cut at the equals
        // sign. Without one, find gives npos and substr keeps the whole argument.
        EXPECT_EQ(p.error, args[0].substr(0, args[0].find('=')) + " needs MIDI: this program is built without it");
    }
    const std::string usage = CommandLine::usage("synth-float", false);
    EXPECT_NE(usage.find("--scale N"), std::string::npos);
    // The bare prefix covers --midi-in, --midi-channel and --midi-list in one search; --bend-range
    // does not share it and needs its own.
    EXPECT_EQ(usage.find("--midi"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("--bend-range"), std::string::npos) << usage;
}

// Three rules for options given together: --help wins over --midi-list in either order, a repeated
// --midi-channel replaces the one before, and a repeated --midi-in adds a source, in the order
// given. An option that needs a value takes the next argument whatever it looks like, so
// '--midi-in --midi-list' names a source and the action stays Run.
TEST(CommandLine, AcceptedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        CommandLine::Action action;
        int channel;
        std::vector<std::string> sources;
    };
    const Case cases[] = {
        {{"--help"}, CommandLine::Action::Help, 0, {}},
        {{"-h"}, CommandLine::Action::Help, 0, {}},
        {{"--midi-list"}, CommandLine::Action::ListPorts, 0, {}},
        {{"--midi-list", "--help"}, CommandLine::Action::Help, 0, {}},
        {{"--help", "--midi-list"}, CommandLine::Action::Help, 0, {}},
        {{"--midi-channel", "1"}, CommandLine::Action::Run, 1, {}},
        {{"--midi-channel=16"}, CommandLine::Action::Run, 16, {}},
        {{"--midi-channel", "3", "--midi-channel", "9"}, CommandLine::Action::Run, 9, {}},
        {{"--midi-in", "Keystation"}, CommandLine::Action::Run, 0, {"Keystation"}},
        {{"--midi-in=a b", "--midi-in", "c"}, CommandLine::Action::Run, 0, {"a b", "c"}},
        {{"--midi-in", "--midi-list"}, CommandLine::Action::Run, 0, {"--midi-list"}},  // a value, not an option
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.action(), c.action);
        EXPECT_EQ(p.options.midiChannel(), c.channel);
        EXPECT_EQ(p.options.midiSources(), c.sources);
    }
}

// The ranges are tried just outside their ends: 0 and 17 for the channel, -1 and 25 for the bend
// range. Integers beyond 64 bits on either side are still too small or too large, while a second
// sign, trailing letters or an empty value are not integers at all. '--midi' is not taken as short
// for a longer option.
TEST(CommandLine, RefusedCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--midi"}, "unknown option --midi"},
        {{"-x"}, "unknown option -x"},
        {{"slot3"}, "unexpected argument 'slot3'"},
        {{"--midi-in"}, "--midi-in needs a value"},
        {{"--midi-in="}, "--midi-in needs a non-empty part of a port's name"},
        {{"--midi-channel"}, "--midi-channel needs a value"},
        {{"--midi-channel", "0"}, "--midi-channel: '0' is too small (at least 1)"},
        {{"--midi-channel", "17"}, "--midi-channel: '17' is too large (at most 16)"},
        {{"--midi-channel", "9223372036854775808"}, "--midi-channel: '9223372036854775808' is too large (at most 16)"},
        {{"--midi-channel", "-9223372036854775809"}, "--midi-channel: '-9223372036854775809' is too small (at least 1)"},
        {{"--midi-channel", "+-5"}, "--midi-channel: '+-5' is not a decimal integer (a channel from 1 to 16)"},
        {{"--midi-channel", "5x"}, "--midi-channel: '5x' is not a decimal integer (a channel from 1 to 16)"},
        {{"--midi-channel", ""}, "--midi-channel: '' is not a decimal integer (a channel from 1 to 16)"},
        {{"--bend-range"}, "--bend-range needs a value"},
        {{"--bend-range", "25"}, "--bend-range: '25' is too large (at most 24)"},
        {{"--bend-range", "99999999999999999999"}, "--bend-range: '99999999999999999999' is too large (at most 24)"},
        {{"--bend-range=-1"}, "--bend-range: '-1' is too small (at least 0)"},
        {{"--bend-range", "two"}, "--bend-range: 'two' is not a decimal integer (semitones from 0 to 24)"},
        {{"--help=yes"}, "--help takes no value"},
        {{"--midi-list=all"}, "--midi-list takes no value"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_FALSE(p.ok);
        // The whole text is compared, so a change to the wording in the parser has to be made in
        // these rows too.
        EXPECT_EQ(p.error, c.error);
    }
}

// The program's name appears twice over: after "usage:" and as the first half of its MIDI port's
// name. The MIDI argument is left out, and the text must then describe the MIDI options as well.
TEST(CommandLine, UsageNamesTheProgramItsPortAndEveryOption) {
    const std::string usage = CommandLine::usage("synth-fixed");
    for (const char* part : {"usage: synth-fixed", "synth-fixed:midi-in", "--midi-in NAME", "--midi-channel N",
                             "--midi-list", "--help", "JACK", "ALSA", "--scale N", "F11", "Alt+Return"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    EXPECT_EQ(usage.back(), '\n');
}

}  // namespace

namespace {

// 0 is a range that can be asked for, so it cannot stand for "not given" as it does for the scale
// and the channel. The default is therefore a real value, 2, and an explicit 0 must come through
// as 0.
TEST(CommandLine, BendRangeIsTwoSemitonesUnlessGiven) {
    EXPECT_EQ(parse({}).options.bendRange(), 2);
    // Both ends of the range, 0 and 24, are accepted, and the value may follow an equals sign or
    // be the next argument.
    for (const auto& [args, range] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--bend-range", "0"}, 0}, {{"--bend-range=12"}, 12}, {{"--bend-range", "24"}, 24}}) {
        const Parsed p = parse(args);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.options.bendRange(), range);
    }
}

}  // namespace
