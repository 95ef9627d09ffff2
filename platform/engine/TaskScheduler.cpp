/*
 * Parks suspended coroutines in waiting lists and resumes them frame by frame, alongside plain
 * functions that run once after a delay. Start takes the coroutine out of its Task, links a record
 * into the owner's list and runs the first step; a wait then files an entry with the record and
 * its generation. ResumeDue and ResumeEndOfFrame drain those lists through Resume, which releases
 * the record once the task has finished or been stopped. Stopping leaves the entry behind: freeing
 * the record moves its generation on, so the stale entry is skipped even when the record already
 * serves another task.
 */
#include "platform/engine/TaskScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/engine/Component.h"
#include "platform/base/Log.h"

namespace vorlix::detail {
namespace {

// Process-wide pools, never freed: handles may outlive their engine.
template <typename R>
class RecordPool {
public:
    static R& Allocate() {
        if (sRecords == nullptr) {
            sRecords = new std::vector<std::unique_ptr<R>>();
            sFree = new std::vector<R*>();
        }
        // Each record is its own allocation, so its address holds while the vector grows; handles
        // and list entries keep plain pointers to it.
        if (sFree->empty()) {
            sRecords->push_back(std::make_unique<R>());
            return *sRecords->back();
        }
        R* record = sFree->back();
        sFree->pop_back();
        return *record;
    }
    static void Free(R& record) {
        record.live = false;
        // On overflow the generation goes to 1, skipping 0, which a default handle holds.
        if (++record.generation == 0) {
            record.generation = 1;
        }
        sFree->push_back(&record);
    }

private:
    static inline std::vector<std::unique_ptr<R>>* sRecords = nullptr;
    static inline std::vector<R*>* sFree = nullptr;
};

// The comparison is false for NaN too, so NaN and negative waits become 0 and the heap order stays
// well defined.
double NonNegative(double seconds) {
    return seconds > 0.0 ? seconds : 0.0;
}

}  // namespace

// A started coroutine belongs to its record, not to a Task, so frames still waiting are destroyed
// here.
TaskScheduler::~TaskScheduler() {
    for (const Timed& entry : mCallTimed) {
        auto* call = static_cast<CallRecord*>(entry.record);
        if (Alive(call, entry.generation)) {
            Cancel(*call);
        }
    }
    auto releaseWaiting = [this](const std::vector<Waiting>& list) {
        for (const Waiting& entry : list) {
            if (Alive(entry.record, entry.generation)) {
                Release(*entry.record);
            }
        }
    };
    releaseWaiting(mNextFrame);
    releaseWaiting(mEndOfFrame);
    for (const auto* heap : {&mGameTimed, &mRealTimed}) {
        for (const Timed& entry : *heap) {
            auto* record = static_cast<TaskRecord*>(entry.record);
            if (Alive(record, entry.generation)) {
                Release(*record);
            }
        }
    }
}

TaskHandle TaskScheduler::Start(Component& owner, Task task) {
    Task::Handle handle = task.Release();
    if (!handle) {
        return {};
    }
    TaskRecord& record = RecordPool<TaskRecord>::Allocate();
    record.root = handle;
    record.current = handle;
    record.owner = &owner;
    record.scheduler = this;
    record.live = true;
    record.finished = false;
    record.running = false;
    record.stopRequested = false;
    record.resumeParent = false;
    record.previousOfOwner = nullptr;
    record.nextOfOwner = owner.mTasks;
    if (owner.mTasks != nullptr) {
        owner.mTasks->previousOfOwner = &record;
    }
    owner.mTasks = &record;
    handle.promise().record = &record;
    // Taken before the first step: a task that ends inside Resume is freed there and its
    // generation moves on, say from 1 to 2, so the returned handle, still holding 1, reads as not
    // running.
    TaskHandle result(&record, record.generation);
    Resume(record);
    return result;
}

void TaskScheduler::Resume(TaskRecord& record) {
    record.running = true;
    record.current.resume();
    // A sub-task that had waited and ended in this step has set current to its parent. A stop
    // request breaks the loop before the parent runs on.
    while (record.resumeParent && !record.finished && !record.stopRequested) {
        record.resumeParent = false;
        record.current.resume();
    }
    record.running = false;
    if (record.finished) {
        // A sub-task's exception is rethrown in its parent, so it reaches the root only if no task
        // on the way catches it. It is logged before Release, which clears the owner and destroys
        // the promise.
        if (std::exception_ptr error = record.root.promise().error) {
            std::string what = "unknown exception";
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& exception) {
                what = exception.what();
            } catch (...) {
            }
            const Component& owner = *record.owner;
            Log::Error("Task of " + owner.typeName() + " on \"" + owner.gameObject().name() +
                       "\" failed: " + what);
        }
        Release(record);
    } else if (record.stopRequested) {
        Release(record);
    }
}

