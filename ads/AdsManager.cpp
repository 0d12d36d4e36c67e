/*
 * Loads and shows banner, interstitial and rewarded ads through engine::Services::ads, paced by
 * timed routines. start() runs LateActive(), which leads to startAds() directly or by way of
 * consentAnswered(). A request builds an ad object, attaches its callbacks and starts the load;
 * the callbacks later set the flags that the show methods read. A rewarded show also carries a
 * RewardTicket, which payReward() settles before it queues new loads through LateRequestVideoAd().
 * A rewarded miss goes through retryRewarded() instead, whose Retry state keeps one reload at a
 * time per format.
 */
#include "ads/AdsManager.h"

#include <algorithm>
#include <charconv>

#include "engine/Services.h"

using engine::AdFormat;
using engine::Log::line;

engine::Ref<AdsManager> AdsManager::Instance;

void AdsManager::awake() {
    if (!Instance) Instance = this;
    // The root is marked rather than this object alone, because the manager may sit deeper in a
    // hierarchy.
    if (engine::Engine* e = engine::Engine::instance()) e->markPersistent(gameObject().root());
}

void AdsManager::start() {
    // Set before the routine starts, since startAds() and the show methods read it. The comparison
    // is strict: 1024 gives false, 1025 gives true. With no device service the size reads as 0, so
    // ads stay off.
    canCAllAds = GetRamSizeSystem() > 1024;
    startRoutine(LateActive());
}

// Looked up anew on each call and possibly null, so callers test the result before using it.
engine::AdNetwork* AdsManager::network() const { return engine::Services::ads; }

// In test mode the network's own test unit for the format replaces the configured one. Without a
// network there is nothing to ask, and the setting comes back unchanged.
std::string AdsManager::unit(const std::string& setting, AdFormat format) const {
    engine::AdNetwork* net = network();
    return TestMode && net ? net->testUnit(format) : setting;
}

engine::Routine AdsManager::LateActive() {
    co_await wait(2);
    // Consent is looked at only after the wait. An answer given within those two seconds has
    // already set consentGiven_ and the ads start here; a later one finds startPending_ set and
    // starts them itself.
    if (waitForConsent && !consentGiven_)
        startPending_ = true; // the answer starts them
    else
        startAds();
    co_await wait(0.5);
}

void AdsManager::startAds() {
    if (!canCAllAds) return;
    // Initialization is asked for first; the calls after it only start routines that wait at least
    // a second before their first request.
    InitializeAds();
    ShowBanner();
    RequestForAllInterstitials();
    startRoutine(LateRequestVideoAd());
}

void AdsManager::consentAnswered() {
    consentGiven_ = true;
    if (!startPending_) return;
    // Cleared before starting, so a second answer does not run the start-up requests again.
    startPending_ = false;
    startAds();
}

void AdsManager::InitializeAds() {
    // The completion callback is empty: no request waits for initialization to report back.
    if (engine::AdNetwork* net = network()) net->initialize([] {});
}

engine::Routine AdsManager::invokeAfter(double seconds, void (AdsManager::*action)()) {
    co_await wait(seconds);
    (this->*action)();
}

// ---------------------------------------------------------------- interstitials

std::shared_ptr<engine::InterstitialAd> AdsManager::makeInterstitial(const std::string& setting, bool* available) {
    // Shared by the three interstitial slots. The flag behind available drops to false before the
    // network is checked, so a slot without an ad never reads as available.
    engine::AdNetwork* net = network();
    *available = false;
    if (!net) return nullptr;
    auto ad = net->createInterstitial(unit(setting, AdFormat::Interstitial));
    // The callbacks can outlive the manager, and available points at one of its members. They
    // therefore test self before writing through the pointer.
    engine::Ref<AdsManager> self(this);
    ad->onAdLoaded = [self, available] {
        if (self) *available = true;
    };
    ad->onAdFailedToLoad = [self, available](const engine::AdError& e) {
        if (!self) return;
        *available = false;
        line("AdsManager: interstitial failed to load: " + e.message);
    };
    ad->onAdOpening = [] { line("AdsManager: interstitial opening"); };
    ad->onAdClosed = [] { line("AdsManager: interstitial closed"); };
    // The load starts only after the callbacks are attached, so an event raised at once is not
    // lost.
    ad->loadAd(AdRequestBuild());
    return ad;
}

