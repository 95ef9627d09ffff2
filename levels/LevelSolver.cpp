#include "levels/LevelSolver.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/Field.h"
#include "core/FillData.h"
#include "core/Map.h"
#include "core/Movable.h"
#include "core/TeleportField.h"

namespace vorlix {

namespace {

constexpr std::size_t MAX_BLOCKS = 8;

// Which cells are painted and where the blocks stand decide every later move; which block
// painted a cell never does, so the solver does not keep it.
struct Position {
    std::uint64_t painted = 0;  // walls excluded
    std::uint64_t blocks = 0;   // a byte per block: its cell index

    bool operator==(const Position&) const = default;
};

struct PositionHash {
    std::size_t operator()(const Position& p) const noexcept {
        std::uint64_t h = p.painted * 0x9E3779B97F4A7C15ull;
        h ^= (p.blocks + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// The positions seen so far, open addressing on one array: the solver inserts one position per
// trial swipe, and a node-based set spends most of its time allocating.
class PositionSet {
public:
    // False when `position` was already in.
    bool Insert(const Position& position) {
        if ((mCount + 1) * 2 > mSlots.size()) {
            Grow();
        }
        if (Place(mSlots, position)) {
            ++mCount;
            return true;
        }
        return false;
    }

    std::size_t size() const { return mCount; }

private:
    struct Slot {
        Position position;
        bool used = false;
    };

    static bool Place(std::vector<Slot>& slots, const Position& position) {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t i = PositionHash()(position) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots[i];
            if (!slot.used) {
                slot = {position, true};
                return true;
            }
            if (slot.position == position) {
                return false;
            }
        }
    }

    void Grow() {
        std::vector<Slot> bigger(mSlots.empty() ? 1024 : mSlots.size() * 2);
        for (const Slot& slot : mSlots) {
            if (slot.used) {
                Place(bigger, slot.position);
            }
        }
        mSlots = std::move(bigger);
    }

    std::vector<Slot> mSlots;
    std::size_t mCount = 0;
};

struct Node {
    std::size_t parent;
    Coords direction;
    Position key;
};

std::size_t CellIndex(const Map& map, Coords position) {
    return static_cast<std::size_t>(position.x * map.size().y + position.y);
}

// Blocks only ever enter unpainted cells next to them, or jump from an entered teleport to its
// unpainted twin, so the unpainted cells no block can reach from here stay unpainted forever:
// such a position cannot be won and is not explored. Likewise an unpainted cell (not a teleport)
// with a single open neighbour can only be entered last by the block that ends there, so a
// position with more such dead ends than blocks is lost. Worked on bit masks of the cells.
class Reachability {
public:
    explicit Reachability(const Map& map) : mHeight(map.size().y) {
        const auto cells = map.board();
        const auto count = cells.size();
        mBoard = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if (cells[i]->type() == FieldType::Wall) {
                mWalls |= bit;
            }
            const auto y = static_cast<std::int32_t>(i) % mHeight;
            if (y != mHeight - 1) {
                mCanGoUp |= bit;
            }
            if (y != 0) {
                mCanGoDown |= bit;
            }
            if (cells[i]->type() == FieldType::Teleport) {
                mTeleports |= bit;
                const auto* teleport = static_cast<const TeleportField*>(cells[i]);
                if (const TeleportField* twin = teleport->secondTeleport()) {
                    const Coords p = twin->position();
                    mJumps.push_back({bit, std::uint64_t{1} << (p.x * mHeight + p.y)});
                }
            }
        }
    }

    bool Won(const Position& position) const { return (position.painted | mWalls) == mBoard; }

    bool CanStillWin(const Position& position, std::size_t blockCount) const {
        const std::uint64_t free = mBoard & ~mWalls & ~position.painted;
        std::uint64_t blocks = 0;
        for (std::size_t b = 0; b < blockCount; ++b) {
            blocks |= std::uint64_t{1} << ((position.blocks >> (8 * b)) & 0xFF);
        }
        if (DeadEnds(free, free | blocks) > blockCount) {
            return false;
        }
        std::uint64_t reached = Spread(blocks) & free;
        for (;;) {
            std::uint64_t next = reached | (Spread(reached) & free);
            for (const auto& [from, to] : mJumps) {
                if ((reached & from) != 0 && (free & to) != 0) {
                    next |= to;
                }
            }
            if (next == reached) {
                break;
            }
            reached = next;
        }
        return reached == free;
    }

private:
    std::size_t DeadEnds(std::uint64_t free, std::uint64_t open) const {
        const auto h = static_cast<unsigned>(mHeight);
        const std::uint64_t up = (open >> 1) & mCanGoUp;
        const std::uint64_t down = (open << 1) & mCanGoDown;
        const std::uint64_t right = open >> h;
        const std::uint64_t left = (open << h) & mBoard;
        const std::uint64_t twoOrMore = (up & down) | (up & right) | (up & left) | (down & right) |
                                        (down & left) | (right & left);
        return static_cast<std::size_t>(std::popcount(free & ~mTeleports & ~twoOrMore));
    }

    std::uint64_t Spread(std::uint64_t cells) const {
        const auto h = static_cast<unsigned>(mHeight);
        return (((cells & mCanGoUp) << 1) | ((cells & mCanGoDown) >> 1) | (cells << h) |
                (cells >> h)) &
               mBoard;
    }

    std::int32_t mHeight;
    std::uint64_t mBoard = 0;
    std::uint64_t mWalls = 0;
    std::uint64_t mTeleports = 0;
    std::uint64_t mCanGoUp = 0;
    std::uint64_t mCanGoDown = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> mJumps;
};

class Board {
public:
    explicit Board(GameplayModel& model) : mModel(model), mMap(model.map()) {
        mModel.OnFieldFilled.Add(EventToken{this},
                                 [this](const FillData& fill) { mPainted.push_back(fill.field); });
    }
    ~Board() { mModel.OnFieldFilled.Remove(EventToken{this}); }
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // The start state, read once through the cells.
    Node Start() {
        Node node{0, Coords::zero, {}};
        const auto cells = mMap.board();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i]->type() != FieldType::Wall && cells[i]->filled()) {
                node.key.painted |= std::uint64_t{1} << i;
            }
        }
        node.key.blocks = BlockCells();
        mCurrent = node.key;
        RecordStanding();
        return node;
    }

