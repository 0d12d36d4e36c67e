#include "platform/web/FetchPost.h"

#include <emscripten.h>

#include "platform/web/WebBridge.h"

namespace platform::web {

namespace {

FetchPost* current = nullptr;
AnalyticsUploader* hideUploader = nullptr;

} // namespace

FetchPost::FetchPost(CollectorSettings settings) : settings_(std::move(settings)) { current = this; }

FetchPost::~FetchPost() {
    if (current == this) current = nullptr;
}

void FetchPost::start(std::string body) {
    result_.reset();
    waiting_ = ++next_;
    pictolink_web_post(waiting_, settings_.url.c_str(), settings_.token.c_str(), body.data(),
                       static_cast<int>(body.size()));
}

std::optional<EventPost::Result> FetchPost::finished() {
    auto r = std::move(result_);
    result_.reset();
    return r;
}

void FetchPost::done(int id, int status) {
    if (id != waiting_) return; // given up
    waiting_ = 0;
    Result r;
    r.status = status;
    if (status == 0) r.error = "the browser could not reach the collector";
    result_ = r;
}

void flushAnalyticsOnHide(AnalyticsUploader* uploader) { hideUploader = uploader; }

} // namespace platform::web

extern "C" {

EMSCRIPTEN_KEEPALIVE void pictolink_web_post_done(int id, int status) {
    if (platform::web::current) platform::web::current->done(id, status);
}

// The page went out of sight: frames stop, so the batch starts from here.
EMSCRIPTEN_KEEPALIVE void pictolink_web_hidden() {
    if (platform::web::hideUploader) {
        platform::web::hideUploader->flushSoon();
        platform::web::hideUploader->poll();
    }
}
}