void AdsManager::RequestInterstitial() {
    // The old ad is released before its pointer is overwritten, as the slot holds one ad at a
    // time.
    if (interstitial) interstitial->destroy();
    interstitial = makeInterstitial(InterstitialId, &InterstitialAvailable1);
}

void AdsManager::RequestInterstitial2() {
    if (interstitial2) interstitial2->destroy();
    interstitial2 = makeInterstitial(InterstitialId2, &InterstitialAvailable2);
}

void AdsManager::RequestInterstitial3() {
    if (interstitial3) interstitial3->destroy();
    interstitial3 = makeInterstitial(InterstitialId3, &InterstitialAvailable3);
}

void AdsManager::RequestForAllInterstitials() { startRoutine(RequestStepvise()); }

// Spreads the three loads out instead of sending them together: counted from the start of the
// routine, they go out at about 1.5, 2.5 and 3.5 seconds.
engine::Routine AdsManager::RequestStepvise() {
    co_await wait(1.5);
    RequestForInterstitial1();
    co_await wait(1);
    RequestForInterstitial2();
    co_await wait(1);
    RequestForInterstitial3();
    co_await wait(0.1);
}

void AdsManager::ShowInterstitial() {
    if (!canCAllAds) return;
    // The first available slot wins. With slot 1 empty and slot 2 loaded, slot 2 is shown and only
    // slot 2 is requested again. With none available this call shows nothing and asks for all
    // three, for a later call to use.
    if (InterstitialAvailable1)
        ShowInterstitialAd1();
    else if (InterstitialAvailable2)
        ShowInterstitialAd2();
    else if (InterstitialAvailable3)
        ShowInterstitialAd3();
    else
        startRoutine(RequestStepvise());
}

void AdsManager::ShowInterstitialAd1() {
    if (!canCAllAds) return;
    if (interstitial && interstitial->isLoaded()) interstitial->show();
    // Queued whether or not the ad was shown, so a slot whose flag was set but whose ad is no
    // longer loaded gets refilled too. The flag changes only when that request runs.
    startRoutine(DelayedRequest1());
}

void AdsManager::ShowInterstitialAd2() {
    if (!canCAllAds) return;
    if (interstitial2 && interstitial2->isLoaded()) interstitial2->show();
    startRoutine(DelayedRequest2());
}

void AdsManager::ShowInterstitialAd3() {
    if (!canCAllAds) return;
    if (interstitial3 && interstitial3->isLoaded()) interstitial3->show();
    startRoutine(DelayedRequest3());
}

engine::Routine AdsManager::DelayedRequest1() {
    // Waits in real time, so a slowed or stopped game clock does not hold up the refill. Slot 1
    // comes back after one second, slots 2 and 3 after three.
    co_await waitRealtime(1);
    RequestForInterstitial1();
    co_await waitRealtime(0.1);
}

engine::Routine AdsManager::DelayedRequest2() {
    co_await waitRealtime(3);
    RequestForInterstitial2();
    co_await waitRealtime(0.1);
}

engine::Routine AdsManager::DelayedRequest3() {
    co_await waitRealtime(3);
    RequestForInterstitial3();
    co_await waitRealtime(0.1);
}

void AdsManager::RequestInterstitalDelayed1() { startRoutine(DelayedRequest1()); }
void AdsManager::RequestInterstitalDelayed2() { startRoutine(DelayedRequest2()); }
void AdsManager::RequestInterstitalDelayed3() { startRoutine(DelayedRequest3()); }

void AdsManager::DestroyInterstitialAd() {
    if (interstitial) interstitial->destroy();
}

void AdsManager::DestroyInterstitialAd2() {
    if (canCAllAds && interstitial2) interstitial2->destroy();
}

