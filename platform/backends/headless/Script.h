#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlix {

// One line of a headless session script.
struct ScriptCommand {
    enum class Kind {
        Frames,   // frames N
        Wait,     // wait S            (game seconds)
        Press,    // press X Y         (window pixels, origin top left)
        Move,     // move X Y
        Release,  // release X Y
        Tap,      // tap X Y
        Drag,     // drag X1 Y1 X2 Y2 [S]
        Click,    // click NAME        (the centre of the object named NAME)
        Swipe,    // swipe up|down|left|right
        Key,      // key escape|enter|tab|up|down|left|right
        Dialog,   // dialog BUTTON     (the button titled BUTTON on the dialog shown now)
        Shot,     // shot FILE
        State,    // state
    };

    Kind kind = Kind::Frames;
    int line = 0;
    std::vector<double> numbers;
    // The name, direction, key, button title or file; the rest of the line, spaces kept.
    std::string text;
};

// A script: one command per line (lines end in LF, CRLF or CR; a UTF-8 byte-order mark at
// the start is skipped), '#' starts a comment, blank lines are skipped. Counts and times are
// bounded so that every one of them runs as written.
class Script {
public:
    // The most frames one command may run, and the longest time it may name (a day).
    static constexpr double MAX_FRAMES = 10'000'000;
    static constexpr double MAX_SECONDS = 86'400;

    struct Error {
        int line = 0;
        std::string message;
    };

    // The commands, or the first line that is wrong and why.
    static Script Parse(std::string_view source);

    bool ok() const { return !mError; }
    const std::optional<Error>& error() const { return mError; }
    const std::vector<ScriptCommand>& commands() const { return mCommands; }

private:
    std::vector<ScriptCommand> mCommands;
    std::optional<Error> mError;
};

}  // namespace vorlix
