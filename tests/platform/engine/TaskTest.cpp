// Frame-sliced tasks and timed calls, driven frame by frame.
#include "platform/engine/Task.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/engine/Engine.h"
#include "platform/base/Log.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace vorlix {
namespace {

using testing::DrawMarker;
using testing::EngineTest;
using testing::Journal;

// Writes into the journal when it is destroyed: shows that a stopped task's frame is freed.
struct Guard {
    Journal* journal;
    ~Guard() { journal->push_back("guard gone"); }
};

// Supplies the coroutines the tests start. Each writes to the journal around its waits, so the
// order of entries tells in which step of a frame it was resumed, and several add the frame
// number.
class Worker : public Component {
public:
    Worker() = default;
    explicit Worker(Journal& journal) : mJournal(&journal) {}

    // The name is taken by value, because a coroutine copies its parameters into its own frame. A
    // reference would dangle after the first wait, once the caller's temporary string is gone.
    Task Steps(std::string name) {
        Note(name + ".1");
        co_await NextFrame{};
        Note(name + ".2");
        co_await NextFrame{};
        Note(name + ".3");
    }
    Task Ticker() {
        // The loop below has no exit, so this local goes away when the suspended coroutine is
        // destroyed, and its entry shows that moment.
        Guard guard{mJournal};
        for (;;) {
            co_await NextFrame{};
            Note("tick");
        }
    }
    Task GameWait(double seconds) {
        co_await WaitSeconds{seconds};
        Note("game " + std::to_string(engine().frameCount()));
    }
    Task RealWait(double seconds) {
        co_await WaitRealSeconds{seconds};
        Note("real " + std::to_string(engine().frameCount()));
    }
    Task EndOfFrames() {
        co_await EndOfFrame{};
        Note("end " + std::to_string(engine().frameCount()));
        // Reached at the end of a frame, so this wait must last until the end of the next one and
        // not finish at once.
        co_await EndOfFrame{};
        Note("end " + std::to_string(engine().frameCount()));
    }
    // The flag decides whether the sub-task suspends, which covers both a sub-task that finishes
    // at once and one that holds its caller back.
    Task Outer(bool innerWaits) {
        Note("outer");
        co_await Inner(innerWaits);
        Note("outer after");
    }
    Task Inner(bool waits) {
        Note("inner");
        if (waits) {
            co_await NextFrame{};
        }
        Note("inner after");
    }
    Task StopsItself() {
        Note("before");
        // Stopping from within does not cut the running code short: the next line still runs, and
        // the task ends at the co_await after it.
        StopAllTasks();
        Note("after stop");
        co_await Inner(false);  // a sub-task is a wait too: it never begins
        co_await NextFrame{};
        Note("never");
    }
    Task Throws() {
        // Waits first, so that the exception is thrown from a frame and not from inside StartTask.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }

protected:
    // Marks the frame hook's place in the journal. Tests that don't need it disable the component,
    // which silences the hook while its tasks go on.
    void OnFrame() override { Note("frame"); }

private:
    void Note(const std::string& text) { mJournal->push_back(text); }

    Journal* mJournal = nullptr;
};

class TaskTest : public EngineTest {
protected:
    TaskTest()
        : mParent(mEngine.CreateObject("parent")),
          mWorker(mParent.CreateChild("worker").AddComponent<Worker>(mJournal)) {
        // Runs the worker's first frame in advance. The tests therefore begin with the frame count
        // at 1, and the first frame they run is number 2.
        Frames(1);
        Take();
    }

    // Has to stay declared before mWorker: members are initialised in declaration order, and the
    // worker is made as a child of this object.
    GameObject& mParent;
    Worker& mWorker;
};

TEST_F(TaskTest, FirstStepRunsInsideTheStartAndNextFrameResumesAfterOnFrame) {
    mEngine.AddSystem(std::make_unique<DrawMarker>(mJournal));
    TaskHandle handle = mWorker.StartTask(mWorker.Steps("a"));
    // The first step is already in the journal before a frame has run, so StartTask itself ran the
    // coroutine up to its first wait.
    EXPECT_EQ(Take(), (Journal{"a.1"}));
    EXPECT_TRUE(handle.running());
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"frame", "a.2", "draw"}));
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"frame", "a.3", "draw"}));
    // A task that reaches its end clears its handles by itself; the handle was never stopped.
    EXPECT_FALSE(handle.running());
    EXPECT_FALSE(handle);
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"frame", "draw"}));
}