void AdsManager::DestroyInterstitialAd3() {
    if (canCAllAds && interstitial3) interstitial3->destroy();
}

// ---------------------------------------------------------------- banners

std::shared_ptr<engine::BannerView> AdsManager::makeBanner(const std::string& setting, engine::AdSize size,
                                                           engine::AdPosition position, bool fallback) {
    engine::AdNetwork* net = network();
    if (!net) return nullptr;
    auto view = net->createBanner(unit(setting, AdFormat::Banner), size, position);
    engine::Ref<AdsManager> self(this);
    // The fallback argument selects the callbacks. A first-choice banner that fails leads on to
    // the second unit; a fallback banner that fails is only logged, which ends the chain instead
    // of looping between the two.
    if (!fallback) {
        view->onAdLoaded = [self] {
            if (self) self->bannerAdAvailable = true;
        };
        view->onAdFailedToLoad = [self](const engine::AdError& e) {
            if (!self) return;
            line("AdsManager: banner failed to load: " + e.message);
            // The switch is delayed by a second and goes through ShowBannerTwo(), which looks at
            // the flag again before it replaces anything.
            self->startRoutine(self->invokeAfter(1, &AdsManager::ShowBannerTwo));
        };
    } else {
        view->onAdLoaded = [self] {
            if (self) self->bannerAdAvailable2 = true;
        };
        view->onAdFailedToLoad = [](const engine::AdError& e) {
            line("AdsManager: banner 2 failed to load: " + e.message);
        };
    }
    view->onAdOpening = [] { line("AdsManager: banner opening"); };
    view->onAdClosed = [] { line("AdsManager: banner closed"); };
    view->loadAd(AdRequestBuild());
    return view;
}

void AdsManager::ShowBanner() { startRoutine(invokeAfter(1, &AdsManager::ShowBanner1)); }

void AdsManager::ShowBanner1() {
    // Both views are removed because either one may occupy the bottom of the screen.
    if (bannerView) bannerView->destroy();
    if (bannerView2) bannerView2->destroy();
    // Reset so that ShowBannerTwo() judges this load and not an earlier success.
    bannerAdAvailable = false;
    bannerView = makeBanner(bannerId, engine::AdSize::Banner(), engine::AdPosition::Bottom, false);
}

void AdsManager::ShowBannerTwo() {
    // A first-choice banner may have loaded during the second since the failure; if so it stays
    // and the fallback is not requested.
    if (!bannerAdAvailable) ShowBanner2();
}

void AdsManager::ShowBanner2() {
    if (bannerView) bannerView->destroy();
    if (bannerView2) bannerView2->destroy();
    bannerAdAvailable2 = false;
    bannerView2 = makeBanner(bannerId2, engine::AdSize::Banner(), engine::AdPosition::Bottom, true);
}

void AdsManager::BottomShowBanner() {
    if (bannerView) bannerView->destroy();
    bannerView = makeBanner(bannerId, engine::AdSize::Banner(), engine::AdPosition::Bottom, false);
}

void AdsManager::PreoloadCustomBanner(engine::AdSize adSize, engine::AdPosition adPosition, bool ShowInstant) {
    // The custom banner lives in the fallback's slot, so ShowBanner1() and ShowBanner2() remove it
    // as well. It is built from bannerId but with the fallback callbacks, so its failure does not
    // bring up the second unit.
    if (bannerView2) bannerView2->destroy();
    bannerView2 = makeBanner(bannerId, adSize, adPosition, true);
    // The load is already under way at this point; hiding only keeps the banner off screen until
    // ShowCustomBannerAfterLoaded().
    if (!ShowInstant && bannerView2) bannerView2->hide();
}

void AdsManager::HideBanner() {
    if (bannerView) bannerView->hide();
    if (bannerView2) bannerView2->hide();
}

void AdsManager::HideCustomBanner() {
    if (bannerView2) bannerView2->hide();
}

void AdsManager::ShowCustomBannerAfterLoaded() {
    if (bannerView2) bannerView2->show();
}