void TaskScheduler::Release(TaskRecord& record) {
    if (!record.live) {
        return;
    }
    if (Component* owner = record.owner) {
        if (record.previousOfOwner != nullptr) {
            record.previousOfOwner->nextOfOwner = record.nextOfOwner;
        } else {
            owner->mTasks = record.nextOfOwner;
        }
        if (record.nextOfOwner != nullptr) {
            record.nextOfOwner->previousOfOwner = record.previousOfOwner;
        }
    }
    // Destroying the frame can run code that calls back into the scheduler, so the record is
    // unlinked and cleared first. It joins the pool last: a task started by such a destructor gets
    // another record.
    Task::Handle root = record.root;
    record.root = {};
    record.current = {};
    record.owner = nullptr;
    record.previousOfOwner = nullptr;
    record.nextOfOwner = nullptr;
    // Marked dead before the frame goes, so destructors of the task's locals see it stopped.
    record.live = false;
    root.destroy();
    RecordPool<TaskRecord>::Free(record);
}

void TaskScheduler::Stop(TaskRecord& record) {
    if (!record.live) {
        return;
    }
    if (record.running) {
        // It is on the stack now: it ends at its next wait instead.
        record.stopRequested = true;
        return;
    }
    Release(record);
}

// Running tasks are only marked and stay linked until their step returns to Resume. After each
// Release the walk restarts at the head, because destructors of the task's locals may have changed
// the list.
void TaskScheduler::StopAll(Component& owner) {
    for (;;) {
        TaskRecord* record = owner.mTasks;
        while (record != nullptr && record->running) {
            record->stopRequested = true;
            record = record->nextOfOwner;
        }
        if (record == nullptr) {
            return;
        }
        Release(*record);
    }
}

void TaskScheduler::WaitNextFrame(TaskRecord& record) {
    mNextFrame.push_back({&record, record.generation, mTime.frameCount()});
}

void TaskScheduler::WaitGameSeconds(TaskRecord& record, double seconds) {
    PushTimed(mGameTimed, mTime.gameTime() + NonNegative(seconds), &record, record.generation);
}

void TaskScheduler::WaitRealSeconds(TaskRecord& record, double seconds) {
    PushTimed(mRealTimed, mTime.realTime() + NonNegative(seconds), &record, record.generation);
}

void TaskScheduler::WaitEndOfFrame(TaskRecord& record) {
    mEndOfFrame.push_back({&record, record.generation, mTime.frameCount()});
}

void TaskScheduler::PushTimed(std::vector<Timed>& heap, double due, void* record,
                              std::uint32_t generation) {
    // The sequence breaks ties, so waits due at the same time end in the order they began.
    heap.push_back({due, ++mSequence, mTime.frameCount(), record, generation});
    std::push_heap(heap.begin(), heap.end(), Later);
}

void TaskScheduler::TakeDue(std::vector<Timed>& heap, double now) {
    const std::uint64_t frame = mTime.frameCount();
    // With a due time of 0.5, a clock at 0.4999995 already counts.
    while (!heap.empty() && heap.front().due <= now + TIME_TOLERANCE) {
        std::pop_heap(heap.begin(), heap.end(), Later);
        const Timed entry = heap.back();
        heap.pop_back();
        // A wait begun in this frame ends in a later one, however short it is.
        (entry.frame >= frame ? mTimedLater : mTimedScratch).push_back(entry);
    }
    // Put back only after the loop: still due, they would return to the front and be popped again
    // without end. This happens when a task resumed from a game-time wait awaits
    // WaitRealSeconds{0}, just before the real-time list is taken.
    for (const Timed& entry : mTimedLater) {
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), Later);
    }
    mTimedLater.clear();
}

