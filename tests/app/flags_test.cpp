// The command line: each flag lands in its option, and every fault (an unknown
// word, a missing or bad value) names itself, shows the usage and ends with 2.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/Flags.h"

namespace {

// Builds the argument list a program would get for `words` and runs the reader on it. The pointers
// lead into `words`, a parameter, so they stay valid until this function returns.
app::FlagsRead read(std::vector<std::string> words, app::Options& o) {
    // The first entry is the program's own name, so the words under test start at index 1.
    std::vector<const char*> argv{"pictolink"};
    // The loop takes the words by reference on purpose: c_str() of a copy would dangle once that
    // turn of the loop ended.
    for (const std::string& w : words) argv.push_back(w.c_str());
    // No null pointer follows the last entry, unlike in main's argv, so the count is what ends the
    // list: two words give a count of 3.
    return app::readFlags(static_cast<int>(argv.size()), argv.data(), o);
}

} // namespace

// Each row pairs a command line with a predicate on the options it must leave behind. The row
// without words pins the defaults, so changing one of those means changing that row too.
TEST(Flags, EachFlagSetsItsOption) {
    struct Case {
        std::vector<std::string> words;
        // Every lambda has a type of its own; std::function gives them a common one so the rows
        // fit in one vector.
        std::function<bool(const app::Options&)> holds;
    };
    // Some rows sit on a limit: 18446744073709551615 is the largest 64-bit seed, and level 1000000
    // is accepted here while 1000001 is a fault below. A word is split at its first equals sign,
    // so `--scene=a=b` names the scene "a=b".
    const std::vector<Case> cases = {
        {{}, [](const app::Options& o) { return !o.headless && o.at == 2 && !o.quitAfter && o.renderer == "auto"; }},
        {{"--headless"}, [](const app::Options& o) { return o.headless; }},
        {{"--screenshot", "shot.png"}, [](const app::Options& o) { return o.screenshot == "shot.png"; }},
        {{"--at", "3.5"}, [](const app::Options& o) { return o.at == 3.5; }},
        {{"--at", "0"}, [](const app::Options& o) { return o.at == 0; }},
        {{"--quit-after", "10"}, [](const app::Options& o) { return o.quitAfter == 10.0; }},
        {{"--data-dir", "/tmp/d"}, [](const app::Options& o) { return o.dataDir == "/tmp/d"; }},
        {{"--assets", "/srv/game"}, [](const app::Options& o) { return o.assets == "/srv/game"; }},
        {{"--scene", "MainMenu"}, [](const app::Options& o) { return o.scene == "MainMenu"; }},
        {{"--seed", "18446744073709551615"}, [](const app::Options& o) { return o.seed == 18446744073709551615u; }},
        {{"--level", "1000000"}, [](const app::Options& o) { return o.level == 1000000; }},
        {{"--fullscreen"}, [](const app::Options& o) { return o.fullscreen; }},
        {{"--renderer", "software"}, [](const app::Options& o) { return o.renderer == "software"; }},
        {{"--renderer", "gpu"}, [](const app::Options& o) { return o.renderer == "gpu"; }},
        {{"--size", "540x960"},
         [](const app::Options& o) { return o.size && o.size->first == 540 && o.size->second == 960; }},
        {{"--device-memory", "0"}, [](const app::Options& o) { return o.deviceMemory == 0; }},
        {{"--log-focus"}, [](const app::Options& o) { return o.logFocus; }},
        {{"--notifications"}, [](const app::Options& o) { return o.listNotifications; }},
        {{"--deliver-notifications"}, [](const app::Options& o) { return o.deliverNotifications; }},
        // A value is the next word, whatever it looks like; the last of a repeated flag wins.
        {{"--screenshot", "--headless"},
         [](const app::Options& o) { return o.screenshot == "--headless" && !o.headless; }},
        {{"--at", "1", "--at", "4"}, [](const app::Options& o) { return o.at == 4; }},
        // Or it follows an equals sign, which may leave it empty or hold another.
        {{"--at=3", "--headless"}, [](const app::Options& o) { return o.at == 3 && o.headless; }},
        {{"--size=20x30"}, [](const app::Options& o) { return o.size && o.size->first == 20; }},
        {{"--scene=a=b"}, [](const app::Options& o) { return o.scene == "a=b"; }},
    };
    for (const Case& c : cases) {
        // The rows share the same assertion lines, so the trace is what tells which command line
        // failed.
        SCOPED_TRACE(testing::PrintToString(c.words));
        // Options start fresh for each row; otherwise a flag set by an earlier row could satisfy a
        // later one.
        app::Options o;
        const app::FlagsRead r = read(c.words, o);
        EXPECT_FALSE(r.exitCode);
        // Joined, the two texts are empty only if both are, so a good command line must print
        // nothing.
        EXPECT_EQ(r.out + r.error, "");
        EXPECT_TRUE(c.holds(o));
    }
}