void AdsManager::DestroyBannerAd() {
    // Both views are only hidden here and stay allocated; DestroyCustomBannerAd() is the method
    // that destroys them.
    if (bannerView) bannerView->hide();
    if (bannerView2) bannerView2->hide();
}

void AdsManager::DestroyCustomBannerAd() {
    if (bannerView) bannerView->destroy();
    if (bannerView2) bannerView2->destroy();
}

// ---------------------------------------------------------------- rewarded

void AdsManager::payReward(const std::shared_ptr<RewardTicket>& ticket, const engine::Reward& reward,
                           const char* source) {
    // Logged before any check, so events that end up granting nothing leave a trace too.
    line(std::string("AdsManager: ") + source + " reward earned: " + reward.type + " " +
         std::to_string(static_cast<long long>(reward.amount)));
    // A video's ticket slot stays empty until ShowRewardedVideo() fills it, so a null ticket means
    // the event belongs to no show.
    if (!ticket) {
        line(std::string("AdsManager: a ") + source + " reward came without a show; nothing granted");
        return;
    }
    if (ticket->paid) {
        line(std::string("AdsManager: a second ") + source + " reward for one show; nothing granted");
        return;
    }
    // Marked before the dispatcher runs, so a further event raised from inside RewardAfterAd()
    // already finds the ticket paid. It is marked even when the dispatcher is gone, so the show
    // counts as settled.
    ticket->paid = true;
    if (RewardedAdDispatcher* d = ticket->dispatcher.get())
        d->RewardAfterAd();
    else
        line(std::string("AdsManager: a ") + source +
             " reward came after its button's scene was closed; nothing granted");
    // Requests both rewarded formats, whichever of them paid. The close handlers skip paid tickets
    // because this reload covers them.
    startRoutine(LateRequestVideoAd());
}

void AdsManager::RequestRewardBasedVideo() {
    engine::AdNetwork* net = network();
    if (!net) return;
    rewardedAd = net->createRewarded(unit(RewardedAdId, AdFormat::Rewarded));
    // Each request gets a slot of its own, shared with its callbacks. A newer request replaces
    // videoTicket_ but leaves the older video's slot intact, so a late reward still finds the
    // right ticket.
    videoTicket_ = std::make_shared<std::shared_ptr<RewardTicket>>();
    engine::Ref<AdsManager> self(this);
    Slot slot = videoTicket_;
    // Events of a video that a later request replaced change nothing.
    const engine::RewardedAd* me = rewardedAd.get();
    // The raw pointer is only compared, never dereferenced. Capturing the shared pointer instead
    // would make the ad own itself through its callbacks.
    auto current = [self, me] { return self && self->rewardedAd.get() == me; };
    rewardedAd->onAdLoaded = [self, current] {
        if (!current()) return;
        self->rewardBasedVideoAvailable1 = true;
        self->videoRetry_.delay = kFirstRetryDelay;
    };
    rewardedAd->onAdFailedToLoad = [self, current](const engine::AdError& e) {
        if (!current()) return;
        self->rewardBasedVideoAvailable1 = false;
        line("AdsManager: rewarded video failed to load: " + e.message);
        self->retryRewarded(self->videoRetry_, &AdsManager::RequestRewardBasedVideo, "rewarded video");
    };
    rewardedAd->onAdOpening = [] { line("AdsManager: rewarded video opening"); };
    rewardedAd->onAdFailedToShow = [self, current](const engine::AdError& e) {
        line("AdsManager: rewarded video failed to show: " + e.message);
        if (current()) self->retryRewarded(self->videoRetry_, &AdsManager::RequestRewardBasedVideo, "rewarded video");
    };
    rewardedAd->onAdClosed = [self, current, slot] {
        line("AdsManager: rewarded video closed");
        // A paid show reloads through LateRequestVideoAd; one closed early loads again here.
        const auto& ticket = *slot;
        // Suppose a paid show's reload replaces rewardedAd after a second and the player closes
        // the old video later: current() is then false and nothing more is queued. If the close
        // comes before the reload, the paid ticket prevents a second one.
        if (current() && !(ticket && ticket->paid))
            self->retryRewarded(self->videoRetry_, &AdsManager::RequestRewardBasedVideo, "rewarded video");
    };
    rewardedAd->onUserEarnedReward = [self, slot](const engine::Reward& r) {
        // Unlike the other handlers, this one does not ask for current(): a reward earned on a
        // replaced video is still owed, and the slot leads to its ticket.
        if (self) self->payReward(*slot, r, "rewarded video");
    };
    rewardedAd->loadAd(AdRequestBuild());
}

