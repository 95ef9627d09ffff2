#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorlix {

// Where the consent screen's event goes: the game's event analytics, connected by whoever
// assembles the game. Parameters are text, in order. Without a sender the event is logged.
class ConsentEvents {
public:
    using Data = std::vector<std::pair<std::string, std::string>>;
    using Sender = std::function<void(const std::string& key, const Data& data)>;

    ConsentEvents() = delete;

    static void SetSender(Sender sender);
    static void Send(const std::string& key, const Data& data);
};

}  // namespace vorlix
