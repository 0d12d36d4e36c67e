/*
 * Requests, shows and hides three kinds of banner, an interstitial and a rewarded video, and ties
 * the last chosen banner and a list of audio channels to application focus and pause. start()
 * requests the simple banner, the interstitial and the video. Later show calls display what is
 * held or, failing that, only request it, so a call that finds nothing ready leaves the ad for a
 * later one. Most operations run inside guarded(), which ends them on an exception without passing
 * it on. Rewards are logged and grant nothing; rewardType just records the type last asked for.
 */
#include "ads/AdsManager_new.h"

#include <exception>

#include "engine/Services.h"

using engine::Log::line;

engine::Ref<AdsManager_new> AdsManager_new::ins;
RewardType AdsManager_new::rewardType = RewardType::Time;

namespace {

// May be null; the functions that use it check first and do nothing without a network.
engine::AdNetwork* network() { return engine::Services::ads; }

// The one place in the game that catches: an SDK call that throws ends the
// operation quietly, as the manager was built to do.
template <class Fn>
void guarded(Fn fn, bool logIt = false) {
    try {
        // An exception abandons the rest of fn, but steps already taken are not undone. Calls may
        // be nested, in which case the innermost guard handles the exception and the outer
        // operation carries on.
        fn();
    } catch (const std::exception& e) {
        if (logIt) line(std::string("AdsManager_new: ") + e.what());
    } catch (...) {
        if (logIt) line("AdsManager_new: unknown error");
    }
}

void logEvents(engine::AdEvents& ad, const std::string& what) {
    // Each callback holds its own copy of the text, because events arrive after this function has
    // returned. It assigns the handlers, so it must run before loadAd() and before a caller sets
    // special ones.
    ad.onAdLoaded = [what] { line("AdsManager_new: " + what + " loaded"); };
    ad.onAdFailedToLoad = [what](const engine::AdError& e) {
        line("AdsManager_new: " + what + " failed to load: " + e.message);
    };
    ad.onAdOpening = [what] { line("AdsManager_new: " + what + " opening"); };
    ad.onAdClosed = [what] { line("AdsManager_new: " + what + " closed"); };
}

} // namespace

void AdsManager_new::start() {
    if (!ins) ins = this;
    // Must precede the requests below, which read the unit identifiers it may replace.
    CheckIF_TestAds();
    if (UsePrimary)
        guarded([] {
            if (engine::AdNetwork* net = network()) net->initialize([] {});
        });
    RequestSimpleBanner(engine::AdPosition::Top);
    RequestInterstitial();
    RequestRewardBasedVideo();
    if (engine::Engine* e = engine::Engine::instance()) e->markPersistent(gameObject().root());
}

void AdsManager_new::CheckIF_TestAds() {
    if (!testPrimary) return;
    engine::AdNetwork* net = network();
    if (!net) return;
    // All three banner kinds share the one banner test unit. Without a network the configured
    // identifiers stay in place.
    bannerID_simple_android = net->testUnit(engine::AdFormat::Banner);
    bannerID_adoptive_android = net->testUnit(engine::AdFormat::Banner);
    bannerID_MedRec_android = net->testUnit(engine::AdFormat::Banner);
    interstitialID_android = net->testUnit(engine::AdFormat::Interstitial);
    rewardedID_android = net->testUnit(engine::AdFormat::Rewarded);
}

std::shared_ptr<engine::BannerView> AdsManager_new::makeBanner(const std::string& unit, engine::AdSize size,
                                                               engine::AdPosition position, const char* kind) {
    engine::AdNetwork* net = network();
    // The caller stores this null as its view, so the next show call finds no banner and requests
    // one again.
    if (!net) return nullptr;
    auto view = net->createBanner(unit, size, position);
    logEvents(*view, kind);
    view->loadAd({});
    return view;
}

void AdsManager_new::RequestSimpleBanner(engine::AdPosition adPosition) {
    guarded([&] {
        // The position is fixed when the view is created, so a request always builds a new view
        // and first removes the old one.
        if (bannerView_simple) bannerView_simple->destroy();
        bannerView_simple = makeBanner(bannerID_simple_android, engine::AdSize::Banner(), adPosition, "simple banner");
    });
}