// Neither a show nor a new request clears the flag, so isLoaded() must answer for the ad held now.
bool AdsManager::videoReady() const { return rewardBasedVideoAvailable1 && rewardedAd && rewardedAd->isLoaded(); }

bool AdsManager::rewardedAdReady() const {
    return canCAllAds && (videoReady() || (rewardedInterstitialAd && rewardedInterReady_));
}

bool AdsManager::ShowRewardedVideo(RewardedAdDispatcher* dispatcher) {
    primaryRewardedVideo = dispatcher;
    if (!canCAllAds) return false;
    // A video that failed to load, or was shown and is not back yet, leaves
    // the show to the rewarded interstitial, if one is stored.
    if (!videoReady()) return ShowRewardedInterstitialAd(dispatcher);
    *videoTicket_ = std::make_shared<RewardTicket>(RewardTicket{primaryRewardedVideo});
    // Kept until the next show: a reload after an early close must not drop a
    // reward the network still sends for this one.
    shownVideo_ = rewardedAd;
    // Shown last, so that the ticket and shownVideo_ are in place should an event arrive during
    // the call.
    rewardedAd->show();
    return true;
}

void AdsManager::RequestRewardedInterstitial() {
    engine::AdNetwork* net = network();
    if (!net) return;
    if (rewardedInterstitialAd) rewardedInterstitialAd->destroy();
    // The old object stays in rewardedInterstitialAd until a load succeeds; this flag is what
    // keeps it from being shown meanwhile.
    rewardedInterReady_ = false;
    engine::Ref<AdsManager> self(this);
    // adLoadCallback
    net->loadRewardedInterstitial(
        unit(RewardedInterAdId, AdFormat::RewardedInterstitial), AdRequestBuild(),
        [self](std::shared_ptr<engine::RewardedInterstitialAd> ad, const engine::AdError* error) {
            if (!ad || error) {
                line("rewarded interstitial ad failed to load an ad with error : " +
                     (error ? error->message : std::string("no ad")));
                // With two loads in flight, one may fail after the other has stored an ad. The
                // ready flag then stops a retry that would destroy the good one.
                if (self && !self->rewardedInterReady_)
                    self->retryRewarded(self->interRetry_, &AdsManager::RequestRewardedInterstitial,
                                        "rewarded interstitial");
                return;
            }
            if (!self) return;
            // Attached before the move, after which ad is empty.
            ad->onAdOpening = [] { line("AdsManager: rewarded interstitial opening"); };
            self->rewardedInterstitialAd = std::move(ad);
            self->rewardedInterReady_ = true;
            self->interRetry_.delay = kFirstRetryDelay;
        });
}

void AdsManager::loadRewardedInterAd() {
    if (canCAllAds) RequestRewardedInterstitial();
}

