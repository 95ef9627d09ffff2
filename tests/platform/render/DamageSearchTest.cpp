/*
 * Checks the search that compares two frames' lists of draw calls and reports, as a few boxes, the
 * pixels that have to be drawn again. Each test builds a list for the frame before and one for
 * now, hands both to Find with the output's size, and reads the result through boxes() and Area().
 * Find returns true when the boxes can be used, and false when they cover so much that the frame
 * is drawn whole. One search object serves several Find calls in a test, so a result must replace
 * the one before it.
 */
#include "platform/render/DamageSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlix {
namespace {

// A call as the search sees it: what it draws (an id), where, and whether it is drawn whole.
struct FakeCall {
    int id = 0;
    PixelBox bounds;
    bool whole = false;
    // Compares id, bounds and whole together, so a test marks a change in place with a new id and
    // a move with new bounds.
    bool operator==(const FakeCall&) const = default;
    bool ClipSensitive() const { return whole; }
};

// One million pixels of output, so a full-width box of 10 rows is one percent of it.
constexpr int W = 1000;
constexpr int H = 1000;

// A row of small calls far apart, so that no two damage boxes merge.
std::vector<FakeCall> Row(int count) {
    std::vector<FakeCall> calls;
    for (int i = 0; i < count; ++i) {
        // Twenty calls to a line, 50 pixels apart: call 23 gets the box {150, 50, 160, 60}, 40
        // clear pixels from its neighbours.
        const int x = (i % 20) * 50;
        const int y = (i / 20) * 50;
        calls.push_back({i, {x, y, x + 10, y + 10}});
    }
    return calls;
}

// A single damage box must hold the whole argument; one that is covered only by two boxes together
// counts as not covered.
bool Covers(const DamageSearch& search, const PixelBox& box) {
    for (const PixelBox& b : search.boxes()) {
        if (b.Holds(box)) {
            return true;
        }
    }
    return false;
}

TEST(DamageSearchTest, TheSameCallsAreNoDamageAndAMovedOneIsDamagedWhereItWasAndIs) {
    DamageSearch search;
    const std::vector<FakeCall> before = Row(40);
    EXPECT_TRUE(search.Find(before, before, W, H));
    EXPECT_TRUE(search.boxes().empty());

    std::vector<FakeCall> now = before;
    now[7].bounds = {600, 600, 620, 630};
    ASSERT_TRUE(search.Find(before, now, W, H));
    EXPECT_EQ(search.boxes().size(), 2u);
    EXPECT_TRUE(Covers(search, before[7].bounds));
    EXPECT_TRUE(Covers(search, now[7].bounds));
    // The old place is 10 x 10 pixels and the new one 20 x 30, and they do not overlap.
    EXPECT_EQ(search.Area(), 100 + 600);
}

TEST(DamageSearchTest, CallsBornOrGoneWithinTheLookAheadDamageOnlyThemselves) {
    DamageSearch search;
    const std::vector<FakeCall> before = Row(60);
    for (const std::size_t count : {std::size_t{1}, DamageSearch::LOOKAHEAD - 1}) {
        SCOPED_TRACE(count);
        std::vector<FakeCall> now = before;
        std::vector<FakeCall> born;
        for (std::size_t k = 0; k < count; ++k) {
            const int y = 900 + static_cast<int>(k % 2) * 40;
            const int x = static_cast<int>(k / 2) * 40;
            // Ids from 1000 up match none of the row's 0 to 59, so no born call can pass for an
            // old one.
            born.push_back({1000 + static_cast<int>(k), {x, y, x + 5, y + 5}});
        }
        now.insert(now.begin() + 10, born.begin(), born.end());
        // Born: only their own boxes.
        ASSERT_TRUE(search.Find(before, now, W, H));
        std::int64_t bornArea = 0;
        for (const FakeCall& call : born) {
            EXPECT_TRUE(Covers(search, call.bounds));
            bornArea += call.bounds.Area();
        }
        // Fifty calls of 100 pixels follow the insertion point, so taking their shift for damage
        // would add 5000 and break the limit; the 1000 leaves room for boxes that are joined.
        EXPECT_LE(search.Area(), bornArea + 1000) << "the calls after them only shifted";
        // Gone: the same boxes, from the frame before.
        ASSERT_TRUE(search.Find(now, before, W, H));
        for (const FakeCall& call : born) {
            EXPECT_TRUE(Covers(search, call.bounds));
        }
        EXPECT_LE(search.Area(), bornArea + 1000);
    }
}

TEST(DamageSearchTest, BirthsPastTheLookAheadDamageTheCallsTheyShift) {
    DamageSearch search;
    const std::vector<FakeCall> before = Row(60);
    std::vector<FakeCall> now = before;
    std::vector<FakeCall> born(DamageSearch::LOOKAHEAD + 1, FakeCall{999, {995, 995, 996, 996}});
    now.insert(now.begin() + 10, born.begin(), born.end());
    ASSERT_TRUE(search.Find(before, now, W, H));
    EXPECT_TRUE(Covers(search, before[10].bounds)) << "compared with a born call: damage";
    EXPECT_FALSE(Covers(search, before[5].bounds)) << "before the births all matched";
}

TEST(DamageSearchTest, NearBoxesMergeAndTooManyAreJoinedWhereTheyGrowLeast) {
    DamageSearch search;
    const std::vector<FakeCall> none;
    // Boxes closer than GAP pixels are one; GAP pixels apart, two.
    const int gap = DamageSearch::GAP;
    // The left box ends at 10 and the right one starts at 10 + gap - 1, which leaves gap - 1
    // pixels between them.
    ASSERT_TRUE(search.Find(
        none, std::vector<FakeCall>{{1, {0, 0, 10, 10}}, {2, {10 + gap - 1, 0, 20, 10}}}, W, H));
    ASSERT_EQ(search.boxes().size(), 1u);
    EXPECT_EQ(search.boxes()[0], (PixelBox{0, 0, 20, 10}));
    ASSERT_TRUE(search.Find(
        none, std::vector<FakeCall>{{1, {0, 0, 10, 10}}, {2, {10 + gap, 0, 20, 10}}}, W, H));
    EXPECT_EQ(search.boxes().size(), 2u);
    // A box that joins two others merges all three.
    ASSERT_TRUE(search.Find(none,
                            std::vector<FakeCall>{{1, {0, 0, 10, 10}}, {2, {30, 0, 40, 10}},
                                                  {3, {5, 5, 35, 8}}},
                            W, H));
    // The first two are 20 pixels apart and the third, listed last, overlaps both, so a box that
    // has grown by one merge must be tried against the others again.
    ASSERT_EQ(search.boxes().size(), 1u);
    EXPECT_EQ(search.boxes()[0], (PixelBox{0, 0, 40, 10}));

    // Scattered damage past MAX_BOXES: still all covered, in at most that many boxes.
    const std::vector<FakeCall> many = Row(200);
    ASSERT_TRUE(search.Find(none, many, W, H));
    EXPECT_LE(search.boxes().size(), DamageSearch::MAX_BOXES);
    for (const FakeCall& call : many) {
        EXPECT_TRUE(Covers(search, call.bounds));
    }
}

TEST(DamageSearchTest, ABoxThatCutsACallDrawnWholeGrowsToHoldIt) {
    DamageSearch search;
    // A still scaled copy, and beside it another touching it; a small change cuts the first.
    const std::vector<FakeCall> before{{1, {100, 100, 200, 200}, true},
                                       {2, {190, 150, 300, 160}, true},
                                       {3, {150, 150, 152, 152}}};
    std::vector<FakeCall> now = before;
    // A new id with the same bounds damages only {150, 150, 152, 152}; the rest of the result
    // comes from growing.
    now[2].id = 4;
    ASSERT_TRUE(search.Find(before, now, W, H));
    ASSERT_EQ(search.boxes().size(), 1u);
    EXPECT_EQ(search.boxes()[0], (PixelBox{100, 100, 300, 200}))
        << "grown over the first, which then cut the second";
    // Calls drawn whole that the damage does not reach stay out of it.
    now.push_back({5, {600, 600, 700, 700}, true});
    // The far call stands in both frames, so the changed id is still the only difference.
    const std::vector<FakeCall> withFar = [&] {
        std::vector<FakeCall> calls = before;
        calls.push_back(now.back());
        return calls;
    }();
    ASSERT_TRUE(search.Find(withFar, now, W, H));
    EXPECT_FALSE(Covers(search, {600, 600, 700, 700}));
}

TEST(DamageSearchTest, DamageIsKeptInsideTheOutputAndPastTheShareTheFrameIsDrawnWhole) {
    DamageSearch search;
    const std::vector<FakeCall> none;
    ASSERT_TRUE(search.Find(none, std::vector<FakeCall>{{1, {-50, -50, 10, 20}}}, W, H));
    ASSERT_EQ(search.boxes().size(), 1u);
    EXPECT_EQ(search.boxes()[0], (PixelBox{0, 0, 10, 20}));
    // 690 of 1000 rows are 69 percent and pass, 710 are 71 percent and do not, so the limit lies
    // between.
    EXPECT_TRUE(search.Find(none, std::vector<FakeCall>{{1, {0, 0, W, 690}}}, W, H));
    EXPECT_FALSE(search.Find(none, std::vector<FakeCall>{{1, {0, 0, W, 710}}}, W, H));
    // The two calls cover 360000 and 168100 pixels, about 53 percent, but they overlap and their
    // joint box is the whole output: the share is judged after merging.
    EXPECT_FALSE(search.Find(
        none, std::vector<FakeCall>{{1, {0, 0, 600, 600}}, {2, {590, 590, W, H}}}, W, H))
        << "merged into one box over nearly all of it";
}

}  // namespace
}  // namespace vorlix
