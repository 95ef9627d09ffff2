#pragma once

#include <string>

#include "platform/services/analytics/AnalyticsRecord.h"

namespace vorlix {

// The text of one analytics line: {"time":…,"event":…,"params":{…}} with typed values and a
// newline, as nlohmann-json dumps it compactly (text that is not UTF-8 with replacement
// characters). Written into a string the caller keeps, so that an event whose texts are
// UTF-8 and whose numbers are whole allocates nothing once the string has grown to its size;
// other values go through the JSON library.
class AnalyticsLine {
public:
    // Replaces the contents of `out` with the line.
    static void Write(const AnalyticsRecord& record, std::string& out);
};

}  // namespace vorlix