void TaskScheduler::ResumeTimed(std::vector<Timed>& heap, double now) {
    TakeDue(heap, now);
    for (std::size_t i = 0; i < mTimedScratch.size(); ++i) {
        auto* record = static_cast<TaskRecord*>(mTimedScratch[i].record);
        if (Alive(record, mTimedScratch[i].generation)) {
            Resume(*record);
        }
    }
    // RunCalls shares this scratch list, so it must be empty before the next TakeDue appends to
    // it.
    mTimedScratch.clear();
}

void TaskScheduler::ResumeDue() {
    const std::uint64_t frame = mTime.frameCount();
    // Swapped out first, so a task that awaits NextFrame again lands in mNextFrame, not in the
    // list being walked.
    mWaitingScratch.swap(mNextFrame);
    for (std::size_t i = 0; i < mWaitingScratch.size(); ++i) {
        const Waiting entry = mWaitingScratch[i];
        if (!Alive(entry.record, entry.generation)) {
            continue;
        }
        // The wait began earlier in this same frame, for instance in a task started before this
        // step, so it is kept for the next one.
        if (entry.frame >= frame) {
            mNextFrame.push_back(entry);
            continue;
        }
        Resume(*entry.record);
    }
    mWaitingScratch.clear();
    ResumeTimed(mGameTimed, mTime.gameTime());
    ResumeTimed(mRealTimed, mTime.realTime());
    RunCalls();
}

void TaskScheduler::ResumeEndOfFrame() {
    mWaitingScratch.swap(mEndOfFrame);
    for (std::size_t i = 0; i < mWaitingScratch.size(); ++i) {
        const Waiting entry = mWaitingScratch[i];
        if (Alive(entry.record, entry.generation)) {
            Resume(*entry.record);
        }
    }
    mWaitingScratch.clear();
}

TimerHandle TaskScheduler::CallAfter(double seconds, std::function<void()> function,
                                     Component* owner) {
    CallRecord& call = RecordPool<CallRecord>::Allocate();
    call.function = std::move(function);
    call.owner = owner;
    // Remembers that there was an owner, since a Ref gone stale reads as none, just like a call
    // made without one.
    call.owned = owner != nullptr;
    call.live = true;
    PushTimed(mCallTimed, mTime.gameTime() + NonNegative(seconds), &call, call.generation);
    return TimerHandle(&call, call.generation);
}

void TaskScheduler::Cancel(CallRecord& call) {
    if (!call.live) {
        return;
    }
    call.function = nullptr;
    call.owner = nullptr;
    RecordPool<CallRecord>::Free(call);
}

void TaskScheduler::RunCalls() {
    TakeDue(mCallTimed, mTime.gameTime());
    for (std::size_t i = 0; i < mTimedScratch.size(); ++i) {
        auto* call = static_cast<CallRecord*>(mTimedScratch[i].record);
        if (!Alive(call, mTimedScratch[i].generation)) {
            continue;
        }
        const bool ownerGone = call->owned && !call->owner;
        // The function is moved out and the record freed before the call, so inside it the handle
        // already reads as not pending and a new CallAfter may reuse the record.
        std::function<void()> function = std::move(call->function);
        Cancel(*call);
        if (ownerGone || !function) {
            continue;
        }
        try {
            function();
        } catch (const std::exception& exception) {
            Log::Error(std::string("Timed call failed: ") + exception.what());
        } catch (...) {
            Log::Error("Timed call failed");
        }
    }
    mTimedScratch.clear();
}

// Entries of stopped tasks count until they are taken out of their lists; timed calls do not
// count.
std::size_t TaskScheduler::waitingCount() const {
    return mNextFrame.size() + mEndOfFrame.size() + mGameTimed.size() + mRealTimed.size();
}

}  // namespace vorlix::detail

namespace vorlix {

void TimerHandle::Cancel() {
    // The record may already serve a later call; pending compares generations, so an old handle
    // leaves that one alone.
    if (pending()) {
        detail::TaskScheduler::Cancel(*mRecord);
    }
}

}  // namespace vorlix
