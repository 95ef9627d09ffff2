#pragma once

#include <vector>

#include "platform/services/analytics/Analytics.h"

namespace vorlix {

// Analytics for tests: every record kept in memory, by service.
class RecordedAnalytics final : public Analytics {
public:
    struct Entry {
        AnalyticsChannel channel;
        AnalyticsRecord record;
    };

    const std::vector<Entry>& entries() const { return mEntries; }
    // The records of one service, in order.
    std::vector<AnalyticsRecord> Records(AnalyticsChannel channel) const {
        std::vector<AnalyticsRecord> records;
        for (const Entry& entry : mEntries) {
            if (entry.channel == channel) {
                records.push_back(entry.record);
            }
        }
        return records;
    }
    void Clear() { mEntries.clear(); }
    void DeleteRecorded() override { Clear(); }

protected:
    void Write(AnalyticsChannel channel, const AnalyticsRecord& record) override {
        mEntries.push_back({channel, record});
    }

private:
    std::vector<Entry> mEntries;
};

}  // namespace vorlix
