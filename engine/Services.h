#pragma once
// Interfaces of the platform services the game talks to. Each has a real local
// implementation in platform/; tests install in-memory ones.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Clock.h"

namespace engine {

struct KeyValue {
    std::string key;
    int32_t value = 0;
};
using KeyValues = std::vector<KeyValue>;

// How a change made while the save could not be read joins the save's own
// value once it can be read.
enum class MergeRule {
    Latest, // the session's value wins (settings, selections)
    Higher, // the higher of the two (the level reached, unlock flags)
    Change, // the save's value plus what the session changed (coins, counts)
};

// What the game knows about its keys and tells the store once it has loaded.
struct SaveRules {
    std::function<MergeRule(const std::string& key)> merge;
    // The value brought into the key's valid range (a save may hold anything).
    std::function<int32_t(const std::string& key, int32_t value)> valid;
    // Called on the game's thread when a merge has changed values under it.
    std::function<void()> reloaded;
};

// Integers under string keys. A write is durable when it returns, or, when the
// save cannot be written right now, kept in memory, retried until it gets
// through and reported through saveProblem() while it does not.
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
    // True while every write handed to the store is stored.
    virtual bool saved() const { return saveProblem().empty(); }
    // Stores without a save file of their own may ignore the rules.
    virtual void setRules(SaveRules rules) { (void)rules; }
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
    // Something the player did within a level (a power-up used, a reward ad
    // watched), under the same consent; services that keep only progression drop it.
    virtual void designEvent(const std::string& /*name*/) {}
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

class AdNetwork;

class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    virtual int memoryMB() const = 0;
    virtual std::string osText() const = 0;
    virtual bool networkReachable() const = 0;
    virtual std::string appIdentifier() const = 0;
    virtual std::string productName() const = 0;
};

// The facts a platform reads once at start; only reachability is asked afresh,
// so each platform says how it finds that out.
class DeviceFacts : public DeviceInfo {
public:
    DeviceFacts(std::string appIdentifier, std::string productName, int memoryMB, std::string osText)
        : appIdentifier_(std::move(appIdentifier)),
          productName_(std::move(productName)),
          memoryMB_(memoryMB),
          osText_(std::move(osText)) {}

    int memoryMB() const override { return memoryMB_; }
    // Plays as another device would (the app's --device-memory).
    void setMemoryMB(int mb) { memoryMB_ = mb; }
    std::string osText() const override { return osText_; }
    std::string appIdentifier() const override { return appIdentifier_; }
    std::string productName() const override { return productName_; }

private:
    std::string appIdentifier_;
    std::string productName_;
    int memoryMB_ = 0;
    std::string osText_;
};

// A notification channel, as a phone groups notifications for the player to
// silence or keep. The service stores it; a desktop shows only the importance.
enum class NotificationImportance { None, Min, Low, Default, High };
enum class LockScreenVisibility { Secret = -1, Private = 0, Public = 1 };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    bool canBypassDnd = false;
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct Notification {
    std::string title;
    std::string text;
    std::string largeIcon;        // name of a notification icon shipped with the game
    int64_t fireTimeUtcMs = 0;    // an instant: the service shows it when this has passed
    int64_t repeatIntervalMs = 0; // 0 for a one-time notification
};

// The device's local notification service: it keeps the schedule and shows
// each notification at its time, also while the game is closed.
class NotificationService {
public:
    virtual ~NotificationService() = default;
    // Registering an id again replaces that channel's settings.
    virtual void registerChannel(const NotificationChannel& channel) = 0;
    // Schedules the notification and returns its id; -1 when it was refused
    // (no such channel, or the schedule could not be written).
    virtual int32_t sendNotification(const Notification& notification, const std::string& channelId) = 0;
    // Removes every scheduled notification of the game; channels stay.
    virtual void cancelAllNotifications() = 0;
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
    operator KeyValueStore*() const { return &get(); } // never null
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
    static AdNetwork* ads; // null: no ad network on this build (no ads at all)
    static NotificationService* notifications;
    static WallClock* clock; // never null: the system clock unless a test pins one
    static void reset();     // empties the slots; the store goes back to a fresh in-memory one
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
