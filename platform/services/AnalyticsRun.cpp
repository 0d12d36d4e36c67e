#include "AnalyticsRun.h"

#include <chrono>

namespace platform {

namespace {

int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace

AnalyticsRun::AnalyticsRun(std::shared_ptr<sqlite3> db, const AnalyticsRunSettings& settings,
                           std::unique_ptr<EventPost> post)
    : outbox_(std::make_unique<AnalyticsOutbox>(std::move(db), nowMs, nullptr, settings.outboxCap)) {
    // No collector, nothing sent: the events wait in the outbox for a build that has one.
    if (settings.collectorUrl.empty() || !post) return;
    post_ = std::move(post);
    uploader_ = std::make_unique<AnalyticsUploader>(*outbox_, *post_, nowMs, settings.timing);
}

AnalyticsRun::~AnalyticsRun() {
    // The request in flight is given up before the outbox it reports to goes.
    if (post_) post_->cancel();
    uploader_.reset();
    post_.reset();
}

void AnalyticsRun::afterFrame(bool focused) {
    if (!uploader_) return;
    if (focused_ && !focused) uploader_->flushSoon();
    focused_ = focused;
    uploader_->poll();
}

int64_t AnalyticsRun::msUntilNextCheck() const { return uploader_ ? uploader_->msUntilNextCheck() : INT64_MAX; }

void AnalyticsRun::finish(int64_t ms) {
    if (!uploader_ || finished_) return;
    finished_ = true;
    uploader_->drain(ms);
}

} // namespace platform
