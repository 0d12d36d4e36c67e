#pragma once
// Interfaces of the platform services the game talks to. Each has a real local
// implementation in platform/; tests install in-memory ones.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct KeyValue {
    std::string key;
    int32_t value = 0;
};
using KeyValues = std::vector<KeyValue>;

// Integers under string keys. A write is durable when it returns, or, when the
// save cannot be written right now, kept in memory, retried with every later
// write and reported through saveProblem() until a write succeeds again.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual int32_t getInt(const std::string& key, int32_t defaultValue) = 0;
    int32_t getInt(const std::string& key) { return getInt(key, 0); }
    virtual void setInt(const std::string& key, int32_t value) = 0;
    // Writes every pair in one step: after a crash either all of them are
    // stored or none. A key given twice keeps its last value.
    virtual void setInts(const KeyValues& values) = 0;
    virtual bool hasKey(const std::string& key) = 0;
    // Empty while writes reach the save; otherwise one line for the player,
    // such as "Your progress can't be saved right now: the disk is full".
    virtual std::string saveProblem() const { return {}; }
};

// Several writes that belong to one player action, stored together by
// commit(). Reads see the batch's own values first, so a step can build on
// what it has already set.
class StoreBatch {
public:
    explicit StoreBatch(KeyValueStore* store) : store_(store) {}
    StoreBatch& set(const std::string& key, int32_t value);
    int32_t get(const std::string& key, int32_t defaultValue) const;
    bool empty() const { return values_.empty(); }
    const KeyValues& values() const { return values_; }
    // Writes everything in one step (nothing without a store) and empties the batch.
    void commit();

private:
    KeyValueStore* store_;
    KeyValues values_;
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
    // Records the event only while the player has consented; otherwise drops it.
    virtual void progressionEvent(const std::string& status, const std::string& name) = 0;
    virtual std::vector<ProgressionEvent> events() const = 0;
    // The player's answer to the consent dialog. Withheld consent also drops
    // every event kept so far: nothing about a player who declined is kept.
    virtual void setConsent(bool granted) = 0;
    virtual bool consented() const = 0;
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

// Where the game finds its services. Set up by the app or the test harness.
struct Services {
    static KeyValueStore* store;
    static Analytics* analytics;
    static UrlOpener* urls;
    static DeviceInfo* device;
    static void reset();
};

// The engine's log switch. Lines go to the sink (stderr by default) while enabled.
namespace Log {
void setEnabled(bool on);
bool enabled();
void line(const std::string& text);
using Sink = std::function<void(const std::string&)>;
void setSink(Sink sink); // empty sink restores stderr
// A failure that may lose the player's data: written whatever the switch says,
// since the switch silences diagnostics, not lost progress.
void failure(const std::string& text);
} // namespace Log

} // namespace engine
