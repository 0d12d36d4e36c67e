#pragma once
// The mobile ad network as the game sees it: banner views, interstitials,
// rewarded videos and rewarded interstitials, with the events a phone SDK
// raises. Every event and completion callback is delivered on the main thread
// between frames (through MainThread), whichever thread the network works on.
// The desktop build plays house ads drawn in the window; tests script one.
// A network of our own draws nothing itself: it hands its ads to an
// AdPresenter, which the game implements.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial };

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// Banner sizes in density-independent points, as the SDK names them.
struct AdSize {
    enum class Kind { Banner, MediumRectangle, AnchoredAdaptive } kind = Kind::Banner;
    int width = 320, height = 50;
    static AdSize Banner() { return {Kind::Banner, 320, 50}; }
    static AdSize MediumRectangle() { return {Kind::MediumRectangle, 300, 250}; }
    bool operator==(const AdSize& o) const { return kind == o.kind && width == o.width && height == o.height; }
};

enum class Orientation { Portrait, Landscape };

struct AdRequest {}; // no keywords, no extras: the game never sends any

struct AdError {
    std::string message;
};

struct Reward {
    std::string type;
    double amount = 0;
};

// Events shared by every ad object. Unset handlers are skipped.
class AdEvents {
public:
    std::function<void()> onAdLoaded;
    std::function<void(const AdError&)> onAdFailedToLoad;
    std::function<void()> onAdOpening;
    std::function<void()> onAdClosed;
    std::function<void(const AdError&)> onAdFailedToShow;
};

class BannerView : public AdEvents {
public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPosition(AdPosition position) = 0;
    virtual void destroy() = 0;
};

class InterstitialAd : public AdEvents {
public:
    virtual ~InterstitialAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
};

class RewardedAd : public AdEvents {
public:
    std::function<void(const Reward&)> onUserEarnedReward;
    virtual ~RewardedAd() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual bool isLoaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
};

// Comes back from a completed load; its load events never fire.
class RewardedInterstitialAd : public AdEvents {
public:
    virtual ~RewardedInterstitialAd() = default;
    virtual void show(std::function<void(const Reward&)> onUserEarnedReward) = 0;
    virtual void destroy() = 0;
};

class AdNetwork {
public:
    using RewardedInterstitialLoaded =
        std::function<void(std::shared_ptr<RewardedInterstitialAd> ad, const AdError* error)>;

    virtual ~AdNetwork() = default;
    virtual void initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<BannerView> createBanner(const std::string& adUnit, AdSize size, AdPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> createInterstitial(const std::string& adUnit) = 0;
    virtual std::shared_ptr<RewardedAd> createRewarded(const std::string& adUnit) = 0;
    virtual void loadRewardedInterstitial(const std::string& adUnit, const AdRequest& request,
                                          RewardedInterstitialLoaded onLoaded) = 0;
    // The network's published test unit of a format.
    virtual std::string testUnit(AdFormat format) const = 0;
    // Anchored adaptive banner for a full-width strip (width in points).
    virtual AdSize anchoredAdaptiveBannerSize(Orientation orientation, int width) const;
};

// ---- what the player sees of our own networks' ads

// How the player ended a full-screen ad.
enum class AdOutcome {
    Closed,      // an interstitial, closed (its close button, its call to action, the back key)
    Earned,      // a rewarded ad closed after it ran its full length and reported `earned`
    ClosedEarly, // a rewarded ad closed before its end: it pays nothing
};

// One full-screen ad handed to the presenter. The network decides what it pays
// and when it may end; the presenter shows it and reports what the player did,
// each callback on the main thread.
struct AdShowing {
    AdFormat format = AdFormat::Interstitial; // Interstitial, Rewarded or RewardedInterstitial
    bool testAd = false;                      // a test unit's ad, which says so
    double length = 5;                        // rewarded: real seconds it runs before it pays
    double closeDelay = 2;                    // interstitial: real seconds before it can be closed
    bool rewarded() const { return format != AdFormat::Interstitial; }

    // A rewarded ad ran its full length; the network then pays it, once.
    std::function<void()> earned;
    // The player closed the ad; the network then closes the show, once.
    std::function<void(AdOutcome)> closed;
};

// A banner that shows now, as the network places it.
struct AdBannerSlot {
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    bool testAd = false;
};

class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    // Puts a full-screen ad on screen over everything; false when it cannot be
    // shown (the network then reports that it failed to show).
    virtual bool showFullScreen(const AdShowing& ad) = 0;
    // Takes the full-screen ad away once its show has closed.
    virtual void hideFullScreen() = 0;
    // Draws the banners that show now, oldest first; each call replaces the last.
    virtual void showBanners(const std::vector<AdBannerSlot>& banners) = 0;
};

} // namespace engine
