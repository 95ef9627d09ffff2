/*
 * Backs a command line tool that shows, plays, solves, verifies, measures and bakes levels.
 * RunLevelsTool hands the arguments to Run, which parses and checks them before it loads a seed
 * table or builds a level, then calls one function per command. Results go to one stream and
 * complaints to the other, so output can be piped. Status 0 means success, 1 means an unsolvable
 * level or a failed verification, and 2 comes with a one-line message. Stats and Bake drive
 * LevelSearch directly, while the other commands get their levels from LevelSupply.
 */
#include "levels/LevelsTool.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include "core/Direction.h"
#include "core/Field.h"
#include "core/GameplayModel.h"
#include "core/Map.h"
#include "core/Movable.h"
#include "core/TeleportField.h"
#include "levels/BakeLevelData.h"
#include "levels/HandcraftedLevels.h"
#include "levels/LevelGeneration.h"
#include "levels/LevelQuality.h"
#include "levels/LevelSearch.h"
#include "levels/LevelSolver.h"
#include "levels/LevelSupply.h"

#ifndef VORLIX_DEFAULT_SEEDS_PATH
#define VORLIX_DEFAULT_SEEDS_PATH "assets/baked_seeds.json"
#endif

namespace vorlix {

namespace {

constexpr std::string_view USAGE =
    "usage: vorlix-levels [--seeds FILE|none] show N | play N DIR... | solve N | verify A B | "
    "stats A B | bake A B";

// A usage error: reported as one line on standard error with exit status 2.
constexpr int USAGE_ERROR = 2;

std::optional<std::int32_t> ParseLevel(std::string_view text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // from_chars takes no leading space or plus sign and stops at the first character that is not
    // a digit, so comparing last with end rejects '12x'. A number beyond 32 bits sets the error
    // code, and 0 or '-3' fails the lower bound.
    if (text.empty() || error != std::errc() || last != end || value < 1) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int32_t> RequireLevel(std::string_view text, std::string& error) {
    const std::optional<std::int32_t> level = ParseLevel(text);
    if (!level) {
        error = "level must be a whole number of at least 1, got '" + std::string(text) + "'";
    }
    return level;
}

struct Range {
    std::int32_t first;
    std::int32_t last;
};

// Expects args[at] to be the command, with exactly two operands after it. Equal ends are fine and
// mean one level. Callers rely on the result being ordered and at least 1: Bake sizes its vector
// from the difference.
std::optional<Range> RequireRange(const std::vector<std::string>& args, std::size_t at,
                                  std::string& error) {
    if (args.size() != at + 3) {
        error = args[at] + " takes two level numbers A B";
        return std::nullopt;
    }
    const std::optional<std::int32_t> first = RequireLevel(args[at + 1], error);
    if (!first) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> last = RequireLevel(args[at + 2], error);
    if (!last) {
        return std::nullopt;
    }
    if (*first > *last) {
        error = "empty range " + args[at + 1] + ".." + args[at + 2] +
                " (the first level must not exceed the last)";
        return std::nullopt;
    }
    return Range{*first, *last};
}

std::optional<BakeLevelData> LoadTable(const std::optional<std::string>& path, std::ostream& err,
                                       std::string& error) {
    const bool chosen = path.has_value();
    const std::string file = chosen ? *path : VORLIX_DEFAULT_SEEDS_PATH;
    if (file == "none") {
        return BakeLevelData();
    }
    BakeLevelDataLoad loaded = BakeLevelData::Load(file);
    if (loaded.ok()) {
        return std::move(*loaded.data);
    }
    // A table the user named must work; the default one falls back to searching every level,
    // as the game does.
    if (chosen) {
        error = loaded.error;
        return std::nullopt;
    }
    err << "vorlix-levels: warning: " << loaded.error << "; every level is searched\n";
    return BakeLevelData();
}

// The pointers belong to the map, so they last only as long as the level that holds it. The type
// test comes first because the downcast is valid for teleport cells alone.
std::vector<const TeleportField*> Teleports(const Map& map) {
    std::vector<const TeleportField*> teleports;
    for (const Field* field : map.board()) {
        if (field->type() == FieldType::Teleport) {
            teleports.push_back(static_cast<const TeleportField*>(field));
        }
    }
    return teleports;
}

void PrintDirections(std::ostream& out, const std::vector<Coords>& directions) {
    for (const Coords direction : directions) {
        out << ' ' << DirectionName(direction);
    }
}

void PrintStats(std::ostream& out, const GeneratedData& data) {
    out << "stats playable " << data.emptyFieldsCount << " corridors " << data.corridorFieldsCount
        << " alone " << data.aloneMoveCount << " moves " << data.moves.size() << " fill";
    for (const std::int32_t count : data.fillCountByID) {
        out << ' ' << count;
    }
    out << '\n';
}

int Show(std::int32_t levelID, const BakeLevelData& table, std::ostream& out) {
    const DeliveredLevel level = LevelSupply::Deliver(levelID, table);
    const Map& map = level.model->map();
    out << "level " << levelID << '\n';
    out << "size " << map.size().x << 'x' << map.size().y << '\n';
    // The data is dereferenced only for the two generated sources, since a handcrafted level has
    // none; the stats line further down is skipped for the same reason.
    switch (level.source) {
        case LevelSource::Handcrafted:
            out << "source handcrafted\n";
            break;
        case LevelSource::Baked:
            out << "source baked seed " << level.data->seed << '\n';
            break;
        case LevelSource::Generated:
            out << "source generated seed " << level.data->seed << " try " << level.tryIndex
                << '\n';
            break;
    }
    out << "blocks";
    for (const Movable* movable : map.movables()) {
        out << ' ' << movable->id() << '@' << movable->position().ToString();
    }
    out << '\n';
    const auto teleports = Teleports(map);
    if (teleports.empty()) {
        out << "teleports none\n";
    } else {
        out << "teleports";
        for (const TeleportField* teleport : teleports) {
            out << ' ' << teleport->position().ToString();
        }
        out << '\n';
    }
    if (const std::vector<Coords>* solution = level.model->solution()) {
        out << "solution";
        PrintDirections(out, *solution);
        out << '\n';
    } else {
        out << "solution none\n";
    }
    if (level.data) {
        PrintStats(out, *level.data);
    }
    out << map.Dump();
    return 0;
}

int Play(std::int32_t levelID, const std::vector<Coords>& directions, const BakeLevelData& table,
         std::ostream& out) {
    const DeliveredLevel level = LevelSupply::Deliver(levelID, table);
    GameplayModel& model = *level.model;
    // Each swipe starts from where the last one left the board, and swipes after a win are still
    // sent to the model. A return of 0 from Move means nothing moved. Not winning is no error: the
    // status is 0 either way.
    for (const Coords direction : directions) {
        const std::int32_t steps = model.Move(direction);
        out << DirectionName(direction);
        if (steps == 0) {
            out << " empty\n";
        } else {
            out << " steps " << steps << '\n';
        }
    }
    out << model.map().Dump();
    out << (model.map().fillRate() >= 1.0f ? "won" : "not won") << '\n';
    return 0;
}

// Unsolvable and too large are kept apart: the first is an answer with status 1, the second leaves
// the question open, so it goes out as an error with status 2.
int Solve(std::int32_t levelID, const BakeLevelData& table, std::ostream& out, std::string& error) {
    const DeliveredLevel level = LevelSupply::Deliver(levelID, table);
    const LevelSolver::Result result = LevelSolver::Solve(*level.model);
    switch (result.outcome) {
        case LevelSolver::Outcome::Solved:
            out << "solution";
            PrintDirections(out, result.solution);
            out << '\n';
            return 0;
        case LevelSolver::Outcome::Unsolvable:
            out << "unsolvable\n";
            return 1;
        case LevelSolver::Outcome::TooLarge:
            break;
    }
    // The count tells which limit was hit: 0 when the solver turned the board or its blocks down
    // at once, more than 4,000,000 when it gave up in mid-search.
    error = "level " + std::to_string(levelID) + " is too large for the solver (" +
            std::to_string(result.states) + " positions)";
    return USAGE_ERROR;
}

// The height must be at least the width plus 2. With the current constants that allows 4x6, 4x7,
// 4x8, 5x7 and 5x8; 5x6 is refused because max(6, 5 + 2) is 7.
bool IsGeneratorSize(Coords size) {
    for (std::int32_t width = LevelGeneration::MIN_WIDTH; width <= LevelGeneration::MAX_WIDTH;
         ++width) {
        if (size.x == width && size.y >= std::max(LevelGeneration::MIN_HEIGHT, width + 2) &&
            size.y <= LevelGeneration::MAX_HEIGHT) {
            return true;
        }
    }
    return false;
}

// Plays `solution` from the start state; empty when it wins on its last direction, else why not.
std::string CheckSolution(GameplayModel& model, const std::vector<Coords>& solution) {
    // The replay must begin at the start state, and the reset at the end hands the model back the
    // same way whether or not a problem was found.
    model.Reset();
    const Map& map = model.map();
    std::string problem;
    for (std::size_t i = 0; i < solution.size(); ++i) {
        model.Move(solution[i]);
        // The board is tested after each swipe. With 5 directions, a full board after the fourth
        // (i = 3) is a problem because 3 + 1 < 5; after the fifth it is the expected win.
        if (map.fillRate() >= 1.0f && i + 1 < solution.size()) {
            problem = "the solution wins before its last move";
            break;
        }
    }
    if (problem.empty() && map.fillRate() < 1.0f) {
        problem = "the solution does not win";
    }
    model.Reset();
    return problem;
}

std::vector<std::string> VerifyLevel(std::int32_t levelID, const BakeLevelData& table) {
    std::vector<std::string> problems;
    DeliveredLevel level = LevelSupply::Deliver(levelID, table);
    GameplayModel& model = *level.model;
    const Map& map = model.map();

    const auto& movables = map.movables();
    // One or two blocks, with ids equal to their places in the list; a board without blocks fails.
    // The loop stops at the first mismatch, so a later match cannot turn the flag true again.
    bool blocksOk = !movables.empty() && movables.size() <= 2;
    for (std::size_t i = 0; blocksOk && i < movables.size(); ++i) {
        blocksOk = movables[i]->id() == static_cast<std::int32_t>(i);
    }
    if (!blocksOk) {
        problems.push_back("blocks are not 0 or 0 and 1");
    }

    const auto teleports = Teleports(map);
    // No teleports is fine. A single one, or three or more, leaves the flag false, and two must
    // each name the other as twin.
    bool teleportsOk = teleports.empty();
    if (teleports.size() == 2) {
        const TeleportField* a = teleports[0];
        const TeleportField* b = teleports[1];
        teleportsOk = a->secondTeleport() == b && b->secondTeleport() == a;
    }
    if (!teleportsOk) {
        problems.push_back("teleports are not one linked pair");
    }

    if (level.source != LevelSource::Handcrafted && !IsGeneratorSize(map.size())) {
        problems.push_back("size " + std::to_string(map.size().x) + "x" +
                           std::to_string(map.size().y) + " is not one the generator draws");
    }

    // Handcrafted levels are shown to be winnable by the solver, whose answer is then replayed.
    // For the rest the solution recorded on the model is replayed, which needs no search over
    // positions.
    if (level.source == LevelSource::Handcrafted) {
        const LevelSolver::Result solved = LevelSolver::Solve(model);
        if (solved.outcome != LevelSolver::Outcome::Solved) {
            problems.push_back("the solver finds no solution");
        } else if (std::string problem = CheckSolution(model, solved.solution); !problem.empty()) {
            problems.push_back(problem);
        }
    } else if (const std::vector<Coords>* solution = model.solution()) {
        if (std::string problem = CheckSolution(model, *solution); !problem.empty()) {
            problems.push_back(problem);
        }
    } else {
        problems.push_back("no solution");
    }

    if (level.data) {
        const GeneratedData& data = *level.data;
        for (std::size_t id = 0; id < data.fillCountByID.size(); ++id) {
            if (data.fillCountByID[id] < 1) {
                problems.push_back("block " + std::to_string(id) + " paints nothing");
            }
        }
        // The tolerance depends on the number of tries: a level found at index 4 is judged with
        // 5/200, or 0.025, as in the search that found it. A baked level comes without a try
        // index, so its count is taken from the search run below.
        std::int32_t tryCount = level.tryIndex + 1;
        if (level.source == LevelSource::Baked) {
            // A baked level stands in for the search's own result; it must be that very level.
            LevelSearch search(levelID);
            search.RunToEnd();
            tryCount = search.tryCount();
            if (search.data().seed != data.seed) {
                problems.push_back("baked seed " + std::to_string(data.seed) +
                                   " is not the searched seed " +
                                   std::to_string(search.data().seed));
            }
        }
        if (!LevelQuality::Check(data, LevelSearch::Tolerance(tryCount))) {
            problems.push_back("fails the quality gates at tolerance " + std::to_string(tryCount) +
                               "/200");
        }
    }
    return problems;
}

int Verify(Range range, const BakeLevelData& table, std::ostream& out) {
    std::int64_t passed = 0;
    std::int64_t failed = 0;
    // The counter is 64 bits wide because the last level may be 2147483647, and a 32-bit one would
    // overflow when stepping past it. Stats and Bake loop the same way.
    for (std::int64_t level = range.first; level <= range.last; ++level) {
        const std::vector<std::string> problems =
            VerifyLevel(static_cast<std::int32_t>(level), table);
        if (problems.empty()) {
            ++passed;
            continue;
        }
        ++failed;
        out << "level " << level << ':';
        for (std::size_t i = 0; i < problems.size(); ++i) {
            out << (i == 0 ? " " : "; ") << problems[i];
        }
        out << '\n';
    }
    out << passed << " passed, " << failed << " failed\n";
    return failed == 0 ? 0 : 1;
}

std::string Percent(std::int64_t count, std::int64_t total) {
    // A stream of its own keeps the fixed format off the caller's. For example, 1 of 3 gives
    // 33.3%. The total must not be 0, which Stats ensures by returning early when nothing was
    // searched.
    std::ostringstream text;
    text << std::fixed << std::setprecision(1)
         << 100.0 * static_cast<double>(count) / static_cast<double>(total) << '%';
    return text.str();
}

// Nearest-rank percentile of sorted values.
std::int32_t Percentile(const std::vector<std::int32_t>& sorted, double fraction) {
    // Ranks count from 1. Of 10 values, 0.9 picks rank 9 (index 8) and 0.99 picks ceil(9.9) = 10,
    // the largest. Raising the rank to at least 1 keeps the subtraction from wrapping; the list
    // must not be empty.
    const auto rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// Runs a fresh search for each level that is not handcrafted, gathers the counts in one pass and
// prints them afterwards. The ordered maps make sizes and block counts come out ascending.
int Stats(Range range, std::ostream& out) {
    std::vector<std::int32_t> tries;
    std::int32_t slowestLevel = 0;
    std::int32_t slowestTries = 0;
    std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> sizes;
    std::map<std::size_t, std::int64_t> blocks;
    std::int64_t withTeleports = 0;
    std::int64_t handcrafted = 0;
    for (std::int64_t level = range.first; level <= range.last; ++level) {
        const auto levelID = static_cast<std::int32_t>(level);
        if (HandcraftedLevels::Contains(levelID)) {
            ++handcrafted;
            continue;
        }
        LevelSearch search(levelID);
        const GeneratedData& data = search.RunToEnd();
        tries.push_back(search.tryCount());
        // Strictly greater, so the earliest level keeps a tie. Start makes a try at once, so the
        // count is at least 1 and the first searched level is recorded.
        if (search.tryCount() > slowestTries) {
            slowestTries = search.tryCount();
            slowestLevel = levelID;
        }
        const Map& map = data.model->map();
        ++sizes[{map.size().x, map.size().y}];
        ++blocks[map.movables().size()];
        withTeleports += Teleports(map).empty() ? 0 : 1;
    }

    const auto searched = static_cast<std::int64_t>(tries.size());
    out << "levels " << range.first << ".." << range.last << " searched " << searched
        << " handcrafted " << handcrafted << '\n';
    // Past this point the code divides by the number searched and reads the last of the sorted
    // tries, so a range of handcrafted levels alone must end here.
    if (searched == 0) {
        return 0;
    }
    std::int64_t total = 0;
    for (const std::int32_t count : tries) {
        total += count;
    }
    std::vector<std::int32_t> sorted = tries;
    std::sort(sorted.begin(), sorted.end());
    out << "tries mean " << std::fixed << std::setprecision(2)
        << static_cast<double>(total) / static_cast<double>(searched) << std::defaultfloat
        << " median " << Percentile(sorted, 0.5) << " p90 " << Percentile(sorted, 0.9) << " p99 "
        << Percentile(sorted, 0.99) << " max " << sorted.back() << " (level " << slowestLevel
        << ")\n";
    // A searched level waits one frame per try; these buckets say how long players would wait.
    constexpr std::array<std::pair<std::int32_t, std::int32_t>, 5> BUCKETS{
        {{1, 1}, {2, 5}, {6, 15}, {16, 60}, {61, 1 << 30}}};
    for (const auto& bucket : BUCKETS) {
        // Named copies: clang before 16 cannot capture structured bindings.
        const std::int32_t low = bucket.first;
        const std::int32_t high = bucket.second;
        const auto count = std::count_if(tries.begin(), tries.end(),
                                         [low = low, high = high](std::int32_t t) { return t >= low && t <= high; });
        out << "tries " << low;
        // The labels come out as 1, 2-5, 6-15, 16-60 and 61+; an upper limit of 1 << 30 is printed
        // as an open end.
        if (high == (1 << 30)) {
            out << '+';
        } else if (high != low) {
            out << '-' << high;
        }
        out << ' ' << count << ' ' << Percent(count, searched) << '\n';
    }
    for (const auto& [size, count] : sizes) {
        out << "size " << size.first << 'x' << size.second << ' ' << count << ' '
            << Percent(count, searched) << '\n';
    }
    for (const auto& [count, levels] : blocks) {
        out << "blocks " << count << ' ' << levels << ' ' << Percent(levels, searched) << '\n';
    }
    out << "teleports pair " << withTeleports << ' ' << Percent(withTeleports, searched) << '\n';
    out << "teleports none " << searched - withTeleports << ' '
        << Percent(searched - withTeleports, searched) << '\n';
    return 0;
}

// Each level pushes one seed, handcrafted ones included, so entry i belongs to level first + i.
// Deliver looks for a handcrafted layout before it asks the table, so it does not use those
// entries.
int Bake(Range range, std::ostream& out, std::ostream& err) {
    std::vector<std::int32_t> seeds;
    seeds.reserve(static_cast<std::size_t>(range.last - range.first) + 1);
    std::int64_t negative = 0;
    // One search serves the whole range: Start begins again at try 0, and since only the seed is
    // copied out, the board can be rebuilt in place.
    LevelSearch search;
    for (std::int64_t level = range.first; level <= range.last; ++level) {
        search.Start(static_cast<std::int32_t>(level));
        seeds.push_back(search.RunToEnd().seed);
        negative += seeds.back() < 0 ? 1 : 0;
    }
    // Seeds wrap negative from level 21474837 on, and a negative entry reads as "no seed":
    // those levels would still be searched, to the same result, only not at once.
    if (negative > 0) {
        err << "vorlix-levels: warning: " << negative
            << " levels have negative seeds, which the table cannot pin; they stay searched\n";
    }
    BakeLevelData table;
    table.SetSeeds(std::move(seeds), range.first);
    out << table.ToJson() << '\n';
    return 0;
}

// Returns the exit status; a usage error leaves its message in `error`.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        std::string& error) {
    std::size_t at = 0;
    std::optional<std::string> seedsPath;
    // Options are read only ahead of the command, and a repeated --seeds replaces the earlier one.
    // When the loop ends, `at` is the index of the command, or past the end when there is none.
    while (at < args.size() && args[at].starts_with("--")) {
        if (args[at] != "--seeds") {
            error = "unknown option '" + args[at] + "'";
            return USAGE_ERROR;
        }
        if (at + 1 >= args.size()) {
            error = "--seeds needs a file (or none)";
            return USAGE_ERROR;
        }
        seedsPath = args[at + 1];
        at += 2;
    }
    if (at >= args.size()) {
        error = std::string(USAGE);
        return USAGE_ERROR;
    }
    const std::string& command = args[at];
    const std::size_t operands = args.size() - at - 1;

    if (command == "show" || command == "solve" || command == "play") {
        // play accepts a level with no directions, which prints the board as delivered; show and
        // solve take exactly one operand.
        if (command == "play" ? operands < 1 : operands != 1) {
            error = command == "play" ? "play takes a level number and directions"
                                      : command + " takes one level number";
            return USAGE_ERROR;
        }
        const std::optional<std::int32_t> level = RequireLevel(args[at + 1], error);
        if (!level) {
            return USAGE_ERROR;
        }
        // Directions are parsed before the table is loaded, so a typing error is reported without
        // reading a file. For show and solve the loop has nothing to read.
        std::vector<Coords> directions;
        for (std::size_t i = at + 2; i < args.size(); ++i) {
            const std::optional<Coords> direction = ParseDirection(args[i]);
            if (!direction) {
                error = "unknown direction '" + args[i] + "' (expected up, down, left or right)";
                return USAGE_ERROR;
            }
            directions.push_back(*direction);
        }
        const std::optional<BakeLevelData> table = LoadTable(seedsPath, err, error);
        if (!table) {
            return USAGE_ERROR;
        }
        if (command == "show") {
            return Show(*level, *table, out);
        }
        if (command == "play") {
            return Play(*level, directions, *table, out);
        }
        return Solve(*level, *table, out, error);
    }
    if (command == "verify" || command == "stats" || command == "bake") {
        const std::optional<Range> range = RequireRange(args, at, error);
        if (!range) {
            return USAGE_ERROR;
        }
        if (command == "verify") {
            const std::optional<BakeLevelData> table = LoadTable(seedsPath, err, error);
            if (!table) {
                return USAGE_ERROR;
            }
            return Verify(*range, *table, out);
        }
        // stats and bake describe the search itself, so they ignore the table.
        return command == "stats" ? Stats(*range, out) : Bake(*range, out, err);
    }
    error = "unknown command '" + command + "' (expected show, play, solve, verify, stats or bake)";
    return USAGE_ERROR;
}

}  // namespace

// The message decides what is printed, not the status: a status of 1 from solve or verify leaves
// it empty, because the answer is already on `out`.
int RunLevelsTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string error;
    const int status = Run(args, out, err, error);
    if (!error.empty()) {
        err << "vorlix-levels: " << error << '\n';
    }
    return status;
}

}  // namespace vorlix
