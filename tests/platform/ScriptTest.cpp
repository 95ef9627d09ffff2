/*
 * Feeds short script texts to Script::Parse and reads back what it made of them. A good text
 * yields its commands in order, with kind, source line, numbers and text; a bad one yields an
 * error with a line and a message, and no commands.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/headless/Script.h"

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
    // The fifth number of a drag is optional; it is a time in seconds, held to the same bounds as
    // that of "wait".
    EXPECT_EQ(commands[3].numbers.size(), 5u);
    EXPECT_EQ(commands[4].text, "RestartButton");
    // This line ends in "\r\n", so the carriage return must not stay in the text.
    EXPECT_EQ(commands[5].text, "left");
    EXPECT_EQ(commands[6].text, "escape");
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
        // Numbers the runner's frame counts could not hold.
        {"frames 1e300", 1, "from 0 to 100000000"},
        {"wait 1e300", 1, "at most 86400 seconds"},
        {"drag 1 2 3 4 1e20", 1, "at most 86400 seconds"},
        {"swipe diagonal", 1, "unknown 'diagonal'"},
        {"key", 1, "usage: key"},
        {"click", 1, "usage: click NAME"},
        {"state\nshot", 2, "usage: shot FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const Script script = Script::Parse(c.source);
        ASSERT_FALSE(script.ok());
        EXPECT_EQ(script.error()->line, c.line);
        // A part of the message is enough here, so the wording around it may change.
        EXPECT_NE(script.error()->message.find(c.message), std::string::npos)
            << script.error()->message;
        // Commands read before the wrong line are dropped too, such as the "frames 1" ahead of
        // "jump 3".
        EXPECT_TRUE(script.commands().empty());
    }
}

}  // namespace
}  // namespace vorlix
