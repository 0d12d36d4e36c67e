#include "platform/services/HouseAdNetwork.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/Engine.h"
#include "engine/MainThread.h"
#include "engine/Services.h"

namespace platform {

using engine::AdError;
using engine::AdFormat;
using engine::MainThread::post;

struct HouseAdNetwork::Hub {
    HouseAdNetwork* net = nullptr; // cleared when the network goes
    std::vector<std::shared_ptr<Banner>> banners;
    std::map<AdFormat, std::vector<std::string>> loads;
    int nextBannerId = 1;

    void load(AdFormat format, const std::string& unit, std::function<void(const AdError*)> done) {
        loads[format].push_back(unit);
        if (net) net->planLoad(format, unit, std::move(done));
    }
    void changed() {
        if (net) net->bannersChanged();
    }
};

namespace {

template <class Handler, class... Args>
void fire(const Handler& h, Args&&... args) {
    if (h) h(std::forward<Args>(args)...);
}

// Runs fn on the main thread if the ad object is still there and not destroyed.
template <class Ad, class Fn>
void later(const std::shared_ptr<Ad>& self, Fn fn) {
    std::weak_ptr<Ad> weak = self;
    post([weak, fn = std::move(fn)]() mutable {
        if (auto ad = weak.lock())
            if (!ad->destroyed) fn(*ad);
    });
}

class HouseBanner : public engine::BannerView, public std::enable_shared_from_this<HouseBanner> {
public:
    HouseBanner(std::shared_ptr<HouseAdNetwork::Hub> hub, std::shared_ptr<HouseAdNetwork::Banner> rec)
        : hub_(std::move(hub)), rec_(std::move(rec)) {}
    bool destroyed = false;

    void loadAd(const engine::AdRequest&) override {
        if (destroyed) return;
        std::weak_ptr<HouseBanner> weak = shared_from_this();
        hub_->load(AdFormat::Banner, rec_->adUnit, [weak](const AdError* error) {
            std::optional<AdError> e;
            if (error) e = *error;
            post([weak, e] {
                auto self = weak.lock();
                if (!self || self->destroyed) return;
                if (e) {
                    fire(self->onAdFailedToLoad, *e);
                    return;
                }
                self->rec_->loaded = true;
                self->hub_->changed();
                fire(self->onAdLoaded);
            });
        });
    }
    void show() override {
        if (destroyed) return;
        rec_->hidden = false;
        hub_->changed();
    }
    void hide() override {
        if (destroyed) return;
        rec_->hidden = true;
        hub_->changed();
    }
    void setPosition(engine::AdPosition position) override {
        if (destroyed) return;
        rec_->position = position;
        hub_->changed();
    }
    void destroy() override {
        if (destroyed) return;
        destroyed = true;
        rec_->destroyed = true;
        auto& list = hub_->banners;
        list.erase(std::remove(list.begin(), list.end(), rec_), list.end());
        hub_->changed();
    }
    ~HouseBanner() override {
        // A view let go of without destroy() leaves the screen too. This runs
        // while its owner goes, perhaps with the whole engine, so the screen is
        // only redrawn at the next change.
        if (!destroyed) {
            destroyed = true;
            rec_->destroyed = true;
            auto& list = hub_->banners;
            list.erase(std::remove(list.begin(), list.end(), rec_), list.end());
        }
    }

private:
    std::shared_ptr<HouseAdNetwork::Hub> hub_;
    std::shared_ptr<HouseAdNetwork::Banner> rec_;
};

// Interstitials and rewarded videos: load once, show once.
template <class Base, AdFormat kFormat>
class HouseFullScreen : public Base, public std::enable_shared_from_this<HouseFullScreen<Base, kFormat>> {
public:
    HouseFullScreen(std::shared_ptr<HouseAdNetwork::Hub> hub, std::string unit)
        : hub_(std::move(hub)), unit_(std::move(unit)) {}
    bool destroyed = false;
    bool loaded = false;

