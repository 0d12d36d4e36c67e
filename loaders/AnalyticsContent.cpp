/*
 * Loads the upload settings from JSON over the defaults of AnalyticsContent, and lets environment
 * variables replace three of them. The readers treat a missing field as success and leave its
 * default alone, so an empty object is a valid file. Loading fills a local copy and hands it over
 * only when every check has passed. The environment step is a separate call that has to come after
 * loading, since a successful load overwrites the whole struct.
 */
#include "loaders/AnalyticsContent.h"

#include <cstdlib>

#include "loaders/ContentFile.h"

namespace content {

namespace {

using nlohmann::json;

bool readText(ContentFile& report, const json& doc, const char* field, std::string& out) {
    const auto it = doc.find(field);
    if (it == doc.end()) return true;
    if (!it->is_string()) return report.fail(field, "expected text, found " + it->dump());
    out = it->get<std::string>();
    // The bytes are read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and
    // fall below 0x20. A tab (0x09) or a line break is refused.
    for (unsigned char c : out) {
        if (c < 0x20 || c == 0x7f) return report.fail(field, "must not hold control characters");
    }
    return true;
}

// The bounds must fit T, because the cast does not check: 500 and 3600 fit the int fields.
template <class T>
bool readNumber(ContentFile& report, const json& doc, const char* field, int64_t lo, int64_t hi, T& out) {
    const auto it = doc.find(field);
    if (it == doc.end()) return true;
    const auto n = wholeNumber(*it, lo, hi);
    if (!n)
        return report.fail(field, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = static_cast<T>(*n);
    return true;
}

} // namespace

bool loadAnalyticsContent(const std::string& path, AnalyticsContent& out, std::string& error) {
    ContentFile report("content/analytics.json", path);
    return guarded(report.file(), error, [&] {
        const auto doc = report.parse();
        AnalyticsContent c;
        bool ok = doc.has_value();
        if (ok && !doc->is_object()) ok = report.fail("", "expected an object");
        if (ok) {
            for (const auto& [key, value] : doc->items()) {
                // A new setting must be added to this list as well as read below, or files that
                // use it are refused.
                if (key != "enabled" && key != "collectorUrl" && key != "caFile" && key != "tokenFile" &&
                    key != "batchMax" && key != "intervalSeconds" && key != "outboxCap")
                    ok = ok && report.fail(key, "unknown field");
            }
        }
        if (ok && doc->contains("enabled")) {
            if (!(*doc)["enabled"].is_boolean()) {
                ok = report.fail("enabled", "expected true or false");
            } else {
                c.enabled = (*doc)["enabled"].get<bool>();
            }
        }
        ok = ok && readText(report, *doc, "collectorUrl", c.collectorUrl) &&
             readText(report, *doc, "caFile", c.caFile) && readText(report, *doc, "tokenFile", c.tokenFile) &&
             readNumber(report, *doc, "batchMax", 1, 500, c.batchMax) &&
             readNumber(report, *doc, "intervalSeconds", 1, 3600, c.intervalSeconds) &&
             readNumber(report, *doc, "outboxCap", 100, 1000000, c.outboxCap);
        // rfind with position 0 can match only at the very start, so this is a prefix test. An
        // empty address passes, as it means nothing is sent.
        if (ok && !c.collectorUrl.empty() && c.collectorUrl.rfind("https://", 0) != 0)
            ok = report.fail("collectorUrl", "must be an https address");
        if (!ok) {
            error = report.error();
            return false;
        }
        out = c;
        return true;
    });
}

void applyAnalyticsEnvironment(AnalyticsContent& content) {
    auto take = [](const char* name, std::string& field) {
        // A variable that is set but empty counts as unset and keeps the file's value, so the
        // environment cannot blank a field.
        if (const char* v = std::getenv(name); v != nullptr && v[0] != '\0') field = v;
    };
    take("PICTOLINK_ANALYTICS_URL", content.collectorUrl);
    take("PICTOLINK_ANALYTICS_CA_FILE", content.caFile);
    take("PICTOLINK_ANALYTICS_TOKEN_FILE", content.tokenFile);
}

} // namespace content
