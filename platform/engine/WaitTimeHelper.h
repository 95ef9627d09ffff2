#pragma once

#include <functional>

#include "platform/engine/Singleton.h"
#include "platform/engine/Task.h"

namespace vorlix {

// Delayed calls on game time, run by a task on the one (created on first use) helper.
class WaitTimeHelper : public Singleton<WaitTimeHelper> {
public:
    static void ScheduleNewFunctionCall(double waitTime, std::function<void()> function);

private:
    Task CallLater(double waitTime, std::function<void()> function);
};

}  // namespace vorlix