    void loadAd(const engine::AdRequest&) override {
        if (destroyed) return;
        std::weak_ptr<HouseFullScreen> weak = this->shared_from_this();
        hub_->load(kFormat, unit_, [weak](const AdError* error) {
            std::optional<AdError> e;
            if (error) e = *error;
            post([weak, e] {
                auto self = weak.lock();
                if (!self || self->destroyed) return;
                if (e) {
                    self->loaded = false;
                    fire(self->onAdFailedToLoad, *e);
                    return;
                }
                self->loaded = true;
                fire(self->onAdLoaded);
            });
        });
    }
    bool isLoaded() const override { return loaded && !destroyed; }
    void show() override {
        if (destroyed) return;
        if (!loaded || !hub_->net) {
            later(this->shared_from_this(),
                  [](HouseFullScreen& ad) { fire(ad.onAdFailedToShow, AdError{"The ad is not ready"}); });
            return;
        }
        loaded = false; // an ad is shown once; the next show needs a new load
        auto s = std::make_shared<HouseAdNetwork::Show>();
        s->format = kFormat;
        s->adUnit = unit_;
        s->events =
            std::static_pointer_cast<engine::AdEvents>(std::static_pointer_cast<Base>(this->shared_from_this()));
        if constexpr (kFormat == AdFormat::Rewarded) {
            std::weak_ptr<HouseFullScreen> weak = this->shared_from_this();
            s->onReward = [weak](const engine::Reward& r) {
                if (auto self = weak.lock())
                    if (!self->destroyed) fire(self->onUserEarnedReward, r);
            };
        }
        hub_->net->beginShow(std::move(s));
    }
    void destroy() override {
        destroyed = true;
        loaded = false;
    }

private:
    std::shared_ptr<HouseAdNetwork::Hub> hub_;
    std::string unit_;
};

class HouseRewardedInterstitial : public engine::RewardedInterstitialAd,
                                  public std::enable_shared_from_this<HouseRewardedInterstitial> {
public:
    HouseRewardedInterstitial(std::shared_ptr<HouseAdNetwork::Hub> hub, std::string unit)
        : hub_(std::move(hub)), unit_(std::move(unit)) {}
    bool destroyed = false;
    bool shown = false;

    void show(std::function<void(const engine::Reward&)> onUserEarnedReward) override {
        if (destroyed) return;
        if (shown || !hub_->net) {
            later(shared_from_this(), [](HouseRewardedInterstitial& ad) {
                fire(ad.onAdFailedToShow, AdError{"The ad has already been shown"});
            });
            return;
        }
        shown = true;
        auto s = std::make_shared<HouseAdNetwork::Show>();
        s->format = AdFormat::RewardedInterstitial;
        s->adUnit = unit_;
        s->events = std::static_pointer_cast<engine::AdEvents>(shared_from_this());
        s->onReward = std::move(onUserEarnedReward);
        hub_->net->beginShow(std::move(s));
    }
    void destroy() override { destroyed = true; }

private:
    std::shared_ptr<HouseAdNetwork::Hub> hub_;
    std::string unit_;
};

using HouseInterstitial = HouseFullScreen<engine::InterstitialAd, AdFormat::Interstitial>;
using HouseRewarded = HouseFullScreen<engine::RewardedAd, AdFormat::Rewarded>;

} // namespace

HouseAdNetwork::HouseAdNetwork() : hub_(std::make_shared<Hub>()) { hub_->net = this; }

HouseAdNetwork::~HouseAdNetwork() {
    hub_->net = nullptr;
    if (current_ && !current_->closed)
        if (engine::Engine* e = engine::Engine::instance()) e->setCovered(false);
}

void HouseAdNetwork::initialize(std::function<void()> onComplete) {
    initialized_ = true;
    if (onComplete) post(std::move(onComplete));
}

std::shared_ptr<engine::BannerView> HouseAdNetwork::createBanner(const std::string& adUnit, engine::AdSize size,
                                                                 engine::AdPosition position) {
    auto rec = std::make_shared<Banner>();
    rec->id = hub_->nextBannerId++;
    rec->adUnit = adUnit;
    rec->size = size;
    rec->position = position;
    rec->testAd = isTestUnit(adUnit);
    hub_->banners.push_back(rec);
    return std::make_shared<HouseBanner>(hub_, rec);
}

std::shared_ptr<engine::InterstitialAd> HouseAdNetwork::createInterstitial(const std::string& adUnit) {
    return std::make_shared<HouseInterstitial>(hub_, adUnit);
}

std::shared_ptr<engine::RewardedAd> HouseAdNetwork::createRewarded(const std::string& adUnit) {
    return std::make_shared<HouseRewarded>(hub_, adUnit);
}

void HouseAdNetwork::loadRewardedInterstitial(const std::string& adUnit, const engine::AdRequest&,
                                              RewardedInterstitialLoaded onLoaded) {
    std::shared_ptr<Hub> hub = hub_;
    hub_->load(AdFormat::RewardedInterstitial, adUnit, [hub, adUnit, onLoaded](const AdError* error) {
        std::optional<AdError> e;
        if (error) e = *error;
        post([hub, adUnit, onLoaded, e] {
            if (!onLoaded) return;
            if (e) {
                onLoaded(nullptr, &*e);
                return;
            }
            onLoaded(std::make_shared<HouseRewardedInterstitial>(hub, adUnit), nullptr);
        });
    });
}

void HouseAdNetwork::beginShow(std::shared_ptr<Show> show) {
    show->id = nextShowId_++;
    show->testAd = isTestUnit(show->adUnit);
    std::weak_ptr<Hub> weakHub = hub_;
    post([weakHub, show] {
        auto hub = weakHub.lock();
        HouseAdNetwork* net = hub ? hub->net : nullptr;
        auto events = show->events.lock();
        if (!net || !events) return;
        const char* why = nullptr;
        if (net->current_ && !net->current_->closed)
            why = "Another ad is showing";
        else if (!net->present(show))
            why = "The ad could not be shown";
        if (why) {
            show->closed = true;
            fire(events->onAdFailedToShow, AdError{why});
            return;
        }
        net->current_ = show;
        show->opened = true;
        if (engine::Engine* e = engine::Engine::instance()) e->setCovered(true);
        fire(events->onAdOpening);
    });
}

void HouseAdNetwork::earnReward(const std::shared_ptr<Show>& show, engine::Reward reward) {
    if (!show) return;
    post([show, reward] {
        ++show->rewardsSent;
        fire(show->onReward, reward);
    });
}

void HouseAdNetwork::closeShow(const std::shared_ptr<Show>& show) {
    if (!show) return;
    std::weak_ptr<Hub> weakHub = hub_;
    post([weakHub, show] {
        if (show->closed) return;
        show->closed = true;
        auto hub = weakHub.lock();
        if (HouseAdNetwork* net = hub ? hub->net : nullptr; net && net->current_ == show) {
            net->current_.reset();
            if (engine::Engine* e = engine::Engine::instance()) e->setCovered(false);
            net->dismissed(show);
        }
        if (auto events = show->events.lock()) fire(events->onAdClosed);
    });
}

std::vector<HouseAdNetwork::Banner> HouseAdNetwork::banners() const {
    std::vector<Banner> out;
    for (auto& b : hub_->banners) out.push_back(*b);
    return out;
}

int HouseAdNetwork::loadsStarted(AdFormat format) const {
    auto it = hub_->loads.find(format);
    return it == hub_->loads.end() ? 0 : static_cast<int>(it->second.size());
}

std::vector<std::string> HouseAdNetwork::loadedUnits(AdFormat format) const {
    auto it = hub_->loads.find(format);
    return it == hub_->loads.end() ? std::vector<std::string>{} : it->second;
}

bool HouseAdNetwork::isTestUnit(const std::string& adUnit) const {
    for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::RewardedInterstitial})
        if (testUnit(f) == adUnit) return true;
    return false;
}

} // namespace platform