// Help wins over whatever follows it: in `--help --at x` the bad value is not reported. The fault
// table below holds the opposite order, where the bad value comes first and is the one reported.
TEST(Flags, HelpShowsTheUsageAndEndsWithZero) {
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--headless", "--help"}, {"--help", "--at", "x"}}) {
        SCOPED_TRACE(testing::PrintToString(words));
        app::Options o;
        const app::FlagsRead r = read(words, o);
        EXPECT_EQ(r.exitCode, 0);
        // Usage that was asked for goes to `out`; after a fault the same text goes to `error`
        // instead.
        EXPECT_EQ(r.out, app::kUsage);
        EXPECT_EQ(r.error, "");
    }
    // Every flag the reader knows is in the text, with what --level does to the save.
    const std::string usage = app::kUsage;
    // This list is kept by hand, so a new flag has to be added here as well. The two spaces in
    // front require an indented entry, not a mention in running text, and the space behind keeps
    // `--level N` from matching a longer word such as `--level NUMBER`.
    for (const char* flag :
         {"--headless", "--screenshot FILE", "--at SECONDS", "--quit-after SECONDS", "--data-dir DIR", "--assets DIR",
          "--scene NAME", "--seed N", "--level N", "--fullscreen", "--renderer KIND", "--size WxH",
          "--device-memory MB", "--log-focus", "--notifications", "--deliver-notifications", "--help"})
        EXPECT_NE(usage.find(std::string("  ") + flag + " "), std::string::npos) << flag;
    // The wording itself is pinned, so rephrasing this sentence in the usage means changing it
    // here too.
    EXPECT_NE(usage.find("stores N + 1 as the save's level"), std::string::npos);
}

// Each row gives a command line and the reason it must be refused for. What a refused line leaves
// in the options is not checked.
TEST(Flags, AFaultShowsTheUsageAndEndsWithTwo) {
    struct Case {
        std::vector<std::string> words;
        // Just the middle of the message; the program's name before it and the usage after it are
        // added in the loop.
        std::string why;
    };
    const std::string seconds = "a number of seconds";
    // A flag that takes no value is unknown when given one, and is quoted whole, as `--headless=1`
    // shows. Names cannot be shortened, and an empty value counts as a missing one. Seed
    // 18446744073709551616 is one more than 64 bits can hold, and `0x10` as a size means a width
    // of 0.
    const std::vector<Case> cases = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unknown option 'stray'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--headless", "--bogus=1"}, "unknown option '--bogus=1'"},
        {{"--headless=1"}, "unknown option '--headless=1'"},
        {{"--"}, "unknown option '--'"},
        {{"-"}, "unknown option '-'"},
        {{"--help=1"}, "unknown option '--help=1'"},
        {{"--head"}, "unknown option '--head'"},
        {{"--at="}, "--at needs " + seconds},
        {{"--scene="}, "--scene needs a scene name"},
        {{"--screenshot"}, "--screenshot needs a file name"},
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--at"}, "--at needs " + seconds},
        {{"--at", "x"}, "--at needs " + seconds},
        {{"--at", "-1"}, "--at needs " + seconds},
        {{"--at", "inf"}, "--at needs " + seconds},
        {{"--at", "2s"}, "--at needs " + seconds},
        {{"--quit-after"}, "--quit-after needs " + seconds},
        {{"--quit-after", "soon"}, "--quit-after needs " + seconds},
        {{"--data-dir"}, "--data-dir needs a folder"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--assets", ""}, "--assets needs a folder"},
        {{"--scene"}, "--scene needs a scene name"},
        {{"--scene", ""}, "--scene needs a scene name"},
        {{"--seed", "-5"}, "--seed needs a whole number"},
        {{"--seed", "1.5"}, "--seed needs a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed needs a whole number"},
        {{"--level", "0"}, "--level needs a level number from 1"},
        {{"--level", "1000001"}, "--level needs a level number from 1"},
        {{"--level"}, "--level needs a level number from 1"},
        {{"--renderer", "vulkan"}, "--renderer needs auto, software or gpu"},
        {{"--renderer"}, "--renderer needs auto, software or gpu"},
        {{"--device-memory", "16777217"}, "--device-memory needs a number of megabytes"},
        {{"--device-memory", "-1"}, "--device-memory needs a number of megabytes"},
        {{"--size", "100"}, "--size needs WIDTHxHEIGHT, for example 540x960"},
        {{"--size", "0x10"}, "--size needs WIDTHxHEIGHT, for example 540x960"},
        {{"--size", "16385x10"}, "--size needs WIDTHxHEIGHT, for example 540x960"},
        {{"--size", "10x"}, "--size needs WIDTHxHEIGHT, for example 540x960"},
        // The first fault is the one named; --help after it does not hide it.
        {{"--at", "x", "--seed", "y"}, "--at needs " + seconds},
        {{"--at", "x", "--help"}, "--at needs " + seconds},
        {{"--seed", "1", "--level"}, "--level needs a level number from 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        app::Options o;
        const app::FlagsRead r = read(c.words, o);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        // The whole text is compared, so an extra line fails too. For `--at x` it is "pictolink:
        // --at needs a number of seconds", a line break, then the usage.
        EXPECT_EQ(r.error, "pictolink: " + c.why + "\n" + app::kUsage);
    }
}