void AdsManager_new::RequestMedRecBanner(engine::AdPosition adPosition) {
    guarded([&] {
        if (bannerView_MidRec) bannerView_MidRec->destroy();
        bannerView_MidRec = makeBanner(bannerID_MedRec_android, engine::AdSize::MediumRectangle(), adPosition,
                                       "medium-rectangle banner");
    });
}

void AdsManager_new::RequestAdoptiveBanner(engine::AdPosition adPosition) {
    guarded([&] {
        engine::AdNetwork* net = network();
        // Checked before the destroy, so a call without a network leaves the present adaptive
        // banner alone.
        if (!net) return;
        if (bannerView_adoptive) bannerView_adoptive->destroy();
        engine::Engine* e = engine::Engine::instance();
        // With no engine to ask, portrait is assumed. A square screen counts as portrait too,
        // since equal sides satisfy the comparison.
        const bool portrait = !e || e->screenHeight() >= e->screenWidth();
        // Full screen width in points: the canvas is 1080 units for 360 points.
        const int width = 360;
        engine::AdSize size = net->anchoredAdaptiveBannerSize(
            portrait ? engine::Orientation::Portrait : engine::Orientation::Landscape, width);
        bannerView_adoptive = makeBanner(bannerID_adoptive_android, size, adPosition, "adaptive banner");
    });
}

void AdsManager_new::RequestInterstitial() {
    guarded([&] {
        engine::AdNetwork* net = network();
        if (!net) return;
        interstitial = net->createInterstitial(interstitialID_android);
        logEvents(*interstitial, "interstitial");
        interstitial->loadAd({});
    });
}

void AdsManager_new::RequestRewardBasedVideo() {
    guarded([&] {
        engine::AdNetwork* net = network();
        if (!net) return;
        rewardedAd = net->createRewarded(rewardedID_android);
        logEvents(*rewardedAd, "rewarded video");
        // logEvents() covers only the events common to all formats; the two special to rewarded
        // ads are added here, before the load.
        rewardedAd->onAdFailedToShow = [](const engine::AdError& e) {
            line("AdsManager_new: rewarded video failed to show: " + e.message);
        };
        // This manager's rewards grant nothing: the event is only logged.
        rewardedAd->onUserEarnedReward = [](const engine::Reward& r) {
            line("AdsManager_new: reward earned: " + std::to_string(r.amount) + " " + r.type);
        };
        rewardedAd->loadAd({});
    });
}

void AdsManager_new::ShowSimpleOrMedRecBanner(engine::AdSize adSize, engine::AdPosition adPosition) {
    guarded([&] {
        // Recorded even if the banner still has to be requested, so bannerAndAudio() knows what to
        // bring back. A size other than the two below is recorded but shows nothing.
        lastBannerShown = adSize;
        lastBannerShownPosition = adPosition;
        if (adSize == engine::AdSize::Banner()) {
            // An existing view appears where it was created; adPosition takes effect only when a
            // new one is requested.
            if (bannerView_simple)
                bannerView_simple->show();
            else
                RequestSimpleBanner(adPosition);
        } else if (adSize == engine::AdSize::MediumRectangle()) {
            if (bannerView_MidRec)
                bannerView_MidRec->show();
            else
                RequestMedRecBanner(adPosition);
        }
    });
}

void AdsManager_new::HideSimpleOrMedRecBanner(engine::AdSize adSize) {
    guarded([&] {
        // The record in lastBannerShown is left alone on purpose of the caller below:
        // bannerAndAudio() hides through this method and needs the record to show the same banner
        // again.
        if (adSize == engine::AdSize::Banner() && bannerView_simple) bannerView_simple->hide();
        if (adSize == engine::AdSize::MediumRectangle() && bannerView_MidRec) bannerView_MidRec->hide();
    });
}

void AdsManager_new::ShowAdoptiveBanner(engine::AdPosition adPosition) {
    guarded([&] {
        if (bannerView_adoptive)
            bannerView_adoptive->show();
        else
            RequestAdoptiveBanner(adPosition);
    });
}

