#pragma once
// An ad network for tests: every load answers as scripted (fill or no fill,
// after a delay of real time), shows are only recorded, and the test decides
// when a reward arrives (once, twice, late) and when the ad closes. Nothing is
// drawn; events still reach the game on the main thread between frames.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/HouseAdNetwork.h"

namespace testing_support {

class ScriptedAdNetwork : public platform::HouseAdNetwork {
public:
    struct Load {
        bool fill = true;
        double delay = 0; // real seconds
        std::string error = "No fill";
    };
    static Load fills(double delay = 0) { return {true, delay, ""}; }
    static Load noFill(double delay = 0) { return {false, delay, "No fill"}; }

    // The next loads of a format answer in this order; after them, the default.
    void script(engine::AdFormat format, std::vector<Load> loads);
    void setDefault(engine::AdFormat format, Load load) { defaults_[format] = load; }
    void setDefaultAll(Load load);
    // The next show of a format fails to show.
    void failNextShow(engine::AdFormat format) { failNext_[format] += 1; }

    // Every show put on screen, oldest first.
    const std::vector<std::shared_ptr<Show>>& shows() const { return shows_; }
    std::shared_ptr<Show> lastShow() const { return shows_.empty() ? nullptr : shows_.back(); }
    int showCount(engine::AdFormat format) const;

    // Shorthands on the latest show.
    void reward(double amount = 10) { earnReward(lastShow(), {"coins", amount}); }
    void close() { closeShow(lastShow()); }

    std::string testUnit(engine::AdFormat format) const override;

    // Every load asked for, with the game time and the real time it was asked at.
    struct LoadAsked {
        engine::AdFormat format;
        std::string adUnit;
        double at;
        double realAt;
    };
    const std::vector<LoadAsked>& loadLog() const { return loadLog_; }
    std::vector<double> loadTimes(engine::AdFormat format, const std::string& adUnit = "") const;
    // The same in real time, which runs on while a shown ad stops game time.
    std::vector<double> loadRealTimes(engine::AdFormat format, const std::string& adUnit = "") const;

protected:
    void planLoad(engine::AdFormat format, const std::string& adUnit,
                  std::function<void(const engine::AdError*)> done) override;
    bool present(const std::shared_ptr<Show>& show) override;

private:
    std::map<engine::AdFormat, std::deque<Load>> scripted_;
    std::map<engine::AdFormat, Load> defaults_;
    std::map<engine::AdFormat, int> failNext_;
    std::vector<std::shared_ptr<Show>> shows_;
    std::vector<LoadAsked> loadLog_;
};

} // namespace testing_support
