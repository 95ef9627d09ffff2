#pragma once

#include <string>
#include <vector>

#include "platform/engine/Ref.h"
#include "services/NumbersBase.h"

namespace vorlix {

class EventNumbers;

// The hub of the event analytics: the sink is made on first use and kept for the process.
class Numbers {
public:
    static void ActivateEventNumbers();
    static void SendAnalyticsEvent(const std::string& key, const NumbersData& data = {});

    static const std::vector<Ref<NumbersBase>>& numbersServices() { return mNumbersServices; }
    static EventNumbers* eventNumbers();

private:
    static inline std::vector<Ref<NumbersBase>> mNumbersServices;
    static inline Ref<EventNumbers> mEventNumbers;
};

}  // namespace vorlix
