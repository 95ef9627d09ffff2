#pragma once

#include "services/NumbersBase.h"

namespace vorlix {

// The event analytics service's sink. A value whose text reads as a number goes out as a
// number, every other value as its text.
class EventNumbers : public NumbersBase {
public:
    void SendEvent(const std::string& key, const NumbersData& data) override;
};

}  // namespace vorlix
