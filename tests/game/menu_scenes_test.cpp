// The consent scene and the main menu with its panels, played through the real
// scenes in the harness as a player would.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "engine/Services.h"
#include "menu/ConsentScript.h"
#include "menu/ItemsManager.h"
#include "menu/MainMenuManager.h"
#include "menu/SoundManager.h"
#include "scenes/BuildList.h"
#include "scenes/ConsentScene.h"
#include "scenes/MainMenuScene.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"
#include "ui/AdLead.h"
#include "ui/Spotlight.h"
#include "ui/UiKit.h"

using engine::GameObject;
using testing_support::Harness;

namespace {

// Records what the game hands to the browser, refusing nothing itself, so a
// test sees whether the game's own check let an address through.
struct RecordingUrls : engine::UrlOpener {
    // Addresses in the order they were asked for. The list lasts across scene loads, so a test
    // clears it before a second round.
    std::vector<std::string> opened;
    bool browser = true; // false: like a desktop with nothing to open an address with
    // Records before answering, so with browser false an address still appears in opened. The list
    // counts attempts, not pages shown.
    bool open(const std::string& url) override {
        opened.push_back(url);
        return browser;
    }
};

// Fixed answers about the device. Only id is meant to vary: it is what appIdentifier() returns and
// ends up in the address behind Rate Us.
struct FakeDevice : engine::DeviceInfo {
    std::string id = "com.pictolink.game";
    int memoryMB() const override { return 4096; }
    std::string osText() const override { return "Test OS"; }
    bool networkReachable() const override { return true; }
    std::string appIdentifier() const override { return id; }
    std::string productName() const override { return "Pictolink"; }
};

class MenuTest : public ::testing::Test {
protected:
    // The save, audio log and analytics are reached through the harness. GoogleTest builds a new
    // fixture for each test, so these start afresh, unlike the static GameConstants.
    Harness h;
    // The scene builders read this at each load. A test that edits a price, an amount or an
    // address must do so before it loads the scene.
    content::MenuContent content;
    RecordingUrls urls;
    FakeDevice device;

    void SetUp() override {
        // GameConstants is static and outlives a test, so values from the one before must go
        // before a scene reads them.
        GameConstants::resetForNewRun();
        std::string error;
        ASSERT_TRUE(content::loadMenuContent(PICTOLINK_SOURCE_DIR, content, error)) << error;
        // A small shop: three wallpapers and three tracks with known prices.
        content.wallpapers.clear();
        content.tracks.clear();
        for (int i = 0; i < 3; ++i) {
            // Entry 0 is free and the others cost 500. The unlock cases of 499 and 500 coins
            // depend on that price.
            content.wallpapers.push_back({"Wall " + std::to_string(i), "#rect", i == 0 ? 0 : 500, ""});
            content.tracks.push_back(
                {"Track " + std::to_string(i), "1f3b5", i == 0 ? 0 : 500, "music/track" + std::to_string(i)});
        }
        // Set again for each test because they point at members of this fixture. It also restores
        // the device after the test that sets it to nullptr.
        engine::Services::urls = &urls;
        engine::Services::device = &device;
        h.engine().addScene("Consent", [this](engine::Scene& s) { scenes::buildConsentScene(s, content); });
        h.engine().addScene("MainMenu", [this](engine::Scene& s) { scenes::buildMainMenuScene(s, content); });
        // A small substitute for the puzzle, holding only a Home button. It lets Play and the way
        // back be tested without building a real puzzle.
        h.engine().addScene("Pictolink", [](engine::Scene& s) {
            GameObject* c = s.createObject("Canvas");
            c->addComponent<engine::Canvas>();
            ui::button(s, c, "Home", "HOME", {0, 0}, {400, 120}, ui::palette::blue, ui::palette::blueDark,
                       [] { engine::Engine::instance()->loadScene("MainMenu"); });
        });
    }
    void TearDown() override {
        GameConstants::resetForNewRun();
        engine::Log::setEnabled(true); // the consent scene switches it off for the run
    }

