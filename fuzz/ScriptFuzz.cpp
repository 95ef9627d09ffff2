// The headless session script: every command Parse accepts holds arguments the runner can
// carry out (the numbers it expects, each in the range its conversions take), and the
// commands written back as script lines parse to the same commands.
#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/backends/headless/Script.h"

using vorlix::Script;
using vorlix::ScriptCommand;
using Kind = ScriptCommand::Kind;

namespace {

// Write puts these words at the head of each line, so they must be the words Script::Parse accepts
// for the same kind; a mismatch breaks the round trip.
const char* Name(Kind kind) {
    switch (kind) {
        case Kind::Frames: return "frames";
        case Kind::Wait: return "wait";
        case Kind::Press: return "press";
        case Kind::Move: return "move";
        case Kind::Release: return "release";
        case Kind::Tap: return "tap";
        case Kind::Drag: return "drag";
        case Kind::Click: return "click";
        case Kind::Swipe: return "swipe";
        case Kind::Key: return "key";
        case Kind::Dialog: return "dialog";
        case Kind::Shot: return "shot";
        case Kind::State: return "state";
    }
    return "?";
}

// Builds one line per command in the order name, numbers, text. An empty text adds no trailing
// space.
std::string Write(const std::vector<ScriptCommand>& commands) {
    std::string text;
    for (const ScriptCommand& command : commands) {
        text += Name(command.kind);
        for (const double number : command.numbers) {
            char buffer[40];
            // Seventeen significant digits bring a finite double back to the same value, so Same
            // can compare exactly: 0.1 is written as 0.10000000000000001. The longest result, with
            // space, sign and exponent, fits well within 40 characters.
            std::snprintf(buffer, sizeof buffer, " %.17g", number);
            text += buffer;
        }
        if (!command.text.empty()) {
            text += ' ' + command.text;
        }
        text += '\n';
    }
    return text;
}

// The line number is left out: Write gives commands consecutive lines, which may differ from where
// they stood in the input. Comparing numbers with == relies on CheckRunnable having ruled out NaN,
// which never equals itself.
bool Same(const ScriptCommand& a, const ScriptCommand& b) {
    return a.kind == b.kind && a.numbers == b.numbers && a.text == b.text;
}

void CheckRunnable(const ScriptCommand& command) {
    const std::string where = "line " + std::to_string(command.line) + " (" + Name(command.kind) + ")";
    // This covers the coordinates too, which have no range check of their own below.
    for (const double number : command.numbers) {
        VORLIX_FUZZ_CHECK(std::isfinite(number), where);
    }
    const std::size_t count = command.numbers.size();
    switch (command.kind) {
        case Kind::Frames:
            // The count is tested first, so numbers[0] is read only when it exists.
            VORLIX_FUZZ_CHECK(count == 1 && command.numbers[0] >= 0 &&
                                  command.numbers[0] <= Script::MAX_FRAMES,
                              where);
            break;
        case Kind::Wait:
            VORLIX_FUZZ_CHECK(count == 1 && command.numbers[0] >= 0 &&
                                  command.numbers[0] <= Script::MAX_SECONDS,
                              where);
            break;
        case Kind::Drag:
            // Four numbers are enough; a fifth is optional and must lie between 0 and MAX_SECONDS.
            VORLIX_FUZZ_CHECK(count == 4 || (count == 5 && command.numbers[4] >= 0 &&
                                             command.numbers[4] <= Script::MAX_SECONDS),
                              where);
            break;
        case Kind::Press:
        case Kind::Move:
        case Kind::Release:
        case Kind::Tap:
            VORLIX_FUZZ_CHECK(count == 2, where);
            break;
        // Click, Swipe, Key, Dialog, Shot and State carry no numbers.
        default:
            VORLIX_FUZZ_CHECK(count == 0, where);
            break;
    }
    const bool needsText = command.kind == Kind::Click || command.kind == Kind::Swipe ||
                           command.kind == Kind::Key || command.kind == Kind::Dialog ||
                           command.kind == Kind::Shot;
    // The equality works both ways: a Key without text fails, and so does a Tap or State with one.
    VORLIX_FUZZ_CHECK(needsText == !command.text.empty(), where);
}

}  // namespace

// Parses the input, checks each command, then writes them all out and parses that text again. A
// refused script ends the run early, once its error is checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Script script = Script::Parse(vorlix::fuzz::AsText(data, size));
    if (!script.ok()) {
        VORLIX_FUZZ_CHECK(script.commands().empty(), "a refused script kept commands");
        VORLIX_FUZZ_CHECK(script.error()->line >= 1 && !script.error()->message.empty(),
                          "a refusal without a line or a reason");
        return 0;
    }
    for (const ScriptCommand& command : script.commands()) {
        CheckRunnable(command);
    }
    const std::string written = Write(script.commands());
    const Script again = Script::Parse(written);
    // The macro evaluates the detail only when the condition fails, so error() is dereferenced
    // only for a refused script.
    VORLIX_FUZZ_CHECK(again.ok(), written + "-> line " + std::to_string(again.error()->line) +
                                      ": " + again.error()->message);
    // Equal sizes are settled first, so the loop can index both lists with i.
    VORLIX_FUZZ_CHECK(again.commands().size() == script.commands().size(), written);
    for (std::size_t i = 0; i < again.commands().size(); ++i) {
        VORLIX_FUZZ_CHECK(Same(again.commands()[i], script.commands()[i]), written);
    }
    return 0;
}
