#pragma once
// Who hears about changes to the game state. The state publishes a change; the
// behaviours that show it (labels, the music) subscribe and refresh themselves,
// so the state never reaches up into the UI.
#include <cstdint>
#include <functional>

enum class StateChange { Coins, Hints, AutoFill, Music, Sound };

class StateListeners {
public:
    using Listener = std::function<void(StateChange)>;

    // Held by the subscriber; dropping it (or the subscriber with it) ends the
    // subscription, so a listener is never called after its owner is gone.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& o) noexcept : id_(o.id_) { o.id_ = 0; }
        Subscription& operator=(Subscription&& o) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset();
        bool active() const { return id_ != 0; }

    private:
        friend class StateListeners;
        explicit Subscription(uint64_t id) : id_(id) {}
        uint64_t id_ = 0;
    };

    [[nodiscard]] static Subscription subscribe(Listener listener);
    // Calls every listener in the order they subscribed. A listener may
    // subscribe or unsubscribe others (or itself) while it runs.
    static void publish(StateChange change);
    static size_t count();
};