    // A new run of the program on the same save.
    void restart() {
        // Clears only the values in memory. The save belongs to the harness and stays, which is
        // what lets a test see whether an answer was remembered.
        GameConstants::resetForNewRun();
        h.load("Consent");
        h.step();
    }
    // Unlike restart(), this leaves GameConstants as they are. A test that needs them read again
    // from the save resets them first.
    void openMenu() {
        h.load("MainMenu");
        h.advance(0.6); // the menu music starts after 0.5 s
    }
    // Taps an object once its panel has popped in, as a player would.
    void tap(const std::string& path) {
        h.advance(0.35);
        GameObject* g = h.find(path);
        // A failed ASSERT leaves only this helper. The test itself goes on, so later failures may
        // merely follow from this one.
        ASSERT_NE(g, nullptr) << path;
        h.tap(g);
        // Together with the wait above, one tap costs 0.75 s of game time. Tests that look at a
        // shorter moment use h.click() or h.tap() instead.
        h.advance(0.4);
    }
    // False for a missing object as well as a hidden one, so a mistyped path satisfies
    // EXPECT_FALSE. Tests mostly pair it with a check that the same or a matching object is shown.
    bool shown(const std::string& path) const {
        GameObject* g = h.find(path);
        return g && g->activeInHierarchy();
    }
    std::string text(const std::string& path) const {
        GameObject* g = h.find(path);
        auto* t = g ? g->getComponent<engine::Text>() : nullptr;
        // A missing object or label gives a text that no test expects, so the comparison fails
        // with a readable message instead of a crash.
        return t ? t->text : "<none>";
    }
    // The default of -1 tells an absent key from a stored 0. Pass 0 where the two should count as
    // the same.
    int stored(const std::string& key, int def = -1) { return h.store().getInt(key, def); }
    std::string scene() { return h.engine().activeSceneName(); }
    // Goes through the live SoundManager, so call it only once a menu is open.
    int musicChannel() { return SoundManager::instance->GPAudioChannel->channelId(); }
    // Audio calls made since mark() on one channel.
    size_t mark_ = 0;
    // Remembers a position in the log and deletes nothing. Without a mark, the helpers below look
    // at the log from its beginning.
    void mark() { mark_ = h.audio().calls().size(); }
    // Keeps the order of the log, so back() is the newest call on the channel. It may return
    // nothing, and back() on an empty vector is undefined; assert that there are calls where
    // silence is possible.
    std::vector<platform::AudioCall> callsOn(int channel) {
        std::vector<platform::AudioCall> out;
        const auto& all = h.audio().calls();
        for (size_t i = mark_; i < all.size(); ++i)
            if (all[i].channel == channel) out.push_back(all[i]);
        return out;
    }
    // Counts by clip on whatever channel it played; each comparison adds 0 or 1.
    int clicks() {
        int n = 0;
        const auto& all = h.audio().calls();
        for (size_t i = mark_; i < all.size(); ++i) n += all[i].clip == "sfx/button_click";
        return n;
    }
};

// ---- consent and loading ----

TEST_F(MenuTest, FirstStartShowsTheDialogAndLoadsNothingUntilAnswered) {
    restart();
    EXPECT_TRUE(shown("Canvas/Consent/Dialog"));
    EXPECT_FALSE(shown("Canvas/LoadingScreen"));
    EXPECT_TRUE(h.analytics().initialized());
    // Twice the roughly 10 s a full bar takes. Still being in the consent scene shows that the bar
    // is not running behind the dialog.
    h.advance(20);
    EXPECT_EQ(scene(), "Consent");
    tap("Canvas/Consent/Dialog/Card/Accept");
    EXPECT_FALSE(shown("Canvas/Consent/Dialog"));
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    // The value reads the other way round from its name: 1 means that the player has accepted, and
    // the dialog is skipped from then on.
    EXPECT_EQ(stored("IsFirstTime"), 1);
    h.advance(11);
    EXPECT_EQ(scene(), "MainMenu");
}

TEST_F(MenuTest, DecliningStoresNothingAndTheDialogReturnsNextStart) {
    restart();
    tap("Canvas/Consent/Dialog/Card/Decline");
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    // Declining still leads to the menu, but leaves no trace in the save. That absence is what
    // brings the dialog back after restart().
    EXPECT_FALSE(h.store().hasKey("IsFirstTime"));
    h.advance(11);
    EXPECT_EQ(scene(), "MainMenu");
    restart();
    EXPECT_TRUE(shown("Canvas/Consent/Dialog"));
}

// The two times bracket the moment the scene changes, so a bar that runs too fast fails as well as
// one that runs too slowly.
struct BarCase {
    float startFill;
    double beforeSeconds; // still loading here
    double afterSeconds;  // in the menu by here
};

// MenuTest is not parameterized itself, so the interface is added beside it; TEST_P needs both.
class LoadingBar : public MenuTest, public ::testing::WithParamInterface<BarCase> {};

// One step is 0.1 s of 0.01: about 100 steps from empty, 50 from half full.
TEST_P(LoadingBar, RunsAtOnceAfterConsentAndReachesTheMenuInTime) {
    const BarCase c = GetParam();
    h.store().setInt("IsFirstTime", 1);
    restart();
    EXPECT_FALSE(shown("Canvas/Consent/Dialog"));
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    auto* fill = h.find("Canvas/LoadingScreen/Bar/Fill")->getComponent<engine::Image>();
    // Set after the scene has started. The half-full case finishes in half the time, which shows
    // that loading continues from the fill of the image rather than from a separate counter.
    fill->setFillAmount(c.startFill);
    // Both cases are near 0.94 here: 9.4 s is about 94 steps from 0, and 4.4 s is about 44 steps
    // from 0.5. Hence the limit of 0.9 below.
    h.advance(c.beforeSeconds);
    EXPECT_EQ(scene(), "Consent");
    EXPECT_GT(fill->fillAmount(), 0.9f);
    // Compared through the same function, because the exact fill at this moment depends on how the
    // steps and float sums fall.
    EXPECT_EQ(text("Canvas/LoadingScreen/Percent"), ConsentScript::percentLabel(fill->fillAmount()));
    // Advances only the remainder, 10.6 - 9.4 = 1.2 s in the first case, since the clock already
    // stands at beforeSeconds.
    h.advance(c.afterSeconds - c.beforeSeconds);
    EXPECT_EQ(scene(), "MainMenu");
}

// The expected ends are 10 s and 5 s, and each case allows 0.6 s on either side.
INSTANTIATE_TEST_SUITE_P(FromEmptyAndHalf, LoadingBar,
                         ::testing::Values(BarCase{0.0f, 9.4, 10.6}, BarCase{0.5f, 4.4, 5.6}));

// 0.999 is 99.9 percent and rounds up, so the label may say 100 % slightly before the bar is full.
TEST(PercentLabel, PadsToTwoDigitsAndRounds) {
    EXPECT_EQ(ConsentScript::percentLabel(0), "00 %");
    EXPECT_EQ(ConsentScript::percentLabel(0.07f), "07 %");
    EXPECT_EQ(ConsentScript::percentLabel(0.999f), "100 %");
    EXPECT_EQ(ConsentScript::percentLabel(1), "100 %");
}

// ---- main menu ----

TEST_F(MenuTest, PlayLoadsThePuzzleBehindTheLoadingBarAndHomeReturns) {
    h.store().setInt("Score", 250);
    openMenu();
    EXPECT_EQ(text("Canvas/Coins/Value"), "250");
    // The harness tap adds no waiting. The fixture's own tap would run 0.4 s further, past the
    // short time in which the loading bar can be seen.
    h.tap(h.find("Canvas/Play"));
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    // After a single step the menu must still be the active scene, yet the bar must have moved.
    // That shows loading in progress, not an instant switch.
    h.step();
    EXPECT_EQ(scene(), "MainMenu");
    EXPECT_GT(h.find("Canvas/LoadingScreen/Bar/Fill")->getComponent<engine::Image>()->fillAmount(), 0.0f);
    EXPECT_NE(text("Canvas/LoadingScreen/Percent"), "00 %");
    h.advance(0.2);
    EXPECT_EQ(scene(), "Pictolink");
    // The buttons of the new scene need their settle time before a tap on Home is tried.
    h.advance(engine::Button::kSettleSeconds);
    h.tap(h.find("Canvas/Home"));
    EXPECT_EQ(scene(), "MainMenu");
}

TEST_F(MenuTest, PlaySaysWhichLevelItOpens) {
    openMenu();
    EXPECT_EQ(text("Canvas/Play/Label"), "PLAY");
    EXPECT_EQ(text("Canvas/Play/Level"), "LEVEL 1") << "a new player";
    // Written to the save after the first menu was built; the label follows only because the menu
    // is loaded again.
    h.store().setInt("levelNo", 12);
    openMenu();
    EXPECT_EQ(text("Canvas/Play/Level"), "LEVEL 12");
}

TEST_F(MenuTest, ButtonsWorkWithoutASoundManager) {
    openMenu();
    engine::destroy(h.find("Canvas/SoundManager"));
    h.step();
    // Calls click() on the component itself, so a panel that is already open cannot cover the next
    // button. All four panels end up open together.
    for (const char* b : {"StoreBtn", "ShopBtn", "SettingsBtn", "ChallengesBtn"})
        h.find(std::string("Canvas/") + b)->getComponent<engine::Button>()->click();
    h.step();
    EXPECT_TRUE(shown("Canvas/StorePanel"));
    EXPECT_TRUE(shown("Canvas/ShopPanel"));
    EXPECT_TRUE(shown("Canvas/SettingsPanel"));
    EXPECT_TRUE(shown("Canvas/ChallengesPanel"));
    // Nothing is checked right after these two. They pass by not failing when there is no
    // SoundManager to play the click.
    h.click("Canvas/MoreGamesBtn");
    h.click("Canvas/RateUsBtn");
    h.click("Canvas/StorePanel/Card/Close");
    h.click("Canvas/ShopPanel/Card/Close");
    EXPECT_FALSE(shown("Canvas/StorePanel"));
    EXPECT_FALSE(shown("Canvas/ShopPanel"));
    EXPECT_EQ(h.countPlayed("sfx/button_click"), 0);
}

TEST_F(MenuTest, ChallengesShowTheProgressEachTimeTheyOpen) {
    // Four different numbers, so a value shown in the wrong row would be noticed.
    h.store().setInt("levelNo", 7);
    h.store().setInt("Game3x3No", 4);
    h.store().setInt("Game3x3x3No", 1);
    h.store().setInt("Score", 250);
    openMenu();
    tap("Canvas/ChallengesBtn");
    EXPECT_EQ(text("Canvas/ChallengesPanel/Card/Level/Value"), "7");
    EXPECT_EQ(text("Canvas/ChallengesPanel/Card/TwoColumns/Value"), "4");
    EXPECT_EQ(text("Canvas/ChallengesPanel/Card/ThreeColumns/Value"), "1");
    EXPECT_EQ(text("Canvas/ChallengesPanel/Card/Coins/Value"), "250");
    tap("Canvas/ChallengesPanel/Card/Ok");
    EXPECT_FALSE(shown("Canvas/ChallengesPanel"));
    // Changed with the scene still loaded. The 8 below can appear only if the panel reads its
    // values on opening, not just when it is built.
    h.store().setInt("levelNo", 8);
    tap("Canvas/ChallengesBtn");
    EXPECT_EQ(text("Canvas/ChallengesPanel/Card/Level/Value"), "8");
}

// ---- web addresses ----

TEST_F(MenuTest, RateUsOpensTheStoreDetailsPageOfThisApp) {
    openMenu();
    tap("Canvas/RateUsBtn");
    ASSERT_EQ(urls.opened.size(), 1u);
    EXPECT_EQ(urls.opened[0], "https://play.google.com/store/apps/details?id=com.pictolink.game");
    // An identifier cannot add parameters or change the path.
    EXPECT_EQ(MainMenuManager::storePageAddress("https://play.google.com/", "a.b&x=1/../c d"),
              "https://play.google.com/store/apps/details?id=a.b%26x%3D1%2F..%2Fc%20d");
    // Without device information there is no identifier to build the address from, so the tap must
    // open nothing and the count stays at 1.
    engine::Services::device = nullptr;
    tap("Canvas/RateUsBtn");
    EXPECT_EQ(urls.opened.size(), 1u);
}

TEST_F(MenuTest, LinksOpenTheirSettingsAndOnlyWebAddresses) {
    restart();
    tap("Canvas/Consent/Dialog/Card/PrivacyPolicy");
    tap("Canvas/Consent/Dialog/Card/Terms");
    h.load("MainMenu");
    tap("Canvas/MoreGamesBtn");
    // Comparing whole lists checks the order and that no link opened twice, as well as the
    // addresses.
    EXPECT_EQ(urls.opened, (std::vector<std::string>{content.settings.privacyPolicyUrl, content.settings.termsUrl,
                                                     content.settings.moreGamesUrl}));
    urls.opened.clear();
    // Three are other schemes. The last has the right scheme but contains a space, so checking the
    // beginning alone would not be enough.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "intent://x", "https://a b"}) {
        content.settings.moreGamesUrl = bad;
        content.settings.privacyPolicyUrl = bad;
        h.load("MainMenu");
        tap("Canvas/MoreGamesBtn");
        // No round accepts the dialog, so it is there again after each restart and its link can be
        // tapped.
        restart();
        tap("Canvas/Consent/Dialog/Card/PrivacyPolicy");
    }
    EXPECT_TRUE(urls.opened.empty());
}

