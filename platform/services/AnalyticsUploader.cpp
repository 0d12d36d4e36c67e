#include "AnalyticsUploader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/Services.h"

namespace platform {

std::string readTokenFile(const std::string& path) {
    if (path.empty()) return {};
    std::string token;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[512];
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        token.assign(buf, n);
    }
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r' || token.back() == ' ')) token.pop_back();
    if (token.empty()) engine::Log::failure("analytics: the token file " + path + " cannot be read or is empty");
    return token;
}

AnalyticsUploader::AnalyticsUploader(AnalyticsOutbox& outbox, EventPost& post, std::function<int64_t()> clockMs,
                                     UploadTiming timing, std::function<double()> random)
    : outbox_(outbox), post_(post), clock_(std::move(clockMs)), timing_(timing), random_(std::move(random)) {
    if (!random_) {
        random_ = [rng = std::make_shared<std::mt19937_64>(std::random_device{}())] {
            return std::uniform_real_distribution<double>(0.0, 1.0)(*rng);
        };
    }
    // The first batch goes one interval after start: the start-up has enough to do.
    nextAt_ = clock_() + timing_.intervalMs;
}

void AnalyticsUploader::flushSoon() {
    // While backing off the wait stands; the pause does not cut it short.
    if (!backingOff_ || clock_() >= nextAt_) flush_ = true;
}

int64_t AnalyticsUploader::msUntilNextCheck() const {
    if (flush_) return 0;
    if (!sent_.empty()) return 50; // a look at the request in flight now and then

    return std::max<int64_t>(0, nextAt_ - clock_());
}

bool AnalyticsUploader::drain(int64_t ms) {
    const int64_t end = clock_() + ms;
    // A back-off in progress stands: the server asked for quiet.
    if (backingOff_ && clock_() < nextAt_) return false;
    while (outbox_.consented()) {
        if (sent_.empty()) {
            if (outbox_.pending() == 0) return true;
            if (backingOff_ && clock_() < nextAt_) return false;
            send(clock_());
            if (sent_.empty()) return true;
        }
        const int64_t left = end - clock_();
        if (left <= 0) break;
        post_.waitFor(left);
        if (auto r = post_.finished()) {
            finish(*r, clock_());
        } else if (end - clock_() <= 0) {
            break;
        }
    }
    if (!sent_.empty()) {
        post_.cancel();
        sent_.clear();
    }
    return false;
}

void AnalyticsUploader::poll() {
    if (!outbox_.consented()) {
        // Consent withdrawn: nothing more goes out, not even what is in flight.
        if (!sent_.empty()) {
            post_.cancel();
            sent_.clear();
        }
        flush_ = false;
        return;
    }
    const int64_t now = clock_();
    if (!sent_.empty()) {
        if (auto r = post_.finished()) finish(*r, now);
        return;
    }
    if (flush_ || now >= nextAt_) send(now);
}

void AnalyticsUploader::send(int64_t now) {
    flush_ = false;
    std::vector<OutboxEvent> batch = outbox_.batch(timing_.batchMax);
    if (batch.empty()) {
        nextAt_ = now + timing_.intervalMs;
        return;
    }
    std::string body;
    body.reserve(batch.size() * 200);
    sent_.clear();
    for (const auto& e : batch) {
        body += outbox_.jsonLine(e, now);
        body += '\n';
        sent_.push_back(e.seq);
    }
    post_.start(std::move(body));
}

void AnalyticsUploader::finish(const EventPost::Result& r, int64_t now) {
    last_ = r;
    const bool ok = r.status >= 200 && r.status < 300;
    if (ok) {
        const bool full = static_cast<int>(sent_.size()) >= timing_.batchMax;
        outbox_.remove(sent_);
        sent_.clear();
        failures_ = 0;
        backingOff_ = false;
        // A backlog goes out batch after batch, not one batch an interval.
        nextAt_ = full ? now : now + timing_.intervalMs;
        return;
    }
    sent_.clear();
    ++failures_;
    backingOff_ = true;
    const bool retryable = r.status == 0 || r.status == 429 || r.status >= 500;
    // Doubling waits up to the cap, each a random part of the step (between
    // half and all of it), so many devices back from an outage do not return
    // in step. A refusal that trying again cannot mend waits the longest.
    double step = static_cast<double>(timing_.backoffMaxMs);
    if (retryable) {
        const double doubled = static_cast<double>(timing_.backoffFirstMs) * std::pow(2.0, std::min(failures_ - 1, 30));
        step = std::min(step, doubled);
    }
    const int64_t wait = static_cast<int64_t>(step * (0.5 + 0.5 * random_()));
    nextAt_ = now + std::max<int64_t>(1, wait);
}

} // namespace platform
