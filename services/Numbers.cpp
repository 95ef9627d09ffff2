/*
 * Creates the EventNumbers sink on demand and routes analytics events to it. Both the sink and the
 * list of services are held as Refs, which turn empty once their target is gone.
 */
#include "services/Numbers.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "services/EventNumbers.h"

namespace vorlix {

EventNumbers* Numbers::eventNumbers() {
    return mEventNumbers.get();
}

void Numbers::ActivateEventNumbers() {
    // An empty Ref means no sink was made yet or its engine has gone; either way a new one is
    // made.
    if (mEventNumbers) {
        return;
    }
    Engine* engine = Engine::Current();
    if (engine == nullptr) {
        return;
    }
    // Sinks of an engine that is gone (tests make several) are forgotten.
    std::erase_if(mNumbersServices, [](const Ref<NumbersBase>& sink) { return !sink; });
    GameObject& object = engine->CreateObject("EventNumbers");
    object.setSurvivesSceneLoad(true);
    EventNumbers& sink = object.AddComponent<EventNumbers>();
    mEventNumbers = &sink;
    mNumbersServices.emplace_back(&sink);
}

void Numbers::SendAnalyticsEvent(const std::string& key, const NumbersData& data) {
    if (!mEventNumbers) {
        ActivateEventNumbers();
    }
    // Checked again because activation does nothing without a current engine; the event is then
    // dropped.
    if (EventNumbers* sink = mEventNumbers.get()) {
        sink->SendEvent(key, data);
    }
}

}  // namespace vorlix