// ---- settings ----

TEST_F(MenuTest, SettingsSwitchesStoreAndGovernTheMusicAtOnce) {
    openMenu();
    const int music = musicChannel();
    tap("Canvas/SettingsBtn");
    ASSERT_TRUE(shown("Canvas/SettingsPanel/Card/SoundRow/SoundOn"));
    // Leaves out the music that started with the menu, so the calls below come from the switches.
    mark();
    // The object named SoundOn is the one shown while sound is on, and tapping it switches sound
    // off. The two objects of a row take turns being visible.
    tap("Canvas/SettingsPanel/Card/SoundRow/SoundOn");
    EXPECT_EQ(stored("sound"), 0);
    EXPECT_TRUE(shown("Canvas/SettingsPanel/Card/SoundRow/SoundOff"));
    EXPECT_FALSE(shown("Canvas/SettingsPanel/Card/SoundRow/SoundOn"));
    EXPECT_EQ(clicks(), 1) << "the click sounds before sound goes off";
    EXPECT_EQ(callsOn(music).back().op, "stop");
    mark();
    tap("Canvas/SettingsPanel/Card/SoundRow/SoundOff");
    EXPECT_EQ(stored("sound"), 1);
    // The click is asked for before the setting changes, so it is silent here: sound was still off
    // at that moment. Switching off, above, gives one click for the same reason.
    EXPECT_EQ(clicks(), 0);
    ASSERT_FALSE(callsOn(music).empty());
    EXPECT_EQ(callsOn(music).back().op, "play");
    EXPECT_EQ(callsOn(music).back().clip, "music/track0");

    tap("Canvas/SettingsPanel/Card/MusicRow/MusicOn");
    EXPECT_EQ(stored("music"), 0);
    EXPECT_EQ(callsOn(music).back().op, "stop");
    tap("Canvas/SettingsPanel/Card/VibrationRow/VibrationOn");
    EXPECT_EQ(stored("vibration"), 0);
    // The setting lives in the save and in GameConstants, and both must change together.
    EXPECT_EQ(GameConstants::vibrationOn, 0);
    tap("Canvas/SettingsPanel/Card/Save");
    EXPECT_FALSE(shown("Canvas/SettingsPanel"));
}

