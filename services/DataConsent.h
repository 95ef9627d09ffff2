#pragma once

namespace vorlix {

class Engine;

// The player's answer on the consent screen, as the analytics services obey it: nothing is
// recorded or sent unless the player has agreed (the answer is 1 under "ads-consent"), and a
// refusal deletes what was recorded on this device.
class DataConsent {
public:
    static constexpr const char* PREF_KEY = "ads-consent";

    DataConsent() = delete;

    // Whether the current engine's player has agreed.
    static bool Granted();
    // Stores the answer and applies it at once. A refusal given as the first answer also
    // turns the automatic sign-in off (signing in stays the player's explicit choice).
    static void Answer(Engine& engine, bool accepted);
};

}  // namespace vorlix
