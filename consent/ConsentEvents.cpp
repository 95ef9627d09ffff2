/*
 * Passes consent events to one process-wide sender, or logs them as a single line while none is
 * set.
 */
#include "consent/ConsentEvents.h"

#include "platform/Log.h"

namespace vorlix {

namespace {

ConsentEvents::Sender& CurrentSender() {
    // Built on the first call, so it is ready even during static initialisation.
    static ConsentEvents::Sender sender;
    return sender;
}

}  // namespace

void ConsentEvents::SetSender(Sender sender) {
    CurrentSender() = std::move(sender);
}

void ConsentEvents::Send(const std::string& key, const Data& data) {
    if (CurrentSender()) {
        CurrentSender()(key, data);
        return;
    }
    std::string line = "Consent event (no analytics connected): " + key;
    for (const auto& [name, value] : data) {
        line += " " + name + "=" + value;
    }
    Log::Info(line);
}

}  // namespace vorlix