// The analytics switch is the player's consent to play analytics: off deletes
// what waits to be sent and records nothing more; it shows off to a player who
// has not accepted the consent dialog.
TEST_F(MenuTest, SettingsAnalyticsSwitchWithdrawsAndGivesConsent) {
    // Adding On or Off gives the two objects of the switch.
    const std::string row = "Canvas/SettingsPanel/Card/AnalyticsRow/Analytics";
    h.store().setInt("IsFirstTime", 1);
    // Puts an event in place before the switch is touched, for the deletion check further down.
    h.analytics().progressionEvent("start", " Level 1 Start");
    openMenu();
    tap("Canvas/SettingsBtn");
    // The panel shows the stored values only half a second after it opens, so the switch is read
    // after that.
    h.advance(0.5);
    ASSERT_TRUE(shown(row + "On"));
    tap(row + "On");
    EXPECT_EQ(stored("analytics"), 0);
    EXPECT_TRUE(shown(row + "Off"));
    EXPECT_FALSE(h.analytics().consented());
    EXPECT_TRUE(h.analytics().events().empty()) << "withdrawing deletes what was waiting";
    tap(row + "Off");
    EXPECT_EQ(stored("analytics"), 1);
    EXPECT_TRUE(h.analytics().consented());

    // The save now says analytics are on but consent was not given. The missing consent must win,
    // whatever the switch last stored.
    h.store().setInt("IsFirstTime", 0);
    h.store().setInt("analytics", 1);
    GameConstants::resetForNewRun();
    openMenu();
    tap("Canvas/SettingsBtn");
    h.advance(0.5);
    EXPECT_TRUE(shown(row + "Off")) << "no consent yet, so analytics are off";
}

