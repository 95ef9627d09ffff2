#include "platform/engine/Task.h"

#include "platform/engine/TaskScheduler.h"

namespace vorlix {

void Task::FinalAwaiter::await_suspend(Handle handle) noexcept {
    promise_type& promise = handle.promise();
    detail::TaskRecord* record = promise.record;
    if (record == nullptr) {
        return;
    }
    if (promise.parent) {
        // Whoever resumed this sub-task resumes its parent next (see SubTaskAwaiter and
        // TaskScheduler::Resume): a loop, not a nested resume.
        record->current = promise.parent;
        record->resumeParent = true;
    } else {
        record->finished = true;
    }
}

bool Task::SubTaskAwaiter::await_suspend(Handle parent) {
    detail::TaskRecord* record = parent.promise().record;
    if (record->stopRequested) {
        return true;  // stopped during this step: the sub-task never begins
    }
    promise_type& promise = child.promise();
    promise.parent = parent;
    promise.record = record;
    record->current = child;
    child.resume();
    if (child.done()) {
        record->resumeParent = false;
        record->current = parent;
        // A stop asked for during the sub-task ends the task here.
        return record->stopRequested;
    }
    return true;
}

void NextFrame::await_suspend(Task::Handle handle) const {
    detail::TaskRecord& record = *handle.promise().record;
    record.current = handle;
    record.scheduler->WaitNextFrame(record);
}

void WaitSeconds::await_suspend(Task::Handle handle) const {
    detail::TaskRecord& record = *handle.promise().record;
    record.current = handle;
    record.scheduler->WaitGameSeconds(record, seconds);
}

void WaitRealSeconds::await_suspend(Task::Handle handle) const {
    detail::TaskRecord& record = *handle.promise().record;
    record.current = handle;
    record.scheduler->WaitRealSeconds(record, seconds);
}

void EndOfFrame::await_suspend(Task::Handle handle) const {
    detail::TaskRecord& record = *handle.promise().record;
    record.current = handle;
    record.scheduler->WaitEndOfFrame(record);
}

void TaskHandle::Stop() {
    if (running()) {
        mRecord->scheduler->Stop(*mRecord);
    }
}

}  // namespace vorlix
