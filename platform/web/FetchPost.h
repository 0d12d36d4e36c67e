#pragma once
// Posts event batches with the browser's fetch, gzip-compressed by the
// browser's CompressionStream where it has one. The browser checks the
// collector's certificate itself; the CA file setting is for the desktop.
#include <optional>
#include <string>

#include "platform/services/AnalyticsUploader.h"

namespace platform::web {

class FetchPost : public EventPost {
public:
    explicit FetchPost(CollectorSettings settings);
    ~FetchPost() override;
    FetchPost(const FetchPost&) = delete;
    FetchPost& operator=(const FetchPost&) = delete;

    void start(std::string body) override;
    std::optional<Result> finished() override;
    void cancel() override { waiting_ = 0; }

    // The page's answer for request id (status 0: no answer).
    void done(int id, int status);

private:
    CollectorSettings settings_;
    int next_ = 0;
    int waiting_ = 0; // the id in flight, 0 for none
    std::optional<Result> result_;
};

// The page was hidden: send what waits now, while the page may still run.
void flushAnalyticsOnHide(AnalyticsUploader* uploader);

} // namespace platform::web