TEST_F(MenuTest, SettingsShowTheStoredValuesHalfASecondAfterFirstOpening) {
    for (const char* key : {"music", "sound", "vibration"}) h.store().setInt(key, 0);
    openMenu();
    // click() spends no time. The fixture's tap would let 0.4 s pass, and the state the panel
    // opens with could no longer be told apart from the stored one.
    h.click("Canvas/SettingsBtn");
    for (const char* row : {"Music", "Sound", "Vibration"})
        EXPECT_TRUE(shown(std::string("Canvas/SettingsPanel/Card/") + row + "Row/" + row + "On"));
    // From here the stored zeros must have replaced the On objects that the panel was built with.
    h.advance(0.5);
    for (const char* row : {"Music", "Sound", "Vibration"}) {
        const std::string base = std::string("Canvas/SettingsPanel/Card/") + row + "Row/" + row;
        EXPECT_FALSE(shown(base + "On")) << row;
        EXPECT_TRUE(shown(base + "Off")) << row;
    }
}

TEST_F(MenuTest, SettingsClosedAtOnceShowTheStoredValuesWhenOpenedAgain) {
    for (const char* key : {"music", "sound", "vibration"}) h.store().setInt(key, 0);
    openMenu();
    h.click("Canvas/SettingsBtn");
    h.advance(0.2);
    h.click("Canvas/SettingsPanel/Card/Save"); // closed before the stored values were shown
    ASSERT_FALSE(shown("Canvas/SettingsPanel"));
    // Longer than the half second, so a wait left over from the first opening has run out while
    // the panel was closed. The values can then come only from the second opening.
    h.advance(1);
    h.click("Canvas/SettingsBtn");
    h.advance(0.5);
    for (const char* row : {"Music", "Sound", "Vibration"}) {
        const std::string base = std::string("Canvas/SettingsPanel/Card/") + row + "Row/" + row;
        EXPECT_FALSE(shown(base + "On")) << row;
        EXPECT_TRUE(shown(base + "Off")) << row;
    }
    EXPECT_EQ(stored("music"), 0) << "showing the panel stores nothing";
}

// ---- store ----

TEST_F(MenuTest, CoinGrantGoesThroughTheTestPurchaseSheet) {
    // Fixes the amount so that the sums below do not depend on the shipped store file. The price
    // is read from the content for the same reason.
    content.bundles[0].amount = 100;
    h.store().setInt("Score", 250);
    openMenu();
    tap("Canvas/StoreBtn");
    tap("Canvas/StorePanel/Card/Coins/Bundle0/Buy");
    ASSERT_TRUE(shown("Canvas/PurchaseSheet"));
    // The escaped bytes are a dash in UTF-8. The space after them matters: a hex digit there would
    // be read as part of the last escape.
    EXPECT_EQ(text("Canvas/PurchaseSheet/Card/Notice/Text"), "Test purchase \xE2\x80\x94 no real payment is made");
    EXPECT_EQ(text("Canvas/PurchaseSheet/Card/Price"), content.bundles[0].price);
    EXPECT_EQ(stored("Score"), 250) << "nothing is granted before Confirm";
    tap("Canvas/PurchaseSheet/Card/Cancel");
    EXPECT_EQ(stored("Score"), 250);
    // Buys the same bundle after a cancelled try. 250 + 100 = 350 shows that the cancelled try
    // left nothing pending.
    tap("Canvas/StorePanel/Card/Coins/Bundle0/Buy");
    tap("Canvas/PurchaseSheet/Card/Confirm");
    EXPECT_FALSE(shown("Canvas/PurchaseSheet"));
    EXPECT_EQ(stored("Score"), 350);
    // The balance is held in the save, in GameConstants and in the label, and a grant must reach
    // all of them.
    EXPECT_EQ(GameConstants::score, 350);
    EXPECT_EQ(text("Canvas/Coins/Value"), "350");
}

TEST_F(MenuTest, CoinGrantStopsAtTheThirtyTwoBitLimit) {
    content.bundles[0].amount = 100;
    // Room for 10 more coins and a bundle of 100. A plain int sum would overflow; instead the
    // balance stops at the limit and the other 90 coins are dropped.
    h.store().setInt("Score", INT32_MAX - 10);
    openMenu();
    tap("Canvas/StoreBtn");
    tap("Canvas/StorePanel/Card/Coins/Bundle0/Buy");
    tap("Canvas/PurchaseSheet/Card/Confirm");
    EXPECT_EQ(stored("Score"), INT32_MAX);
    EXPECT_EQ(GameConstants::score, INT32_MAX);
    EXPECT_EQ(text("Canvas/Coins/Value"), std::to_string(INT32_MAX));
}