bool AdsManager::ShowRewardedInterstitialAd(RewardedAdDispatcher* dispatcher) {
    primaryRewardedVideo = dispatcher;
    if (!rewardedInterstitialAd || !rewardedInterReady_) return false;
    rewardedInterReady_ = false; // shown once; the next show needs a new load
    // The ticket is created per show and captured directly. No slot is needed as with the video,
    // because these callbacks are attached at show time, when the ticket already exists.
    auto ticket = std::make_shared<RewardTicket>(RewardTicket{primaryRewardedVideo});
    engine::Ref<AdsManager> self(this);
    const engine::RewardedInterstitialAd* me = rewardedInterstitialAd.get();
    // Common to a failed show and a close. It reloads only if this ad is still the stored one and
    // nothing was paid; if both events arrive, the pending flag in retryRewarded() lets just one
    // reload through.
    auto missed = [self, me, ticket] {
        if (self && self->rewardedInterstitialAd.get() == me && !ticket->paid)
            self->retryRewarded(self->interRetry_, &AdsManager::RequestRewardedInterstitial, "rewarded interstitial");
    };
    rewardedInterstitialAd->onAdFailedToShow = [missed](const engine::AdError& e) {
        line("AdsManager: rewarded interstitial failed to show: " + e.message);
        missed();
    };
    rewardedInterstitialAd->onAdClosed = [missed] {
        line("AdsManager: rewarded interstitial closed");
        missed();
    };
    // userEarnedRewardCallback
    rewardedInterstitialAd->show([self, ticket](const engine::Reward& r) {
        if (self) self->payReward(ticket, r, "rewarded interstitial");
    });
    return true;
}

void AdsManager::retryRewarded(Retry& retry, void (AdsManager::*request)(), const char* what) {
    // One reload per format waits at a time; further misses in the meantime are dropped and do not
    // lengthen the pause.
    if (!canCAllAds || retry.pending) return;
    retry.pending = true;
    line(std::string("AdsManager: ") + what + " loads again in " + std::to_string(static_cast<int>(retry.delay)) +
         " s");
    // The routine keeps the address of retry beyond this call, so it must be a member of the
    // manager and not a local.
    startRoutine(retryAfter(&retry, request));
}

engine::Routine AdsManager::retryAfter(Retry* retry, void (AdsManager::*request)()) {
    co_await waitRealtime(retry->delay);
    // Doubled before the request, so a successful load can set it back to the first value. In a
    // row of misses the pauses run 1, 2, 4, 8, 16, 32, and then 60, as 64 is cut to the limit.
    retry->delay = std::min(retry->delay * 2, kLongestRetryDelay);
    // Cleared before the request, because a load that fails at once must be able to queue the next
    // retry.
    retry->pending = false;
    (this->*request)();
}

engine::Routine AdsManager::LateRequestVideoAd() {
    co_await waitRealtime(1);
    // Tested after each wait, since the flag is public and may change while the routine sleeps.
    if (canCAllAds) RequestRewardBasedVideo();
    co_await waitRealtime(1);
    if (canCAllAds) RequestRewardedInterstitial();
    co_await waitRealtime(0.2);
}

// ---------------------------------------------------------------- device checks

float AdsManager::GetRamSizeSystem() const {
    return engine::Services::device ? static_cast<float>(engine::Services::device->memoryMB()) : 0.0f;
}

bool AdsManager::IsValidSDK() const {
    std::string os = engine::Services::device ? engine::Services::device->osText() : "";
    // False only for a text that begins with exactly these 16 characters on a device below 1024
    // MB; 1024 itself passes. A shorter or empty text simply does not match.
    return !(os.substr(0, 16) == "Android OS 8.1.0" && GetRamSizeSystem() < 1024);
}

int AdsManager::GetapiLevel() const {
    std::string os = engine::Services::device ? engine::Services::device->osText() : "";
    size_t dash = os.find('-');
    if (dash == std::string::npos) return 0; // no level in the text
    // Takes up to three characters after the first dash. From "API-30 (" that is "30 ", and
    // from_chars stops at the space and gives 30. A dash at the very end yields an empty string,
    // which fails to parse and returns 0.
    std::string digits = os.substr(dash + 1, 3);
    int level = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    (void)ptr;
    return ec == std::errc() ? level : 0;
}

bool AdsManager::IsAndroid11() const {
    std::string os = engine::Services::device ? engine::Services::device->osText() : "";
    // The phrase is 13 characters long, so within the first 16 it may begin at most three
    // characters in.
    return os.substr(0, 16).find("Android OS 11") != std::string::npos;
}

bool AdsManager::IsInternetAvailable() const {
    return engine::Services::device && engine::Services::device->networkReachable();
}

void AdsManager::MoreApps(const std::string& url) const {
    if (engine::Services::urls) engine::Services::urls->open(url);
}
