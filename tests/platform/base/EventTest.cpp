/*
 * Pins down how an Event keeps and runs its handlers: in the order added, duplicates included,
 * with removal by function, by object and method, or by token. Handlers append to a shared list of
 * strings, so each test compares both who ran and in what order.
 */
#include "platform/base/Event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorlix {
namespace {

// Plain functions cannot capture the fixture's list, so they reach it through this pointer. It is
// null outside a test's SetUp and TearDown, and FreeA and FreeB must not run then.
std::vector<std::string>* gCalls = nullptr;
void FreeA(int value) {
    gCalls->push_back("A" + std::to_string(value));
}
void FreeB(int value) {
    gCalls->push_back("B" + std::to_string(value));
}

struct Listener {
    std::string name;
    std::vector<std::string>* calls;
    void OnValue(int value) { calls->push_back(name + std::to_string(value)); }
};

class EventTest : public ::testing::Test {
protected:
    void SetUp() override { gCalls = &calls; }
    void TearDown() override { gCalls = nullptr; }
    std::vector<std::string> calls;
};

TEST_F(EventTest, RunsHandlersInOrderAddedIncludingDuplicates) {
    Event<int> event;
    Listener x{"X", &calls};
    event.Add(&FreeA);
    event.Add(&x, &Listener::OnValue);
    event.Add(&FreeA);
    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "X1", "A1"}));
}

TEST_F(EventTest, RemoveTakesTheLastMatchAndIgnoresAbsentHandlers) {
    Event<int> event;
    Listener x{"X", &calls};
    Listener y{"Y", &calls};
    event.Add(&FreeA);
    event.Add(&x, &Listener::OnValue);
    event.Add(&FreeA);
    event.Add(&y, &Listener::OnValue);
    // From A X A Y this takes the second A, leaving A X Y. Had the first gone, the raise would
    // give X2 before A2.
    event.Remove(&FreeA);
    event.Remove(&FreeB);                  // never added
    event.Remove(&y, &Listener::OnValue);  // same method, other object: only y's entry
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"A2", "X2"}));
    EXPECT_TRUE(event.HasSubscribers());
    event.Remove(&FreeA);
    event.Remove(&x, &Listener::OnValue);
    EXPECT_FALSE(event.HasSubscribers());
}

TEST_F(EventTest, TokenHandlersAreRemovedByToken) {
    Event<int> event;
    int owner = 0;
    // A lambda cannot be compared with another, so the address in the token is what identifies the
    // entry for removal.
    event.Add(EventToken{&owner}, [&](int v) { calls.push_back("T" + std::to_string(v)); });
    event.Add(&FreeA);
    event.Remove(EventToken{&owner});
    event.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"A3"}));
}

TEST_F(EventTest, ChangesDuringARaiseTakeEffectOnTheNextRaise) {
    Event<int> event;
    int token = 0;
    event.Add(EventToken{&token}, [&](int v) {
        calls.push_back("first" + std::to_string(v));
        event.Remove(&FreeA);  // still runs in this raise
        event.Add(&FreeB);     // runs from the next raise
        // The handler removes its own entry while it is running. With FreeA removed as well, only
        // FreeB is left for the second raise.
        event.Remove(EventToken{&token});
    });
    event.Add(&FreeA);
    event.Raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "A1"}));
    calls.clear();
    event.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"B2"}));
}

TEST_F(EventTest, NestedRaiseSeesRemovalsMadeBeforeIt) {
    Event<int> event;
    int token = 0;
    event.Add(EventToken{&token}, [&](int v) {
        // The inner raise runs this handler again with 2; the check stops it from recursing
        // without end. No A2 is recorded, then the outer raise goes on to A1.
        if (v == 1) {
            event.Remove(&FreeA);
            event.Raise(2);  // FreeA is gone for this raise...
        }
    });
    event.Add(&FreeA);
    event.Raise(1);  // ...but still runs for the outer one
    EXPECT_EQ(calls, (std::vector<std::string>{"A1"}));
}

TEST_F(EventTest, RaiseWithoutHandlersDoesNothing) {
    Event<> event;
    EXPECT_FALSE(event.HasSubscribers());
    event.Raise();
}

}  // namespace
}  // namespace vorlix
