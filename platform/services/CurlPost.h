#pragma once
// Posts event batches over HTTPS with libcurl on a worker thread of its own,
// gzip-compressed, so that neither the compression nor the network ever holds
// up a frame. The collector's certificate is always verified: against the
// system's authorities, or the CA file named in the settings.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "AnalyticsUploader.h"

namespace platform {

// Compresses text as one gzip member; empty on failure.
std::string gzipText(const std::string& text);

class CurlPost : public EventPost {
public:
    explicit CurlPost(CollectorSettings settings);
    ~CurlPost() override;
    CurlPost(const CurlPost&) = delete;
    CurlPost& operator=(const CurlPost&) = delete;

    void start(std::string body) override;
    std::optional<Result> finished() override;
    void cancel() override;
    void waitFor(int64_t ms) override;

private:
    void run();
    Result post(const std::string& body);

    CollectorSettings settings_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Each start() or cancel() makes a new request id; a transfer whose id is
    // no longer current is stopped and its answer thrown away, so an answer can
    // never be taken for a later request's.
    uint64_t current_ = 0;
    uint64_t running_ = 0; // the id of the transfer under way, 0 for none
    std::optional<std::string> job_;
    std::optional<Result> result_;
    bool stop_ = false;
    std::thread worker_;
};

} // namespace platform
