#pragma once
// Interfaces of the platform services the game talks to. Each has a real local
// implementation in platform/; tests install in-memory ones.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Integers under string keys. A write is durable when it returns.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual int32_t getInt(const std::string& key, int32_t defaultValue) = 0;
    int32_t getInt(const std::string& key) { return getInt(key, 0); }
    virtual void setInt(const std::string& key, int32_t value) = 0;
    virtual bool hasKey(const std::string& key) = 0;
};

struct ProgressionEvent {
    std::string status; // "start" for every event the game sends
    std::string name;
    int64_t timestampMs = 0;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void initialize() = 0;
    virtual bool initialized() const = 0;
    virtual void progressionEvent(const std::string& status, const std::string& name) = 0;
    virtual std::vector<ProgressionEvent> events() const = 0;
};

// Opens web pages in the user's browser. Only http and https are accepted;
// returns false (and logs) for anything else or when the open fails.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const std::string& url) = 0;
};

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual int memoryMB() const = 0;
    virtual std::string osText() const = 0;
    virtual bool networkReachable() const = 0;
    virtual std::string appIdentifier() const = 0;
    virtual std::string productName() const = 0;
};

// True for addresses we are willing to hand to a browser.
bool isWebAddress(const std::string& url);

// The save store slot. It always names a store: until one is installed, and
// after reset() or assigning nullptr, an in-memory one that keeps nothing past
// the run. So the game reads and writes without asking whether there is one.
class StoreSlot {
public:
    StoreSlot& operator=(KeyValueStore* s) {
        installed_ = s;
        return *this;
    }
    KeyValueStore& operator*() const { return get(); }
    KeyValueStore* operator->() const { return &get(); }
    KeyValueStore& get() const;
    // True while no store of the app's (or a test's) is installed.
    bool inMemory() const { return installed_ == nullptr; }

private:
    KeyValueStore* installed_ = nullptr;
};

// Where the game finds its services. Set up by the app or the test harness;
// every slot but the store may be empty.
struct Services {
    static StoreSlot store;
    static Analytics* analytics;
    static UrlOpener* urls;
    static DeviceInfo* device;
    static void reset(); // empties the slots; the store goes back to a fresh in-memory one
};

// The engine's log switch. Lines go to the sink (stderr by default) while enabled.
namespace Log {
void setEnabled(bool on);
bool enabled();
void line(const std::string& text);
using Sink = std::function<void(const std::string&)>;
void setSink(Sink sink); // empty sink restores stderr
} // namespace Log

} // namespace engine
