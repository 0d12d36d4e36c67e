/*
 * Holds the slots through which the program reaches its platform services, falling back to an
 * in-memory store and the system clock. StoreBatch collects writes and hands them to the store in
 * a single call. Web addresses are checked by a small hand-written parse, and log text goes to a
 * replaceable sink that a mutex guards, or to stderr.
 */
#include "Services.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace engine {

namespace {

// The store of a run that has no save of its own.
class InMemoryStore : public KeyValueStore {
public:
    using KeyValueStore::getInt;
    int32_t getInt(const std::string& key, int32_t defaultValue) override {
        auto it = values_.find(key);
        return it == values_.end() ? defaultValue : it->second;
    }
    void setInt(const std::string& key, int32_t value) override { values_[key] = value; }
    void setInts(const KeyValues& values) override {
        for (const KeyValue& kv : values) values_[kv.key] = kv.value;
    }
    bool hasKey(const std::string& key) override { return values_.count(key) != 0; }
    void clear() { values_.clear(); }

private:
    std::map<std::string, int32_t> values_;
};

// Built on first use, so it is ready even when another file's static initialisation asks for the
// store.
InMemoryStore& inMemoryStore() {
    static InMemoryStore store;
    return store;
}

} // namespace

KeyValueStore& StoreSlot::get() const { return installed_ ? *installed_ : inMemoryStore(); }

StoreSlot Services::store;
Analytics* Services::analytics = nullptr;
UrlOpener* Services::urls = nullptr;
DeviceInfo* Services::device = nullptr;
AdNetwork* Services::ads = nullptr;
NotificationService* Services::notifications = nullptr;

namespace {
SystemClock systemClock;
} // namespace

WallClock* Services::clock = &systemClock;

void Services::reset() {
    store = nullptr;
    // The in-memory store outlives a reset, so its values must be cleared or they would show up in
    // the next run.
    inMemoryStore().clear();
    analytics = nullptr;
    urls = nullptr;
    device = nullptr;
    ads = nullptr;
    notifications = nullptr;
    clock = &systemClock;
}

namespace {

bool startsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

// Replaces an earlier value in place, so each key occurs once in the batch.
StoreBatch& StoreBatch::set(const std::string& key, int32_t value) {
    for (KeyValue& kv : values_) {
        if (kv.key == key) {
            kv.value = value;
            return *this;
        }
    }
    values_.push_back({key, value});
    return *this;
}

int32_t StoreBatch::get(const std::string& key, int32_t defaultValue) const {
    for (const KeyValue& kv : values_) {
        if (kv.key == key) return kv.value;
    }
    return store_ ? store_->getInt(key, defaultValue) : defaultValue;
}

void StoreBatch::commit() {
    if (store_ && !values_.empty()) store_->setInts(values_);
    values_.clear();
}

bool isWebAddress(const std::string& url) {
    // Spaces and control characters let an address read differently to the
    // browser than to us, so we refuse them outright instead of escaping.
    for (unsigned char c : url) {
        // c is unsigned, so UTF-8 bytes from 0x80 up pass instead of comparing as negative
        // numbers.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    size_t hostStart;
    if (startsWithNoCase(url, "https://")) {
        hostStart = 8;
    } else if (startsWithNoCase(url, "http://")) {
        hostStart = 7;
    } else {
        return false;
    }
    // Found first so that an '@' or ':' in the path or query is not taken for part of the host.
    size_t authorityEnd = url.find_first_of("/?#", hostStart);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    // The host follows any user part ("user@") and precedes any port.
    size_t at = url.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
    if (at != std::string::npos && at >= hostStart) hostStart = at + 1;
    if (hostStart >= authorityEnd) return false;
    // A bracketed IPv6 host contains colons of its own, so it ends at the bracket rather than at
    // the first colon.
    if (url[hostStart] == '[') {
        size_t close = url.find(']', hostStart);
        return close != std::string::npos && close < authorityEnd && close > hostStart + 1;
    }
    size_t colon = url.find(':', hostStart);
    size_t hostEnd = (colon != std::string::npos && colon < authorityEnd) ? colon : authorityEnd;
    return hostEnd > hostStart;
}

namespace Log {
namespace {

std::atomic<bool> logEnabled{true};
std::mutex sinkMutex;
// Shared so that write can keep the sink alive during its call while another thread replaces it.
std::shared_ptr<const Sink> currentSink;

} // namespace

void setEnabled(bool on) { logEnabled.store(on); }

bool enabled() { return logEnabled.load(); }

static void write(const std::string& text) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard<std::mutex> lock(sinkMutex);
        sink = currentSink;
    }
    // Called outside the lock so that a sink may itself log.
    if (sink) {
        (*sink)(text);
        return;
    }
    std::string out = text;
    out += '\n';
    // Text and newline go out in one call, so another thread's line can't land between them.
    std::fwrite(out.data(), 1, out.size(), stderr);
}

void line(const std::string& text) {
    if (logEnabled.load()) write(text);
}

void failure(const std::string& text) { write(text); }

void setSink(Sink sink) {
    std::lock_guard<std::mutex> lock(sinkMutex);
    if (sink) {
        currentSink = std::make_shared<const Sink>(std::move(sink));
    } else {
        currentSink.reset();
    }
}

} // namespace Log

} // namespace engine
