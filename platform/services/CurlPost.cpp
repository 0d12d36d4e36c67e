/*
 * Sends one batch at a time over HTTPS from a worker thread. start() leaves the body in job_,
 * run() takes it and post() compresses and sends it, and the outcome waits in result_ until
 * finished() collects it. mutex_ guards this exchange. start(), cancel() and the destructor raise
 * current_; a transfer whose number in running_ no longer matches is stopped and its result
 * dropped.
 */
#include "CurlPost.h"

#include <curl/curl.h>
#include <zlib.h>

#include <chrono>

namespace platform {

std::string gzipText(const std::string& text) {
    z_stream z{};
    // 15 window bits + 16: a gzip header and trailer rather than zlib's.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound() gives the worst-case size, so one Z_FINISH call can complete the stream. Even
    // empty text yields a header and trailer, so an empty return means failure.
    std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

// Without a write callback libcurl prints the answer to stdout; returning less than the full size
// would abort the transfer.
size_t discard(char*, size_t size, size_t n, void*) { return size * n; }

} // namespace

CurlPost::CurlPost(CollectorSettings settings) : settings_(std::move(settings)) {
    static CurlGlobal global;
    worker_ = std::thread([this] { run(); });
}

CurlPost::~CurlPost() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        // Makes the progress callback abort a running transfer, so join() need not wait for its
        // timeout.
        ++current_;
    }
    wake_.notify_all();
    worker_.join();
}

void CurlPost::start(std::string body) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++current_;
        job_ = std::move(body);
        result_.reset();
    }
    wake_.notify_all();
}

std::optional<EventPost::Result> CurlPost::finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    auto r = std::move(result_);
    // A moved-from optional still holds a value; without the reset the same result would be
    // reported again.
    result_.reset();
    return r;
}

void CurlPost::cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++current_;
    job_.reset();
    result_.reset();
}

void CurlPost::waitFor(int64_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Also ends when nothing is queued or running, so an idle post does not use up ms.
    wake_.wait_for(lock, std::chrono::milliseconds(ms),
                   [this] { return result_.has_value() || (!job_ && running_ == 0); });
}

void CurlPost::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
        if (stop_) return;
        const uint64_t id = current_;
        std::string body = std::move(*job_);
        job_.reset();
        running_ = id;
        // The progress callback locks mutex_ on this same thread, so holding it through post()
        // would deadlock.
        lock.unlock();
        Result r = post(body);
        lock.lock();
        running_ = 0;
        // If batch 4 is cancelled, current_ becomes 5 and the late result of 4 is discarded.
        if (id == current_) result_ = std::move(r);
        wake_.notify_all();
    }
}

EventPost::Result CurlPost::post(const std::string& body) {
    Result r;
    if (settings_.url.rfind("https://", 0) != 0) {
        r.error = "the collector's address is not https";
        return r;
    }
    const std::string gz = gzipText(body);
    if (gz.empty()) {
        r.error = "cannot compress the batch";
        return r;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.error = "cannot start libcurl";
        return r;
    }
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: application/x-ndjson");
    headers = curl_slist_append(headers, "Content-Encoding: gzip");
    // An empty Expect stops libcurl from waiting for a 100 Continue before larger bodies.
    headers = curl_slist_append(headers, "Expect:");
    std::string auth;
    if (!settings_.token.empty()) {
        auth = "Authorization: Bearer " + settings_.token;
        headers = curl_slist_append(headers, auth.c_str());
    }
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect comes back as its 3xx status, which the uploader counts as a refusal: with
    // default timing it waits 150 to 300 s.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // libcurl does not copy this buffer, so gz must outlive the transfer; gzip data can contain
    // zero bytes, hence the explicit size.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, gz.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(gz.size()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeoutMs));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::min<int64_t>(settings_.timeoutMs, 10000)));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    // A cancel() or the end of the run stops the transfer at its next progress call.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(
        curl, CURLOPT_XFERINFOFUNCTION, +[](void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
            auto* self = static_cast<CurlPost*>(p);
            std::lock_guard<std::mutex> lock(self->mutex_);
            return self->running_ != self->current_ ? 1 : 0;
        });
    const CURLcode rc = curl_easy_perform(curl);
    // HTTP errors land here too: a 503 is a completed transfer with status 503. Otherwise status
    // stays 0, which the uploader retries.
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        r.status = static_cast<int>(status);
    } else {
        r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return r;
}

} // namespace platform
