#include "platform/services/LocalAdNetwork.h"

#include <algorithm>

#include "engine/MainThread.h"

namespace platform {

using engine::AdFormat;

LocalAdNetwork::LocalAdNetwork(HouseAdSettings settings, engine::AdPresenter* presenter, uint64_t seed)
    : settings_(std::move(settings)),
      presenter_(presenter),
      random_(seed),
      self_(std::make_shared<LocalAdNetwork*>(this)) {}

LocalAdNetwork::~LocalAdNetwork() {
    self_.reset();
    if (presenter_) {
        presenter_->hideFullScreen();
        presenter_->showBanners({});
    }
}

std::string LocalAdNetwork::testUnit(AdFormat format) const {
    auto it = settings_.testUnits.find(format);
    return it == settings_.testUnits.end() ? std::string() : it->second;
}

void LocalAdNetwork::planLoad(AdFormat, const std::string& adUnit, std::function<void(const engine::AdError*)> done) {
    std::uniform_real_distribution<double> latency(settings_.latencyMin,
                                                   std::max(settings_.latencyMin, settings_.latencyMax));
    std::uniform_real_distribution<double> chance(0, 1);
    const double delay = latency(random_);
    // Test units always fill, as the real network's do.
    const bool fill = isTestUnit(adUnit) || chance(random_) < settings_.fillRate;
    engine::MainThread::post(
        [done, fill] {
            if (fill) {
                done(nullptr);
            } else {
                engine::AdError e{"No fill"};
                done(&e);
            }
        },
        delay);
}

bool LocalAdNetwork::present(const std::shared_ptr<Show>& show) {
    std::uniform_real_distribution<double> chance(0, 1);
    if (settings_.showFailureRate > 0 && chance(random_) < settings_.showFailureRate) return false;
    if (!presenter_) return false;
    engine::AdShowing ad;
    ad.format = show->format;
    ad.testAd = show->testAd;
    ad.length = settings_.adLength;
    ad.closeDelay = settings_.interstitialCloseDelay;
    std::weak_ptr<LocalAdNetwork*> self = self_;
    const engine::Reward reward{settings_.rewardType, settings_.rewardAmount};
    ad.earned = [self, show, reward] {
        if (auto net = self.lock()) (*net)->earnReward(show, reward);
    };
    // However it ended, the show closes; what it paid was settled by `earned`.
    ad.closed = [self, show](engine::AdOutcome) {
        if (auto net = self.lock()) (*net)->closeShow(show);
    };
    return presenter_->showFullScreen(ad);
}

void LocalAdNetwork::dismissed(const std::shared_ptr<Show>&) {
    if (presenter_) presenter_->hideFullScreen();
}

void LocalAdNetwork::bannersChanged() {
    if (!presenter_) return;
    std::vector<engine::AdBannerSlot> shown;
    for (const Banner& b : banners())
        if (b.visible()) shown.push_back({b.size, b.position, b.testAd});
    presenter_->showBanners(shown);
}

} // namespace platform