TEST_F(MenuTest, PowerUpGrantsAddToTheStoredTotalNotTheDefault) {
    openMenu();
    ASSERT_EQ(GameConstants::hints, 1) << "an absent \"Hints\" loads as 1";
    tap("Canvas/StoreBtn");
    tap("Canvas/StorePanel/Card/PowerUpsTab");
    EXPECT_FALSE(shown("Canvas/StorePanel/Card/Coins"));
    EXPECT_EQ(text("Canvas/StorePanel/Card/PowerUpsTab/Label"), "Power-ups");
    EXPECT_EQ(h.find("Canvas/StorePanel/Card/PowerUpsTab/Label")->getComponent<engine::Text>()->color,
              engine::Color::white());
    // The panel numbers its own entries from 0, so Bundle0 here is content.bundles[4]. The
    // assertions below tie the test to that order and amount in the shipped store file.
    tap("Canvas/StorePanel/Card/PowerUps/Bundle0/Buy");
    tap("Canvas/PurchaseSheet/Card/Confirm");
    const int amount = 5;
    ASSERT_EQ(content.bundles[4].kind, content::BundleKind::Hints);
    ASSERT_EQ(content.bundles[4].amount, amount);
    // The absent key counts as 0, giving 0 + 5 = 5. Adding to the 1 held in memory would give 6,
    // and so turn the default into a stored hint.
    EXPECT_EQ(stored("Hints"), amount);
    EXPECT_EQ(GameConstants::hints, amount);
    tap("Canvas/StorePanel/Card/PowerUps/Bundle2/Buy");
    tap("Canvas/PurchaseSheet/Card/Confirm");
    EXPECT_EQ(stored("autoFill"), 5);
}

// ---- shop ----

struct UnlockCase {
    // The same tap is tried with each balance; unlocks says which of the two outcomes to expect.
    int balance;
    bool unlocks;
};

class WallpaperUnlock : public MenuTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(WallpaperUnlock, NeedsTheWholePrice) {
    const UnlockCase c = GetParam();
    h.store().setInt("Score", c.balance);
    openMenu();
    tap("Canvas/ShopBtn");
    // Switched on only now, so what the menu and shop store while opening is not recorded with the
    // unlock.
    h.store().recordSteps(true);
    tap("Canvas/ShopPanel/Card/Wallpapers/Wallpaper1/Locked/Unlock");
    // The set must match exactly. With price, item and selection in one step, the save cannot hold
    // a payment without its wallpaper. A refused unlock must write nothing at all.
    if (c.unlocks)
        EXPECT_EQ(h.store().stepOf("wallpaper_1"), (std::set<std::string>{"Score", "wallpaper_1", "currentwallpaper"}))
            << "the price and the item in one step";
    else
        EXPECT_TRUE(h.store().steps().empty());
    EXPECT_EQ(shown("Canvas/ShopPanel/Card/NotEnoughCoins"), !c.unlocks);
    EXPECT_EQ(stored("wallpaper_1", 0), c.unlocks ? 1 : 0);
    // At 500 coins the balance drops to 0; at 499 it stays as it was.
    EXPECT_EQ(stored("Score"), c.unlocks ? c.balance - 500 : c.balance);
    EXPECT_EQ(text("Canvas/Coins/Value"), std::to_string(c.unlocks ? c.balance - 500 : c.balance));
    EXPECT_EQ(shown("Canvas/ShopPanel/Card/Wallpapers/Wallpaper1/Unlocked"), c.unlocks);
    EXPECT_EQ(shown("Canvas/ShopPanel/Card/Wallpapers/Wallpaper1/Locked"), !c.unlocks);
    // The notice hides by itself. After a successful unlock it was not there to begin with, so the
    // check holds for both cases.
    h.advance(2);
    EXPECT_FALSE(shown("Canvas/ShopPanel/Card/NotEnoughCoins"));
    if (c.unlocks) {
        EXPECT_EQ(stored("currentwallpaper"), 1);
        EXPECT_EQ(GameConstants::currentWallPaper, 1);
    }
}

// One coin below the price and exactly the price: the smallest pair that shows the comparison
// includes equality.
INSTANTIATE_TEST_SUITE_P(BelowAndAtPrice, WallpaperUnlock,
                         ::testing::Values(UnlockCase{499, false}, UnlockCase{500, true}));

// An ad's call to action opens the shop at the advertised entry: that entry is
// marked, and only it; the mark settles, and goes when the shop closes.
struct LeadCase {
    ui::AdLead::Kind kind;
    int index;
    std::string marked; // "" when the index is not in the shop
};

class ShopLead : public MenuTest, public ::testing::WithParamInterface<LeadCase> {
protected:
    // Lists wallpapers first, then tracks. It asks activeSelf(), which ignores hidden parents, so
    // a mark left on in the other tab or in a closed shop is still found.
    std::vector<std::string> marked() const {
        std::vector<std::string> out;
        for (const char* e : {"Wallpapers/Wallpaper", "Music/Track"})
            for (int i = 0; i < 3; ++i) {
                const std::string entry = e + std::to_string(i);
                GameObject* ring = h.find("Canvas/ShopPanel/Card/" + entry + "/Spotlight");
                // ADD_FAILURE does not stop the loop, so each entry without a mark is named; the
                // next line therefore tests the pointer again.
                if (!ring) ADD_FAILURE() << entry << " has no mark";
                if (ring && ring->activeSelf()) out.push_back(entry);
            }
        return out;
    }
};

