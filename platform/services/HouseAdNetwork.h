#pragma once
// The workings shared by our own ad networks: ad objects with their loaded
// state, one full-screen show at a time, banners with their place on screen,
// and every event handed to the main thread. What a load brings back and how a
// show is put on screen is left to the network built on it (the house ads of
// the desktop build, the scripted network of the tests).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Ads.h"

namespace platform {

class HouseAdNetwork : public engine::AdNetwork {
public:
    // One full-screen ad on screen (interstitial, rewarded or rewarded interstitial).
    struct Show {
        int id = 0;
        engine::AdFormat format = engine::AdFormat::Interstitial;
        std::string adUnit;
        bool testAd = false;
        bool opened = false;
        bool closed = false;
        int rewardsSent = 0;
        std::weak_ptr<engine::AdEvents> events;
        std::function<void(const engine::Reward&)> onReward; // the rewarded ad's event or the show's callback
    };

    // A banner view as the network keeps it.
    struct Banner {
        int id = 0;
        std::string adUnit;
        engine::AdSize size;
        engine::AdPosition position = engine::AdPosition::Bottom;
        bool testAd = false;
        bool loaded = false;
        bool hidden = false;
        bool destroyed = false;
        bool visible() const { return loaded && !hidden && !destroyed; }
    };

    HouseAdNetwork();
    ~HouseAdNetwork() override;

    void initialize(std::function<void()> onComplete) override;
    std::shared_ptr<engine::BannerView> createBanner(const std::string& adUnit, engine::AdSize size,
                                                     engine::AdPosition position) override;
    std::shared_ptr<engine::InterstitialAd> createInterstitial(const std::string& adUnit) override;
    std::shared_ptr<engine::RewardedAd> createRewarded(const std::string& adUnit) override;
    void loadRewardedInterstitial(const std::string& adUnit, const engine::AdRequest& request,
                                  RewardedInterstitialLoaded onLoaded) override;

    // What a show does next; each is handed to the main thread. The network
    // itself never checks how often a reward is sent: that is the game's job.
    void earnReward(const std::shared_ptr<Show>& show, engine::Reward reward);
    void closeShow(const std::shared_ptr<Show>& show);

    const std::shared_ptr<Show>& current() const { return current_; }
    std::vector<Banner> banners() const; // live (not destroyed) banners, oldest first
    bool initialized() const { return initialized_; }
    int loadsStarted(engine::AdFormat format) const;
    std::vector<std::string> loadedUnits(engine::AdFormat format) const; // in request order
    bool isTestUnit(const std::string& adUnit) const;

    struct Hub; // shared with the ad objects, which may outlive the network
    // Used by the ad objects: puts a show on screen at the start of the next frame.
    void beginShow(std::shared_ptr<Show> show);

protected:
    // Decides a load: call done(nullptr) for an ad or done(&error) for none,
    // from any thread, at any later time (or at once).
    virtual void planLoad(engine::AdFormat format, const std::string& adUnit,
                          std::function<void(const engine::AdError*)> done) = 0;
    // Puts a show on screen; false when it cannot be shown (it then fails to show).
    virtual bool present(const std::shared_ptr<Show>& show) = 0;
    // Called after a show closed.
    virtual void dismissed(const std::shared_ptr<Show>&) {}
    // Called whenever a banner appears, moves, hides or goes.
    virtual void bannersChanged() {}

private:
    friend struct Hub;
    std::shared_ptr<Hub> hub_;
    std::shared_ptr<Show> current_;
    int nextShowId_ = 1;
    bool initialized_ = false;
};

} // namespace platform