    // Puts the board into `target` through the cells' and blocks' own setters, touching only
    // the cells that differ from the position it is in: nodes next in the queue are mostly
    // siblings.
    void Restore(const Position& target) {
        const auto cells = mMap.board();
        const auto& movables = mMap.movables();
        for (std::uint64_t clear = mCurrent.painted & ~target.painted; clear != 0;
             clear &= clear - 1) {
            cells[static_cast<std::size_t>(std::countr_zero(clear))]->Reset();
        }
        // Standing a block on a cell paints it and leaving never unpaints, so one block
        // walked over the cells paints them.
        for (std::uint64_t paint = target.painted & ~mCurrent.painted; paint != 0;
             paint &= paint - 1) {
            movables.front()->SetField(cells[static_cast<std::size_t>(std::countr_zero(paint))]);
        }
        for (std::size_t b = 0; b < movables.size(); ++b) {
            movables[b]->SetField(cells[(target.blocks >> (8 * b)) & 0xFF]);
        }
        mCurrent = target;
        RecordStanding();
    }

    // One trial swipe from the restored position; false when nothing moved.
    bool Try(Coords direction) {
        mPainted.clear();
        return mModel.Move(direction) != 0;
    }

    // Takes back the trial swipe: the cells it painted are cleared and the blocks put back.
    void Undo() {
        for (Field* cell : mPainted) {
            cell->Reset();
        }
        const auto& movables = mMap.movables();
        for (std::size_t b = 0; b < movables.size(); ++b) {
            movables[b]->SetField(mStanding[b]);
        }
    }

    // Cheap to compute from the cells the swipe painted, without building the whole node.
    Position KeyAfter(const Position& parent) const {
        Position key = parent;
        for (const Field* cell : mPainted) {
            key.painted |= std::uint64_t{1} << CellIndex(mMap, cell->position());
        }
        key.blocks = BlockCells();
        return key;
    }

private:
    void RecordStanding() {
        mStanding.clear();
        for (const Movable* movable : mMap.movables()) {
            mStanding.push_back(movable->field());
        }
    }

    std::uint64_t BlockCells() const {
        std::uint64_t blocks = 0;
        const auto& movables = mMap.movables();
        for (std::size_t b = 0; b < movables.size(); ++b) {
            blocks |= std::uint64_t{CellIndex(mMap, movables[b]->position())} << (8 * b);
        }
        return blocks;
    }

    GameplayModel& mModel;
    Map& mMap;
    std::vector<Field*> mPainted;
    std::vector<Field*> mStanding;
    Position mCurrent;
};

std::vector<Coords> PathTo(const std::vector<Node>& nodes, std::size_t index) {
    std::vector<Coords> path;
    while (index != 0) {
        path.push_back(nodes[index].direction);
        index = nodes[index].parent;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace

LevelSolver::Result LevelSolver::Solve(GameplayModel& model) {
    Result result;
    Map& map = model.map();
    if (map.area() > MAX_AREA || map.movables().size() > MAX_BLOCKS) {
        result.outcome = Outcome::TooLarge;
        return result;
    }
    for (const Movable* movable : map.movables()) {
        if (movable->field() == nullptr || movable->id() < 0 || movable->id() > 127) {
            result.outcome = Outcome::TooLarge;
            return result;
        }
    }

    model.Reset();
    const Reachability reachability(map);
    const std::size_t blockCount = map.movables().size();
    const auto finish = [&](Outcome outcome, std::size_t states) {
        result.outcome = outcome;
        result.states = states;
        model.Reset();
        return result;
    };

    Board board(model);
    std::vector<Node> nodes;
    nodes.push_back(board.Start());
    PositionSet seen;
    seen.Insert(nodes.back().key);
    if (reachability.Won(nodes.back().key)) {
        return finish(Outcome::Solved, 1);
    }

    // Nodes are appended in breadth-first order, so the vector doubles as the queue.
    for (std::size_t current = 0; current < nodes.size(); ++current) {
        board.Restore(nodes[current].key);
        for (const Coords direction : Coords::all) {
            if (!board.Try(direction)) {
                continue;
            }
            const Position key = board.KeyAfter(nodes[current].key);
            const bool fresh = seen.Insert(key);
            const bool won = fresh && reachability.Won(key);
            if (fresh && (won || reachability.CanStillWin(key, blockCount))) {
                nodes.push_back({current, direction, key});
                if (won) {
                    result.solution = PathTo(nodes, nodes.size() - 1);
                    return finish(Outcome::Solved, seen.size());
                }
            }
            board.Undo();
            if (seen.size() > MAX_STATES) {
                return finish(Outcome::TooLarge, seen.size());
            }
        }
    }
    return finish(Outcome::Unsolvable, seen.size());
}

}  // namespace vorlix