TEST_F(TaskTest, WaitsResumeByTheirOwnClock) {
    mEngine.AddSystem(std::make_unique<DrawMarker>(mJournal));
    mWorker.setEnabled(false);  // no "frame" entries; tasks go on
    mWorker.StartTask(mWorker.GameWait(0.5));
    mWorker.StartTask(mWorker.GameWait(0.0));
    mWorker.StartTask(mWorker.EndOfFrames());
    Frames(1);
    // A wait of zero still gives way until the next frame. It resumes ahead of drawing, and the
    // end-of-frame wait resumes after it.
    EXPECT_EQ(Take(), (Journal{"game 2", "draw", "end 2"}));
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"draw", "end 3"})) << "awaited at the end of a frame: the next one";
    // Brings the count from 3 to 30. The 0.5 s wait began in frame 1 and takes 30 frames of 1/60
    // s, so it is due in frame 31.
    Frames(27);
    Take();
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"game 31", "draw"})) << "0.5 s after the start in frame 1";

    // Game time stands still; real time goes on.
    mWorker.StartTask(mWorker.GameWait(0.25));
    mWorker.StartTask(mWorker.RealWait(0.25));
    for (int i = 0; i < 3; ++i) {
        mRunner.clock().Advance(0.1);
        mEngine.RunFrame(0.0);
    }
    // Real time reaches 0.1, 0.2 and 0.3 s in frames 32, 33 and 34, so the 0.25 s wait ends in the
    // third. The game wait stays pending, as no game time passed.
    EXPECT_EQ(Take(), (Journal{"draw", "draw", "real 34", "draw"}));
}

TEST_F(TaskTest, StoppedTasksNeverResume) {
    struct Case {
        const char* what;
        std::function<void(GameObject&, Worker&, TaskHandle&)> act;
        // Reverses the switch made by act, to show that a stopped task does not come back when its
        // object is active again.
        std::function<void(GameObject&, Worker&)> undo;
        bool stops;
    };
    const Case cases[] = {
        {"StopAllTasks", [](GameObject&, Worker& w, TaskHandle&) { w.StopAllTasks(); },
         [](GameObject&, Worker&) {}, true},
        {"handle Stop", [](GameObject&, Worker&, TaskHandle& h) { h.Stop(); },
         [](GameObject&, Worker&) {}, true},
        {"object inactive",
         [](GameObject&, Worker& w, TaskHandle&) { w.gameObject().SetActive(false); },
         [](GameObject&, Worker& w) { w.gameObject().SetActive(true); }, true},
        {"parent inactive", [](GameObject& p, Worker&, TaskHandle&) { p.SetActive(false); },
         [](GameObject& p, Worker&) { p.SetActive(true); }, true},
        {"component disabled", [](GameObject&, Worker& w, TaskHandle&) { w.setEnabled(false); },
         [](GameObject&, Worker& w) { w.setEnabled(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Repeated in each round because a case may have switched the component on again, as the
        // last one does in its undo.
        mWorker.setEnabled(false);  // keep "frame" out of the journal
        TaskHandle handle = mWorker.StartTask(mWorker.Ticker());
        Frames(1);
        EXPECT_EQ(Take(), (Journal{"tick"}));
        c.act(mParent, mWorker, handle);
        Frames(2);
        c.undo(mParent, mWorker);
        mWorker.setEnabled(false);
        Frames(2);
        const Journal journal = Take();
        const auto ticks = std::count(journal.begin(), journal.end(), "tick");
        // Two frames after act and two after undo make four ticks for a task that went on, and
        // none for one that was stopped.
        EXPECT_EQ(ticks, c.stops ? 0 : 4);
        EXPECT_EQ(handle.running(), !c.stops);
        // One entry when stopped, so the coroutine was destroyed exactly once; none while it is
        // still running.
        EXPECT_EQ(std::count(journal.begin(), journal.end(), "guard gone"), c.stops ? 1 : 0);
        // Ends the ticker that the disabled case leaves running; Take() then drops its last entry.
        mWorker.StopAllTasks();
        Take();
    }
}

TEST_F(TaskTest, DestroyEndsTasksAtTheFrameEnd) {
    TaskHandle handle = mWorker.StartTask(mWorker.Ticker());
    mWorker.setEnabled(false);
    Destroy(mWorker);
    Frames(1);
    // The task still gets its tick in the frame in which destruction was asked for, and is freed
    // at the end of it. From here on mWorker names a destroyed component and must not be used.
    EXPECT_EQ(Take(), (Journal{"tick", "guard gone"}));
    EXPECT_FALSE(handle.running());
    Frames(2);
    EXPECT_TRUE(mJournal.empty());
}

TEST_F(TaskTest, HandleCanBeTestedAndClearedWithoutStoppingTheTask) {
    mWorker.setEnabled(false);
    TaskHandle none;
    EXPECT_FALSE(none.running());
    none.Stop();  // nothing to stop

    TaskHandle handle = mWorker.StartTask(mWorker.Ticker());
    TaskHandle copy = handle;
    // Lets go of the task through this handle alone; the copy still refers to it and the ticker
    // keeps running.
    handle.Clear();
    EXPECT_FALSE(handle);
    EXPECT_TRUE(copy);
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"tick"}));

    // A handle outlives its task, and a task record reused by another task.
    copy.Stop();
    Take();
    // The old handle must not take this new task for its own, even if the engine keeps it in the
    // same record.
    TaskHandle next = mWorker.StartTask(mWorker.Ticker());
    EXPECT_FALSE(copy);
    EXPECT_TRUE(next);
}

