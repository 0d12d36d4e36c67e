#pragma once
// The game's analytics for one run: the outbox in the save database and, when
// a collector is configured, the uploads to it. The app makes one, polls it
// after every frame and lets it go at exit.
#include <memory>
#include <string>
#include <vector>

#include "AnalyticsOutbox.h"
#include "AnalyticsUploader.h"

namespace platform {

struct AnalyticsRunSettings {
    std::string collectorUrl; // empty: the events stay in the outbox
    std::string caFile;
    std::string token;
    UploadTiming timing;
    int64_t outboxCap = AnalyticsOutbox::kDefaultCap;
};

class AnalyticsRun {
public:
    // post: how batches go out (libcurl on the desktop, fetch in the browser);
    // it is used only when settings name a collector.
    AnalyticsRun(std::shared_ptr<sqlite3> db, const AnalyticsRunSettings& settings, std::unique_ptr<EventPost> post);
    ~AnalyticsRun();
    AnalyticsRun(const AnalyticsRun&) = delete;
    AnalyticsRun& operator=(const AnalyticsRun&) = delete;

    AnalyticsOutbox& outbox() { return *outbox_; }
    AnalyticsUploader* uploader() { return uploader_.get(); }
    // After each frame, with whether the game has the focus: losing it (the
    // window minimised or covered, the app sent to the background) sends at once.
    void afterFrame(bool focused);
    int64_t msUntilNextCheck() const;
    // The last chance at exit, at most ms.
    void finish(int64_t ms);

private:
    std::unique_ptr<AnalyticsOutbox> outbox_;
    std::unique_ptr<EventPost> post_;
    std::unique_ptr<AnalyticsUploader> uploader_;
    bool finished_ = false;
    bool focused_ = true;
};

} // namespace platform