TEST_P(ShopLead, OpensTheShopAtTheAdvertisedEntry) {
    const LeadCase c = GetParam();
    openMenu();
    // Handed over directly, with no ad or tap involved. The 2 s cover the shop opening and the
    // mark coming to rest.
    ui::AdLead::take({c.kind, c.index});
    h.advance(2);
    const bool track = c.kind == ui::AdLead::Kind::Track;
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/" + std::string(track ? "Music" : "Wallpapers")));
    // With index 9 the shop still opens on the wallpapers tab, but nothing is marked.
    EXPECT_EQ(marked(), c.marked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.marked});
    if (!c.marked.empty()) {
        GameObject* ring = h.find("Canvas/ShopPanel/Card/" + c.marked + "/Spotlight");
        EXPECT_TRUE(ring->activeInHierarchy());
        auto* spot = ring->getComponent<ui::Spotlight>();
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->nextUpdateIn(), engine::Behaviour::kNoUpdateNeeded) << "the mark rests still";
        // Exactly 1, so the mark ends at its normal size and does not stop partway through its
        // movement.
        EXPECT_EQ(ring->localScale.x, 1.0f);
    }

    // A second lead while the shop is open moves the mark.
    ui::AdLead::take({ui::AdLead::Kind::Track, 2});
    h.advance(0.5);
    EXPECT_EQ(marked(), std::vector<std::string>{"Music/Track2"});

    tap("Canvas/ShopPanel/Card/Close");
    EXPECT_TRUE(marked().empty()) << "the mark goes with the shop";
    // A lead counts for one opening. If it were kept, the old mark would come back here.
    tap("Canvas/ShopBtn");
    EXPECT_TRUE(shown("Canvas/ShopPanel"));
    EXPECT_TRUE(marked().empty()) << "a shop opened by hand marks nothing";
}

// Covers the first and last wallpaper, a track on the other tab, and an index beyond the three
// entries.
INSTANTIATE_TEST_SUITE_P(WallpapersAndTracks, ShopLead,
                         ::testing::Values(LeadCase{ui::AdLead::Kind::Wallpaper, 2, "Wallpapers/Wallpaper2"},
                                           LeadCase{ui::AdLead::Kind::Wallpaper, 0, "Wallpapers/Wallpaper0"},
                                           LeadCase{ui::AdLead::Kind::Track, 1, "Music/Track1"},
                                           LeadCase{ui::AdLead::Kind::Wallpaper, 9, ""}));

TEST_F(MenuTest, ShopShowsUnlocksMadeElsewhereAndSelectsThem) {
    // Stored before the menu opens and with no coins paid, so the shop has to take the state from
    // the save and not from its own unlock button.
    h.store().setInt("music_2", 1); // as a level gift leaves it
    openMenu();
    tap("Canvas/ShopBtn");
    tap("Canvas/ShopPanel/Card/MusicTab");
    EXPECT_FALSE(shown("Canvas/ShopPanel/Card/Wallpapers"));
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/Music/Track2/Unlocked"));
    EXPECT_FALSE(shown("Canvas/ShopPanel/Card/Music/Track2/Locked"));
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/Music/Track1/Locked"));
    tap("Canvas/ShopPanel/Card/Music/Track2/Unlocked/Select");
    EXPECT_EQ(stored("currentMusic"), 2);
    EXPECT_EQ(GameConstants::currentMusic, 2);
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/Music/Track2/Unlocked/InUse"));
}

TEST_F(MenuTest, PreviewSwitchesFromOneEntryToTheNext) {
    openMenu();
    const int music = musicChannel();
    tap("Canvas/ShopBtn");
    tap("Canvas/ShopPanel/Card/MusicTab");
    // The preview has a channel of its own on the shop panel, apart from the menu music, so each
    // can be followed separately in the log.
    const int preview = h.find("Canvas/ShopPanel/PreviewChannel")->getComponent<engine::AudioChannel>()->channelId();
    tap("Canvas/ShopPanel/Card/Music/Track1/Preview");
    // The menu music is paused, not stopped, while a preview plays.
    EXPECT_EQ(callsOn(music).back().op, "pause");
    EXPECT_EQ(callsOn(preview).back().clip, "music/track1");
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/Music/Track1/StopPreview"));
    mark();
    tap("Canvas/ShopPanel/Card/Music/Track2/Preview");
    auto calls = callsOn(preview);
    ASSERT_GE(calls.size(), 2u);
    // Both tracks share one channel, so the old one must be stopped before the new one starts. In
    // the other order the stop would silence the new track.
    EXPECT_EQ(calls.front().op, "stop");
    EXPECT_EQ(calls.back().op, "play");
    EXPECT_EQ(calls.back().clip, "music/track2");
    // Each entry swaps two buttons, Preview and StopPreview. Both entries must change, or two
    // tracks would seem to be playing.
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/Music/Track1/Preview"));
    EXPECT_FALSE(shown("Canvas/ShopPanel/Card/Music/Track1/StopPreview"));
    EXPECT_FALSE(shown("Canvas/ShopPanel/Card/Music/Track2/Preview"));
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/Music/Track2/StopPreview"));
    // The music tab keeps the preview going; the wallpaper tab stops it.
    tap("Canvas/ShopPanel/Card/MusicTab");
    EXPECT_TRUE(shown("Canvas/ShopPanel/Card/Music/Track2/StopPreview"));
    tap("Canvas/ShopPanel/Card/WallpapersTab");
    EXPECT_EQ(callsOn(preview).back().op, "stop");
    EXPECT_EQ(callsOn(music).back().op, "play");
}