void AdsManager_new::HideAdoptiveBanner() {
    guarded([&] {
        if (bannerView_adoptive) bannerView_adoptive->hide();
    });
}

void AdsManager_new::ShowBanner() {
    if (!bannerView_simple) return;
    bannerView_simple->show();
    // Moves the simple banner to the top whatever position it was requested with. The other two
    // kinds are not touched.
    bannerView_simple->setPosition(engine::AdPosition::Top);
}

void AdsManager_new::HideBanner() {
    if (!bannerView_simple) return;
    bannerView_simple->hide();
    bannerView_simple->setPosition(engine::AdPosition::Top);
}

void AdsManager_new::DestroyBanner() {
    guarded(
        [&] {
            if (bannerView_simple) bannerView_simple->destroy();
            if (bannerView_MidRec) bannerView_MidRec->destroy();
            if (bannerView_adoptive) bannerView_adoptive->destroy();
        },
        true);
}

void AdsManager_new::ShowInterstitial() {
    guarded([&] {
        if (interstitial && interstitial->isLoaded())
            interstitial->show();
        else
            RequestInterstitial();
    });
}

void AdsManager_new::DestroyInterstitial() {
    guarded([&] {
        if (interstitial) interstitial->destroy();
    });
}

void AdsManager_new::ShowRewarded(RewardType type) {
    guarded([&] {
        // Recorded before the ad is checked, so it changes even when this call only requests a
        // video.
        rewardType = type;
        if (rewardedAd && rewardedAd->isLoaded())
            rewardedAd->show();
        else
            RequestRewardBasedVideo();
    });
}

void AdsManager_new::ShowRewarded_Primary_or_Secondary(RewardType type) {
    guarded([&] {
        rewardType = type;
        if (rewardedAd && rewardedAd->isLoaded())
            ShowRewarded(type);
        else
            RequestRewardBasedVideo();
    });
}

void AdsManager_new::ShowRewarded_Secondary_or_Primary(RewardType type) { ShowRewarded(type); }

static void collectChannels(engine::GameObject& g, std::vector<engine::Ref<engine::AudioChannel>>& out) {
    // Cuts off the whole branch: children of a destroyed object are not visited.
    if (g.destroyed()) return;
    // Stored as Ref and not as a raw pointer, so a channel destroyed later reads as null when
    // bannerAndAudio() walks the list.
    for (auto* a : g.getComponents<engine::AudioChannel>()) out.emplace_back(a);
    for (auto& ch : g.children()) collectChannels(*ch, out);
}

void AdsManager_new::GetAllAudio() {
    // Starts from empty so that repeated calls do not list a channel twice. The list is a
    // snapshot: channels created afterwards are missing until the next call, and without an engine
    // it stays empty.
    allAudioChannels.clear();
    engine::Engine* e = engine::Engine::instance();
    if (!e) return;
    if (engine::Scene* s = e->activeScene())
        for (auto& r : s->roots()) collectChannels(*r, allAudioChannels);
    // Objects marked persistent are kept in a scene of their own, so their channels need a second
    // walk.
    for (auto& r : e->persistentScene().roots()) collectChannels(*r, allAudioChannels);
}

void AdsManager_new::bannerAndAudio(bool show) {
    guarded([&] {
        // Empty until ShowSimpleOrMedRecBanner() has run. The banner requested by start() does not
        // pass through there, so a change of focus alone leaves it as it is.
        if (lastBannerShown) {
            if (show)
                ShowSimpleOrMedRecBanner(*lastBannerShown, lastBannerShownPosition);
            else
                HideSimpleOrMedRecBanner(*lastBannerShown);
        }
        // A recorded channel whose scene has gone is skipped.
        for (auto& ref : allAudioChannels)
            if (engine::AudioChannel* a = ref.get()) show ? a->play() : a->pause();
    });
}

void AdsManager_new::onApplicationFocus(bool focused) { bannerAndAudio(focused); }

// Pause has the opposite sense to focus, hence the negation: paused = true hides the banner and
// pauses the channels, as focused = false does.
void AdsManager_new::onApplicationPause(bool paused) { bannerAndAudio(!paused); }