TEST_F(TaskTest, SubTasksRunAsPartOfTheirTask) {
    mWorker.setEnabled(false);
    mWorker.StartTask(mWorker.Outer(false));
    // With no wait inside, the sub-task and the rest of its caller run through within StartTask.
    EXPECT_EQ(Take(), (Journal{"outer", "inner", "inner after", "outer after"}));
    TaskHandle handle = mWorker.StartTask(mWorker.Outer(true));
    EXPECT_EQ(Take(), (Journal{"outer", "inner"}));
    Frames(1);
    // One frame is enough for both: when the inner part ends, the outer one continues at once and
    // does not wait for another frame.
    EXPECT_EQ(Take(), (Journal{"inner after", "outer after"}));
    EXPECT_FALSE(handle);

    mWorker.StartTask(mWorker.Outer(true));
    // Stops the outer task while it is held up in the inner one; neither may write its second
    // entry.
    mWorker.StopAllTasks();
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"outer", "inner"}));
}

TEST_F(TaskTest, ATaskStoppingItselfEndsAtItsNextWait) {
    mWorker.setEnabled(false);
    TaskHandle handle = mWorker.StartTask(mWorker.StopsItself());
    // Already ended when StartTask returns, since the first wait after the stop was reached during
    // the first step.
    EXPECT_FALSE(handle);
    Frames(2);
    EXPECT_EQ(Take(), (Journal{"before", "after stop"}));
}

TEST_F(TaskTest, FailuresAndRefusedStartsAreLogged) {
    LogCapture log;
    mWorker.setEnabled(false);
    mWorker.StartTask(mWorker.Throws());
    Frames(1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Task of Worker on \"worker\" failed: boom"));

    mParent.SetActive(false);
    // The object is inactive through its parent, so the start is refused. "x.1" is missing from
    // the journal, so not even the first step ran, and the refusal is logged as a warning.
    TaskHandle refused = mWorker.StartTask(mWorker.Steps("x"));
    EXPECT_FALSE(refused);
    EXPECT_TRUE(mJournal.empty());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(TaskTest, TimedCallsRunAfterTasksOnGameTime) {
    mEngine.AddSystem(std::make_unique<DrawMarker>(mJournal));
    mWorker.setEnabled(false);
    // 0.3 s is 18 frames of 1/60 s; counted from frame 1, the call is due in frame 19.
    TimerHandle call = mEngine.CallAfter(
        0.3, [this] { mJournal.push_back("call " + std::to_string(mEngine.frameCount())); });
    TimerHandle cancelled = mWorker.CallAfter(0.1, [this] { mJournal.push_back("cancelled"); });
    EXPECT_TRUE(call.pending());
    cancelled.Cancel();
    EXPECT_FALSE(cancelled);
    Frames(17);
    Take();
    // Started after frame 18, so it resumes in frame 19 together with the timed call and shows
    // which of the two goes first.
    mWorker.StartTask(mWorker.GameWait(0.0));
    Frames(1);
    EXPECT_EQ(Take(), (Journal{"game 19", "call 19", "draw"}));
    EXPECT_FALSE(call.pending());
}

}  // namespace
}  // namespace vorlix