TEST_F(MenuTest, ClosingTheShopDuringAPreviewRestartsTheMenuMusic) {
    GameConstants::resetForNewRun();
    // A chosen track that is not track 0, so the last check can tell the menu's own track from the
    // player's choice.
    h.store().setInt("currentMusic", 3);
    openMenu();
    const int music = musicChannel();
    tap("Canvas/ShopBtn");
    tap("Canvas/ShopPanel/Card/MusicTab");
    tap("Canvas/ShopPanel/Card/Music/Track1/Preview");
    // Set after the preview has started, so the stop and play found below belong to closing the
    // shop.
    mark();
    tap("Canvas/ShopPanel/Card/Close");
    EXPECT_FALSE(shown("Canvas/ShopPanel"));
    // Looked up after the shop has closed; the hidden panel keeps its channel.
    const int preview = h.find("Canvas/ShopPanel/PreviewChannel")->getComponent<engine::AudioChannel>()->channelId();
    EXPECT_EQ(callsOn(preview).back().op, "stop");
    ASSERT_FALSE(callsOn(music).empty());
    EXPECT_EQ(callsOn(music).back().op, "play");
    EXPECT_EQ(callsOn(music).back().clip, "music/track0") << "the menu always plays its own track";
}

} // namespace

namespace {

// The build list as the app registers it, played from its first scene by a new player.
TEST(MenuBuildList, ANewPlayerGoesFromConsentThroughTheMenuIntoAPuzzleAndHome) {
    // There is no fixture here to clear what earlier tests left in GameConstants, so the test does
    // it itself.
    GameConstants::resetForNewRun();
    Harness h;
    std::string error;
    scenes::registerScenes(h.engine(), testing_support::shippedData());
    // Loads by position, not by name, so the order of registration is tested too: consent must
    // come first.
    ASSERT_TRUE(h.engine().loadScene(0));
    h.step();
    // Waits before the tap but not after it, unlike the fixture's helper, so the calls below
    // advance the time themselves. A failed ASSERT leaves only the lambda.
    auto tap = [&](const std::string& path) {
        h.advance(0.5);
        GameObject* g = h.find(path);
        ASSERT_NE(g, nullptr) << path;
        h.tap(g);
    };
    EXPECT_EQ(h.engine().activeSceneName(), scenes::kConsentSceneName);
    tap("Canvas/Consent/Dialog/Card/Accept");
    // The bar needs about 10 s from empty, which leaves a small margin.
    h.advance(10.5);
    EXPECT_EQ(h.engine().activeSceneName(), scenes::kMainMenuSceneName);
    tap("Canvas/Play");
    h.advance(0.3);
    EXPECT_EQ(h.engine().activeSceneName(), "Pictolink");
    h.advance(1.5);
    tap("Canvas/TopBar/Pause");
    tap("Canvas/PausePanel/Card/Home");
    h.step();
    EXPECT_EQ(h.engine().activeSceneName(), scenes::kMainMenuSceneName);
    // Repeats by hand what TearDown does for the fixture, so that later tests get fresh values and
    // a working log.
    GameConstants::resetForNewRun();
    engine::Log::setEnabled(true);
}

} // namespace

namespace {

TEST_F(MenuTest, LinksThatOpenNothingSaySoOnScreenAndTheBalanceStaysInSightOverTheStore) {
    openMenu();
    GameObject* notice = h.find("Canvas/Notice");
    // The notice exists from the start and is only hidden. The pointer stays usable because the
    // test never loads another scene.
    ASSERT_NE(notice, nullptr);
    tap("Canvas/MoreGamesBtn");
    EXPECT_FALSE(notice->activeInHierarchy()) << "a browser opened the page";
    urls.browser = false;
    for (const char* link : {"Canvas/MoreGamesBtn", "Canvas/RateUsBtn"}) {
        tap(link);
        // The tap has already waited 0.4 s, so the line must stay at least that long to be seen
        // here.
        EXPECT_TRUE(notice->activeInHierarchy()) << link;
        EXPECT_EQ(ui::textOf(notice->findChild("Text"))->text, "No web browser could be opened");
        h.advance(3);
        EXPECT_FALSE(notice->activeInHierarchy()) << "the line goes after a moment";
    }

    GameObject* coins = h.find("Canvas/Coins");
    for (const char* open : {"Canvas/StoreBtn", "Canvas/ShopBtn"}) {
        tap(open);
        h.advance(0.5);
        GameObject* panel = h.find(std::string(open) == "Canvas/StoreBtn" ? "Canvas/StorePanel" : "Canvas/ShopPanel");
        ASSERT_TRUE(panel->activeInHierarchy());
        // Siblings with a higher index are drawn later, so the balance must come after the panel
        // to lie on top of it.
        EXPECT_GT(coins->siblingIndex(), panel->siblingIndex()) << "drawn over the panel's shade";
        engine::Rect card = ui::modalCard(panel)->worldBounds(), shown = coins->worldBounds();
        // The balance must lie wholly on one side of the card, above or below, with 1 unit allowed
        // for rounding. Being drawn on top is not enough if it covers the card.
        EXPECT_TRUE(shown.y + shown.h <= card.y + 1 || shown.y >= card.y + card.h - 1) << "clear of the card";
        EXPECT_GE(shown.y, -1.0f);
        tap(std::string(open) == "Canvas/StoreBtn" ? "Canvas/StorePanel/Card/Close" : "Canvas/ShopPanel/Card/Close");
        h.advance(0.5);
    }
    // Checked after both panels have closed, so neither may leave the balance where it was moved
    // to.
    EXPECT_FLOAT_EQ(coins->localPosition.y, 860) << "back in its corner";
}

} // namespace
