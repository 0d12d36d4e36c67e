// The house ads as the player sees them: the game's presenter draws what the
// ad network plays, through the engine's AdPresenter, and reports back how the
// player ended each ad.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Ads.h"
#include "engine/UI.h"
#include "platform/services/LocalAdNetwork.h"
#include "tests/support/Harness.h"
#include "ui/HouseAdPresenter.h"

using engine::AdFormat;
using engine::GameObject;
using testing_support::Harness;

namespace {

// Every text drawn under an object, for looking at what the player sees.
void texts(const engine::GameObject& g, std::vector<std::string>& out) {
    // An inactive object hides its whole subtree, so the walk stops here. The text of a closed
    // question, for example, does not count as seen.
    if (!g.activeInHierarchy()) return;
    if (auto* t = g.getComponent<engine::Text>()) out.push_back(t->text);
    for (auto& c : g.children()) texts(*c, out);
}

// A missing object shows nothing, so callers may pass the result of a find directly. The text must
// match as a whole: "Ad" is not found inside "Test ad".
bool shows(const engine::GameObject* g, const std::string& text) {
    if (!g) return false;
    std::vector<std::string> all;
    texts(*g, all);
    return std::find(all.begin(), all.end(), text) != all.end();
}

// What the last frame drew: its texts and its pictures.
bool drew(Harness& h, const std::string& textOrPicture) {
    // The item's kind decides which field is compared: text items by their words, the others by
    // their picture name. Only the last rendered frame is searched, so a change must be followed
    // by a step before asking.
    for (const engine::DrawItem& item : h.renderer().last().items)
        if (item.kind == engine::DrawItem::Kind::Text ? item.text.text == textOrPicture
                                                      : item.image.picture == textOrPicture)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------- the presenter on its own

class HouseAdPresenterTest : public ::testing::Test {
protected:
    Harness h{1, 540, 960};
    // The order matters to the tests, since creatives are taken in turn from the first. The first
    // is a wallpaper with a separate small copy, the second an icon without one, so both ways of
    // drawing a picture are covered.
    ui::HouseAdPresenter presenter{[] {
        return std::vector<ui::HouseAdCreative>{
            {"Sunset Hills", "A new wallpaper", "wallpapers/wp7", true, "See the shop", {}, "wallpapers/thumbs/wp7"},
            {"Power up", "Stuck on a board?", "1f4a1", false, "Get it"}};
    }};
    // One entry for each closed callback, in order, so a test can check both how an ad ended and
    // that it was reported once.
    std::vector<engine::AdOutcome> outcomes;
    int earned = 0;

    void SetUp() override {
        h.engine().addScene("S", [](engine::Scene& s) { s.createObject("Game"); });
        h.load("S");
    }
    // Builds a request for an ad 2 s long with a close delay of 1 s. Its callbacks write to this
    // fixture's counters, standing in for the network that would normally receive them.
    engine::AdShowing showing(AdFormat format, bool testAd = false) {
        engine::AdShowing ad;
        ad.format = format;
        ad.testAd = testAd;
        ad.length = 2;
        ad.closeDelay = 1;
        ad.earned = [this] { ++earned; };
        ad.closed = [this](engine::AdOutcome o) { outcomes.push_back(o); };
        return ad;
    }
    // Looked up afresh on each call, because the object is gone once the ad is hidden and a kept
    // pointer would outlive it.
    GameObject* screen() { return h.find("HouseAds/FullScreen"); }
};

// Each format, put on screen through the interface and drawn by the renderer:
// the creatives come in turn, a rewarded ad counts down, a test ad says so.
TEST_F(HouseAdPresenterTest, DrawsEachFormatThroughTheInterface) {
    // Each row lists what the frame must contain and what it must not. Two creatives serve three
    // ads, so the rows expect Sunset Hills, Power up, then Sunset Hills again. An interstitial has
    // no countdown, and full screen it uses the large wallpaper file, not the thumbnail.
    struct Case {
        AdFormat format;
        bool testAd;
        std::vector<std::string> drawn, notDrawn;
    } cases[] = {
        {AdFormat::Interstitial,
         false,
         {"Ad", "Sunset Hills", "See the shop", "wallpapers/wp7"},
         {"Reward in 2 s", "Test ad", "wallpapers/thumbs/wp7"}},
        {AdFormat::Rewarded,
         false,
         {"Ad", "Power up", "Reward in 2 s", "Watch to the end to get your reward", "1f4a1"},
         {"Test ad"}},
        {AdFormat::RewardedInterstitial, true, {"Ad", "Sunset Hills", "Reward in 2 s", "Test ad"}, {"Power up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        ASSERT_TRUE(presenter.showFullScreen(showing(c.format, c.testAd)));
        // Drawing happens in the step, and drew() looks at the last frame, so the checks have to
        // come after it.
        h.step();
        for (const std::string& d : c.drawn) EXPECT_TRUE(drew(h, d)) << d;
        for (const std::string& d : c.notDrawn) EXPECT_FALSE(drew(h, d)) << d;
        presenter.hideFullScreen();
        // Another frame is needed here too: without it drew() would still find the ad's button
        // text in the frame from before the hide.
        h.step();
        EXPECT_EQ(screen(), nullptr);
        EXPECT_FALSE(drew(h, "See the shop") || drew(h, "Get it"));
    }

    // A bottom banner and a test medium rectangle in the middle, in one call.
    presenter.showBanners({{engine::AdSize::Banner(), engine::AdPosition::Bottom, false},
                           {engine::AdSize::MediumRectangle(), engine::AdPosition::Center, true}});
    h.step();
    // Banners are numbered by their place in the list passed to showBanners. The turn carries on
    // from the three full-screen ads, so Banner0 gets Power up with its icon and Banner1 gets
    // Sunset Hills.
    GameObject* strip = h.find("HouseAds/Banners/Banner0");
    GameObject* box = h.find("HouseAds/Banners/Banner1");
    ASSERT_TRUE(strip && box);
    EXPECT_NEAR(strip->worldBounds().y, 0, 1) << "on the bottom edge";
    // A 360-point-wide phone maps to 1080 layout units, 3 per point, so 300 points make 900 units.
    // The harness screen is 540 pixels wide, half of 1080, which gives 450 pixels.
    EXPECT_NEAR(box->worldBounds().w, 900 * 540 / 1080.0f, 1) << "300 points on a 360-point-wide phone";
    EXPECT_TRUE(shows(box, "Test ad"));
    EXPECT_FALSE(shows(strip, "Test ad"));
    EXPECT_TRUE(drew(h, "Ad"));
    // A banner draws a wallpaper small: from its small copy, never the whole file.
    EXPECT_TRUE(shows(box, "Sunset Hills"));
    EXPECT_TRUE(drew(h, "wallpapers/thumbs/wp7"));
    EXPECT_FALSE(drew(h, "wallpapers/wp7"));
    // ...in its own upright shape, not squashed into a square; an icon stays square.
    GameObject* wallpaper = h.find("HouseAds/Banners/Banner1/Face/Picture");
    GameObject* icon = h.find("HouseAds/Banners/Banner0/Face/Picture");
    ASSERT_TRUE(wallpaper && icon);
    // The picture keeps the wallpaper's 9:16 shape, a width to height ratio of 0.5625, where a
    // square would give 1.
    EXPECT_NEAR(wallpaper->worldBounds().w / wallpaper->worldBounds().h, 9.0f / 16.0f, 0.01f);
    EXPECT_NEAR(icon->worldBounds().w / icon->worldBounds().h, 1.0f, 0.01f);
    // The list is the full set of banners wanted, so an empty one takes down those on screen.
    presenter.showBanners({});
    h.step();
    EXPECT_EQ(h.find("HouseAds/Banners/Banner0"), nullptr);
}

// How an ad ended is reported as such: an interstitial closed, a rewarded ad
// watched to its end, or one closed early after the question (which pays nothing).
TEST_F(HouseAdPresenterTest, ReportsHowThePlayerEndedTheAd) {
    presenter.showFullScreen(showing(AdFormat::Interstitial));
    h.step();
    // Just past the close delay of 1 s, when the interstitial's close button takes taps.
    h.advance(1.1);
    h.tap(screen()->findChild("Close"));
    EXPECT_EQ(outcomes, (std::vector<engine::AdOutcome>{engine::AdOutcome::Closed}));
    // The presenter reports the outcome and leaves the screen up until told to hide it. The test
    // does here what the network does in the real flow.
    presenter.hideFullScreen();

    presenter.showFullScreen(showing(AdFormat::Rewarded));
    h.step();
    // Past the ad's length of 2 s, so the reward is paid before the ad is closed. Closing then
    // reports Earned and asks no question.
    h.advance(2.2);
    EXPECT_EQ(earned, 1);
    h.key(engine::Key::Back); // the back key does what the close button does
    EXPECT_EQ(outcomes.back(), engine::AdOutcome::Earned);
    presenter.hideFullScreen();

    presenter.showFullScreen(showing(AdFormat::RewardedInterstitial));
    h.step();
    // Half a second is less than the close delay of 1 s, yet the tap on Close works: a rewarded
    // format can be left early, at the price of the question.
    h.advance(0.5);
    h.tap(screen()->findChild("Close"));
    GameObject* ask = screen()->findChild("Confirm");
    ASSERT_TRUE(ask && ask->activeSelf());
    // The question has just appeared, and its buttons need this settle time before a tap on them
    // counts.
    h.advance(engine::Button::kSettleSeconds);
    h.tap(ask->findChild("Card/Face/CloseAd"));
    EXPECT_EQ(outcomes.back(), engine::AdOutcome::ClosedEarly);
    EXPECT_EQ(earned, 1) << "nothing earned by the early close";
    // Three ads, three outcomes: no ad reported its end twice, and opening the question was not
    // itself reported as an end.
    EXPECT_EQ(outcomes.size(), 3u);
}

// ---------------------------------------------------------------- played through the house-ad network

class HouseAdsTest : public ::testing::Test {
protected:
    Harness h{1, 540, 960};
    ui::HouseAdPresenter presenter{[] {
        return std::vector<ui::HouseAdCreative>{
            {"Sunset Hills", "A new wallpaper", "wallpapers/wp7", true, "See the shop"}};
    }};
    // Declared after the presenter because it holds a pointer to it. Members are destroyed in
    // reverse order, so the network goes first and does not outlive what it draws through.
    std::unique_ptr<platform::LocalAdNetwork> net;

    void SetUp() override {
        platform::HouseAdSettings s;
        // Equal bounds fix the load time at 0.2 s, which the 0.3 s wait in loaded() covers.
        s.latencyMin = s.latencyMax = 0.2;
        // An ad made with one of these unit ids is marked as a test ad. The tests use "house/..."
        // ids for ads that must not carry the mark.
        s.testUnits = {{AdFormat::Banner, "test/banner"},
                       {AdFormat::Interstitial, "test/interstitial"},
                       {AdFormat::Rewarded, "test/rewarded"},
                       {AdFormat::RewardedInterstitial, "test/rewarded-interstitial"}};
        net = std::make_unique<platform::LocalAdNetwork>(s, &presenter, 7);
        h.engine().addScene("S", [](engine::Scene& s) { s.createObject("Game"); });
        h.load("S");
    }
    engine::GameObject* screen() { return h.find("HouseAds/FullScreen"); }

    // Works for each ad type that has loadAd and isLoaded, and hands the same ad back so that a
    // test can create and load it in one expression.
    template <class Ad>
    std::shared_ptr<Ad> loaded(std::shared_ptr<Ad> ad) {
        ad->loadAd({});
        h.advance(0.3);
        EXPECT_TRUE(ad->isLoaded());
        return ad;
    }
};

TEST_F(HouseAdsTest, RewardedVideoPaysOnlyWhenItsCountdownRunsOut) {
    auto ad = loaded(net->createRewarded("house/rewarded"));
    int rewards = 0;
    ad->onUserEarnedReward = [&](const engine::Reward&) { ++rewards; };
    ad->show();
    h.step();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(shows(screen(), "Ad"));
    EXPECT_TRUE(shows(screen(), "Reward in 5 s"));
    EXPECT_FALSE(shows(screen(), "Test ad"));
    // The point is the middle of the 540 by 960 screen. The card being hit there means that
    // touches do not fall through to the game.
    EXPECT_EQ(h.engine().raycast({270, 480}), screen()->findChild("Card")) << "the ad takes the touches";
    // The ad runs 5 s. After 4.5 s half a second is left, and the label rounds up, so it reads 1 s
    // while nothing has been paid yet.
    h.advance(4.5);
    EXPECT_EQ(rewards, 0);
    EXPECT_TRUE(shows(screen(), "Reward in 1 s"));
    // The total is now 5.2 s, past the end of the countdown.
    h.advance(0.7);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(shows(screen(), "Reward earned"));
    h.tap(screen()->findChild("Close"));
    h.step();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_FALSE(h.engine().covered());
    // Checked again after the close, since closing an ad whose reward is paid must not pay it a
    // second time.
    EXPECT_EQ(rewards, 1);
}

TEST_F(HouseAdsTest, ClosingARewardedAdEarlyAsksFirstAndPaysNothing) {
    auto ad = loaded(net->createRewarded("house/rewarded"));
    int rewards = 0;
    bool closed = false;
    ad->onUserEarnedReward = [&](const engine::Reward&) { ++rewards; };
    ad->onAdClosed = [&] { closed = true; };
    ad->show();
    h.step();
    h.advance(1);
    h.tap(screen()->findChild("Close"));
    engine::GameObject* ask = screen()->findChild("Confirm");
    ASSERT_TRUE(ask && ask->activeSelf());
    EXPECT_TRUE(shows(ask, "Close the ad? You will not get the reward."));
    // Longer than the whole 5 s countdown, so the reward would be paid here if the time went on
    // behind the question.
    h.advance(6);
    EXPECT_EQ(rewards, 0) << "the countdown waits while the player decides";
    h.advance(engine::Button::kSettleSeconds);
    h.tap(ask->findChild("Card/Face/KeepWatching"));
    // Keeping on watching deactivates the question without destroying it, which is why the same
    // pointer serves for the second round below.
    EXPECT_FALSE(ask->activeSelf());
    h.tap(screen()->findChild("Close"));
    // The question has opened anew, so its buttons must settle once more before the tap.
    h.advance(engine::Button::kSettleSeconds);
    h.tap(ask->findChild("Card/Face/CloseAd"));
    h.advance(0.2);
    EXPECT_TRUE(closed);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(screen(), nullptr);
}

TEST_F(HouseAdsTest, InterstitialCanBeClosedAfterTwoSecondsAndATestUnitSaysSo) {
    auto ad = loaded(net->createInterstitial("test/interstitial"));
    ad->show();
    h.step();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(shows(screen(), "Test ad"));
    GameObject* close = screen()->findChild("Close");
    // The button object exists from the start, so its place is known, but a touch there reaches
    // something else until the close delay is over.
    EXPECT_NE(h.engine().raycast(h.screenPoint(close)), close) << "no close button for 2 s";
    h.tap(close);
    // Two seconds make the button reachable. That the screen is still there shows the earlier tap
    // was dropped, not kept for later.
    h.advance(2.0);
    ASSERT_NE(screen(), nullptr) << "a tap where it will be does nothing";
    EXPECT_EQ(h.engine().raycast(h.screenPoint(close)), close);
    h.tap(screen()->findChild("Close"));
    h.step();
    EXPECT_EQ(screen(), nullptr);
}

// The call to action on the card: it closes an interstitial at once, and on a
// rewarded ad it waits, dimmed, for the reward, which is paid once.
TEST_F(HouseAdsTest, TheCallToActionEndsTheAdWithoutCostingTheReward) {
    {
        auto ad = loaded(net->createInterstitial("house/interstitial"));
        int closed = 0;
        ad->onAdClosed = [&] { ++closed; };
        ad->show();
        h.step();
        ASSERT_NE(screen(), nullptr);
        h.advance(engine::Button::kSettleSeconds);
        h.tap(h.find("HouseAds/FullScreen/Card/Face/Action"));
        h.step();
        EXPECT_EQ(screen(), nullptr);
        EXPECT_EQ(closed, 1);
    }
    auto ad = loaded(net->createRewarded("house/rewarded"));
    int rewards = 0, closed = 0;
    ad->onUserEarnedReward = [&](const engine::Reward&) { ++rewards; };
    ad->onAdClosed = [&] { ++closed; };
    ad->show();
    h.step();
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(shows(screen(), "Watch to the end to get your reward"));
    GameObject* action = h.find("HouseAds/FullScreen/Card/Face/Action");
    // Without the wait a tap might be ignored only because the button had just appeared. After it,
    // the missing reaction comes from the running countdown.
    h.advance(engine::Button::kSettleSeconds);
    h.tap(action);
    h.advance(1);
    ASSERT_NE(screen(), nullptr) << "a tap during the countdown neither closes nor asks";
    EXPECT_FALSE(screen()->findChild("Confirm")->activeSelf());
    // With the 1 s and the settle time before it this passes the 5 s length. The early tap on the
    // action neither stopped nor restarted the countdown.
    h.advance(4.5);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(shows(screen(), "Reward earned"));
    EXPECT_FALSE(shows(screen(), "Watch to the end to get your reward")) << "the hint follows the reward";
    // The same button that did nothing during the countdown now ends the ad. One reward and one
    // close are expected in total.
    h.tap(h.find("HouseAds/FullScreen/Card/Face/Action"));
    h.step();
    EXPECT_EQ(screen(), nullptr);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closed, 1);
}

TEST_F(HouseAdsTest, BannerIsAStripAtTheBottomOnceLoaded) {
    auto view = net->createBanner("house/banner", engine::AdSize::Banner(), engine::AdPosition::Bottom);
    view->loadAd({});
    h.step();
    EXPECT_EQ(h.find("HouseAds/Banners/Banner0"), nullptr) << "a banner shows once it has loaded";
    // Together with the step above this passes the 0.2 s load time. The banner appears by itself,
    // with no call to show().
    h.advance(0.3);
    engine::GameObject* strip = h.find("HouseAds/Banners/Banner0");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(shows(strip, "Ad"));
    engine::Rect r = strip->worldBounds();
    EXPECT_NEAR(r.y, 0, 1) << "on the bottom edge";
    // 320 by 50 points is a ratio of 6.4. Comparing the ratio keeps the check free of the screen's
    // scale.
    EXPECT_NEAR(r.w / r.h, 320.0 / 50.0, 0.01) << "standard banner proportions";
    // Hiding, showing and destroying act at once, so no step is needed between the call and the
    // check. A hidden banner comes back without another load.
    view->hide();
    EXPECT_EQ(h.find("HouseAds/Banners/Banner0"), nullptr);
    view->show();
    EXPECT_NE(h.find("HouseAds/Banners/Banner0"), nullptr);
    view->destroy();
    EXPECT_EQ(h.find("HouseAds/Banners/Banner0"), nullptr);
}
