#pragma once
// Where play events are uploaded, from content/analytics.json.
#include <cstdint>
#include <string>

namespace content {

struct AnalyticsContent {
    bool enabled = true;      // false: the events stay on the device, nothing is sent
    std::string collectorUrl; // https address of the collector; empty: nothing is sent
    std::string caFile;       // authority that signed the collector's certificate; empty: the system's
    std::string tokenFile;    // file holding the collector's access token; empty: none is sent
    int batchMax = 500;
    int intervalSeconds = 30;
    int64_t outboxCap = 10000;

    bool uploads() const { return enabled && !collectorUrl.empty(); }
};

// Loads and checks the file; every field is optional and unknown ones are
// refused. On failure returns false with one line naming the file and field.
bool loadAnalyticsContent(const std::string& path, AnalyticsContent& out, std::string& error);

// The environment may point a run elsewhere (a test collector):
// PICTOLINK_ANALYTICS_URL, PICTOLINK_ANALYTICS_CA_FILE and
// PICTOLINK_ANALYTICS_TOKEN_FILE replace the file's fields when set.
void applyAnalyticsEnvironment(AnalyticsContent& content);

} // namespace content
