/*
 * Turns script text into a list of commands, one per line, checked against a table of syntaxes.
 * Parse splits the source into lines, cuts comments, looks the first word up in the table and
 * hands the rest to ReadArguments, which fills the command or returns a message. The first bad
 * line ends parsing with its number and message and drops the commands read so far, so a script is
 * either wholly parsed or holds none.
 */
#include "platform/backends/headless/Script.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstddef>

#include "platform/base/QuotedText.h"

namespace vorlix {

namespace {

using Kind = ScriptCommand::Kind;

// How a command's arguments read: `numbers` numbers (the last `optionalNumbers` of them may be
// left out), or one word out of `words`, or free text.
struct Syntax {
    std::string_view name;
    Kind kind;
    int numbers = 0;
    int optionalNumbers = 0;
    std::string_view usage;
    // Sized for the longest list, that of "key"; unused places stay empty, and an empty first
    // place means the command takes no fixed word.
    std::array<std::string_view, 7> words{};
    bool text = false;
};

// The size must match the rows: with a larger one, the spare entries would be blank commands.
constexpr std::array<Syntax, 13> SYNTAX{{
    {"frames", Kind::Frames, 1, 0, "frames N"},
    {"wait", Kind::Wait, 1, 0, "wait SECONDS"},
    {"press", Kind::Press, 2, 0, "press X Y"},
    {"move", Kind::Move, 2, 0, "move X Y"},
    {"release", Kind::Release, 2, 0, "release X Y"},
    {"tap", Kind::Tap, 2, 0, "tap X Y"},
    {"drag", Kind::Drag, 5, 1, "drag X1 Y1 X2 Y2 [SECONDS]"},
    {"click", Kind::Click, 0, 0, "click NAME", {}, true},
    {"swipe", Kind::Swipe, 0, 0, "swipe up|down|left|right", {"up", "down", "left", "right"}},
    {"key",
     Kind::Key,
     0,
     0,
     "key escape|enter|tab|up|down|left|right",
     {"escape", "enter", "tab", "up", "down", "left", "right"}},
    {"dialog", Kind::Dialog, 0, 0, "dialog BUTTON", {}, true},
    {"shot", Kind::Shot, 0, 0, "shot FILE", {}, true},
    {"state", Kind::State, 0, 0, "state"},
}};

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // Needed for blank text: substr throws when it starts at npos.
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    // For "10  20" the first pass takes "10" and leaves "  20"; trimming again before each word
    // means a run of blanks never yields an empty one.
    while (!(text = Trim(text)).empty()) {
        const std::size_t end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    return words;
}

std::optional<double> Number(std::string_view word) {
    double value = 0.0;
#if defined(__cpp_lib_to_chars)
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word must be used up, so "12px" is refused; "inf" and "nan" parse but fail the
    // finite check.
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
#else
    // Older C++ libraries (the page's) read no floating point with from_chars; strtod reads
    // the same in the C locale, which the game never leaves. Its extras (spaces, a sign,
    // hexadecimal, "inf") are refused as from_chars refuses them.
    const std::string text(word);
    // Stays null when strtod is skipped for an empty word or a refused character, and the test
    // below then rejects the word.
    char* end = nullptr;
    // strtod sets errno when a value is out of range but does not clear it on success, so an older
    // error would otherwise be taken for its own.
    errno = 0;
    value = text.empty() || text.find_first_of(" \t+xXpP") != std::string::npos
                ? 0.0
                : std::strtod(text.c_str(), &end);
    if (end == nullptr || end != text.c_str() + text.size() || errno != 0 || !std::isfinite(value)) {
        return std::nullopt;
    }
#endif
    return value;
}

// Fills `command` from the arguments; an error message when they do not fit.
std::optional<std::string> ReadArguments(const Syntax& syntax, std::string_view rest,
                                         ScriptCommand& command) {
    const std::string usage = "usage: " + std::string(syntax.usage);
    if (syntax.text) {
        if (rest.empty()) {
            return usage;
        }
        // Blanks inside are kept: "click New game" gives "New game".
        command.text = std::string(rest);
        return std::nullopt;
    }
    const std::vector<std::string_view> words = Words(rest);
    if (!syntax.words.front().empty()) {
        if (words.size() != 1) {
            return usage;
        }
        for (std::string_view word : syntax.words) {
            if (!word.empty() && word == words[0]) {
                command.text = std::string(word);
                return std::nullopt;
            }
        }
        return "unknown " + QuotedText(words[0]) + "; " + usage;
    }
    const auto count = static_cast<int>(words.size());
    // For "drag", 5 numbers with 1 optional lets 4 or 5 words through; "state" has 0 and 0, so an
    // argument after it gives the usage message.
    if (count > syntax.numbers || count < syntax.numbers - syntax.optionalNumbers) {
        return usage;
    }
    for (std::string_view word : words) {
        const std::optional<double> value = Number(word);
        if (!value) {
            return QuotedText(word) + " is not a number; " + usage;
        }
        command.numbers.push_back(*value);
    }
    // numbers[0] exists here, as the count check has already demanded one number for "frames". A
    // value such as 2.5 differs from its floor and is refused.
    if (command.kind == Kind::Frames &&
        (command.numbers[0] < 0 || command.numbers[0] != std::floor(command.numbers[0]) ||
         command.numbers[0] > Script::MAX_FRAMES)) {
        return "frames takes a whole number of frames from 0 to " +
               std::to_string(static_cast<long>(Script::MAX_FRAMES));
    }
    // The last number of a "drag" is a duration only when all 5 are given. With 4 it is Y2, which
    // may be negative, as in "drag 10 20 30 -5".
    const bool hasDuration =
        command.kind == Kind::Wait || (command.kind == Kind::Drag && count == syntax.numbers);
    if (hasDuration && command.numbers.back() < 0) {
        return "a duration cannot be negative";
    }
    if (hasDuration && command.numbers.back() > Script::MAX_SECONDS) {
        return "a duration can be at most " +
               std::to_string(static_cast<long>(Script::MAX_SECONDS)) + " seconds";
    }
    return std::nullopt;
}

}  // namespace

Script Script::Parse(std::string_view source) {
    Script script;
    constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first command's name, which would then be
    // unknown.
    if (source.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) {
        source.remove_prefix(BYTE_ORDER_MARK.size());
    }
    int lineNumber = 0;
    while (!source.empty()) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the one an editor shows.
        ++lineNumber;
        const std::size_t end = source.find_first_of("\r\n");
        std::string_view line = source.substr(0, end);
        std::size_t next = end == std::string_view::npos ? source.size() : end + 1;
        // "\r\n" is one line end. In "tap 1 2\r\nstate" the "\r" is at 7, `next` starts at 8 and
        // moves to 9; without this step the "\n" would count as an extra empty line.
        if (end != std::string_view::npos && source[end] == '\r' && next < source.size() &&
            source[next] == '\n') {
            ++next;
        }
        // `line` still views the same characters; only the start of `source` moves. `next` is past
        // the line end or at the end of the text, so the loop finishes.
        source.remove_prefix(next);
        // Cut before the arguments are read, so free text cannot contain '#': "shot a#1.png" asks
        // for "a".
        if (const std::size_t comment = line.find('#'); comment != std::string_view::npos) {
            line = line.substr(0, comment);
        }
        line = Trim(line);
        if (line.empty()) {
            continue;
        }
        const std::size_t nameEnd = line.find_first_of(" \t");
        const std::string_view name = line.substr(0, nameEnd);
        const std::string_view rest =
            nameEnd == std::string_view::npos ? std::string_view() : Trim(line.substr(nameEnd));
        const Syntax* syntax = nullptr;
        for (const Syntax& candidate : SYNTAX) {
            if (candidate.name == name) {
                syntax = &candidate;
            }
        }
        if (syntax == nullptr) {
            script.mError = Error{lineNumber, "unknown command " + QuotedText(name)};
            // The commands before the bad line are dropped too, so the script cannot be run
            // halfway.
            script.mCommands.clear();
            return script;
        }
        ScriptCommand command;
        command.kind = syntax->kind;
        // Kept so that a command can still be traced to its line after parsing.
        command.line = lineNumber;
        if (std::optional<std::string> problem = ReadArguments(*syntax, rest, command)) {
            script.mError = Error{lineNumber, std::move(*problem)};
            script.mCommands.clear();
            return script;
        }
        script.mCommands.push_back(std::move(command));
    }
    return script;
}

}  // namespace vorlix
