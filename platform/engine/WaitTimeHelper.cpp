/*
 * Runs a function after a delay in game time, as a task started on the helper that GetInstance
 * returns; an empty function is skipped.
 */
#include "platform/engine/WaitTimeHelper.h"

namespace vorlix {

void WaitTimeHelper::ScheduleNewFunctionCall(double waitTime, std::function<void()> function) {
    WaitTimeHelper& helper = GetInstance();
    helper.StartTask(helper.CallLater(waitTime, std::move(function)));
}

Task WaitTimeHelper::CallLater(double waitTime, std::function<void()> function) {
    co_await WaitSeconds{waitTime};
    if (function) {
        function();
    }
}

}  // namespace vorlix
