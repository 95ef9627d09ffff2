/*
 * Covers the parser behind the headless runner: text goes in, and either a list of commands or one
 * error with its line comes out. Beyond the ordinary commands it tests the edges of the input: the
 * largest counts and times, the line ends and byte order mark that editors write, and hostile or
 * huge text quoted in an error. The parser alone is used, so no engine is started.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/backends/headless/Script.h"

namespace vorlix {
namespace {

using Kind = ScriptCommand::Kind;

TEST(ScriptTest, ReadsEveryCommandWithItsLineAndSkipsCommentsAndBlankLines) {
    const Script script = Script::Parse(
        "# a session\n"
        "frames 3\n"
        "\n"
        "  wait 0.5   # half a second\n"
        "drag 10 20 30.5 40\n"
        "drag 1 2 3 4 0.25\n"
        "click RestartButton\n"
        "swipe left\r\n"
        "key escape\n"
        "dialog Yes please\n"
        "shot out/level 1.png\n"
        "state");
    ASSERT_TRUE(script.ok()) << script.error()->message;
    const auto& commands = script.commands();
    ASSERT_EQ(commands.size(), 10u);
    EXPECT_EQ(commands[0].kind, Kind::Frames);
    EXPECT_EQ(commands[0].line, 2);
    EXPECT_EQ(commands[0].numbers, std::vector<double>{3});
    EXPECT_EQ(commands[1].numbers, std::vector<double>{0.5});
    EXPECT_EQ(commands[1].line, 4);
    EXPECT_EQ(commands[2].numbers, (std::vector<double>{10, 20, 30.5, 40}));
    EXPECT_EQ(commands[3].numbers.size(), 5u);
    EXPECT_EQ(commands[4].text, "RestartButton");
    EXPECT_EQ(commands[5].text, "left");
    // A text argument ends before the carriage return of its line.
    EXPECT_EQ(commands[6].text, "escape");
    // Text keeps its inner spaces and is not split into words.
    EXPECT_EQ(commands[7].text, "Yes please");
    EXPECT_EQ(commands[8].text, "out/level 1.png");
    EXPECT_EQ(commands[9].kind, Kind::State);
}

TEST(ScriptTest, TheFirstWrongLineIsNamedWithWhatIsWrong) {
    struct Case {
        const char* source;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"frames 1\njump 3", 2, "unknown command 'jump'"},
        {"tap 1", 1, "usage: tap X Y"},
        {"tap 1 2 3", 1, "usage: tap X Y"},
        {"press 1 x", 1, "'x' is not a number"},
        {"frames 1.5", 1, "whole number"},
        {"frames -1", 1, "whole number"},
        {"wait -2", 1, "negative"},
        {"drag 1 2 3 4 -1", 1, "negative"},
        {"swipe diagonal", 1, "unknown 'diagonal'"},
        {"key", 1, "usage: key"},
        {"click", 1, "usage: click NAME"},
        {"state\nshot", 2, "usage: shot FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Script script = Script::Parse(c.source);
        // Stops this case here, since the lines below read through error().
        ASSERT_FALSE(script.ok());
        EXPECT_EQ(script.error()->line, c.line);
        EXPECT_NE(script.error()->message.find(c.message), std::string::npos)
            << script.error()->message;
        // One wrong line empties the whole script, so "state" before a bad "shot" is not kept
        // either.
        EXPECT_TRUE(script.commands().empty());
    }
}

TEST(ScriptTest, CountsAndTimesOutsideTheirBoundsStopTheScript) {
    struct Case {
        const char* line;
        bool ok;
    };
    // Both sides of the frame limit are tried, along with values beyond a 32-bit int: 2147483648
    // is one too many, and 35791394.2 s at 60 frames a second would be 2147483652 frames. 1e400 is
    // more than a double can hold.
    const Case cases[] = {
        {"frames 10000000", true},
        {"frames 10000001", false},
        {"frames 2147483648", false},
        {"frames 3e9", false},
        {"frames 1e19", false},
        {"wait 86400", true},
        {"wait 5e7", false},
        {"wait 35791394.2", false},
        {"drag 10 10 20 20 3e9", false},
        {"drag 10 10 20 20 86400", true},
        {"wait 1e400", false},
        {"frames 0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Script script = Script::Parse(std::string("state\n") + c.line);
        EXPECT_EQ(script.ok(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(script.error()->line, 2);
        }
    }
}

TEST(ScriptTest, AByteOrderMarkAndCarriageReturnLineEndsAreAccepted) {
    // The byte order mark is a literal of its own because a hex escape takes all the hex digits
    // that follow: joined to "frames", \xBF would swallow the "f".
    for (const char* source : {"\xEF\xBB\xBF"
                               "frames 1\nstate\n",
                               "frames 1\r\nstate\r\n", "frames 1\rstate\r",
                               "\xEF\xBB\xBF"
                               "frames 1\r# note\rstate"}) {
        const Script script = Script::Parse(source);
        ASSERT_TRUE(script.ok()) << script.error()->message;
        ASSERT_EQ(script.commands().size(), 2u);
        EXPECT_EQ(script.commands()[1].kind, Kind::State);
    }
    EXPECT_EQ(Script::Parse("state\r\rjump").error()->line, 3);
}

TEST(ScriptTest, QuotedInputInAMessageIsCutAndEscaped) {
    // Five million digits and a letter: not a number, and far too long to repeat in full. The
    // message keeps the start and marks the cut with dots.
    const std::string huge = "tap 1 " + std::string(5'000'000, '9') + "x";
    const Script big = Script::Parse(huge);
    ASSERT_FALSE(big.ok());
    EXPECT_LT(big.error()->message.size(), 120u);
    EXPECT_NE(big.error()->message.find("'9999"), std::string::npos);
    EXPECT_NE(big.error()->message.find("...'"), std::string::npos);

    // A byte that is not UTF-8 and a control character both appear as \x and two hex digits, which
    // keeps the message printable.
    const Script raw = Script::Parse("jum\xff\x01p");
    ASSERT_FALSE(raw.ok());
    EXPECT_EQ(raw.error()->message, "unknown command 'jum\\xff\\x01p'");
    // Valid UTF-8 is left as it is. The quote starts at 8, right after "unknown ".
    EXPECT_EQ(Script::Parse("swipe caf\xc3\xa9").error()->message.find("'caf\xc3\xa9'"), 8u);
}

}  // namespace
}  // namespace vorlix
