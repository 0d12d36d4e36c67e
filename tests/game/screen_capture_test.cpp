// Writes a picture and a text dump (object tree and draw list) of every screen a
// player reaches, with a fixed seed, into $PICTOLINK_CAPTURE_DIR. Two trees that
// must look the same are compared by running this on each and diffing the folders:
//   PICTOLINK_CAPTURE_DIR=build/capture ./build/game_tests --gtest_filter='ScreenCapture.*'
// Without the variable the cases skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>

#include <cxxabi.h>

#include "engine/Ads.h"
#include "platform/services/LocalAdNetwork.h"
#include "scenes/BuildList.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/Player.h"
#include "tests/support/ShippedData.h"
#include "ui/AdLead.h"
#include "ui/HouseAdPresenter.h"

using engine::GameObject;
using testing_support::Harness;

namespace {

// Drives the game through a Harness with seed 7 at 1080 by 1920 and writes each screen it stops at
// to two files, name.txt and name.png. A case builds its harness, usually with start(), goes
// through toMenu(), then taps and waits until the wanted screen is up and calls capture(). The
// waits are part of the result, since a different delay can catch an animation at another point. A
// name used twice overwrites the earlier files, as "consent" does whenever toMenu() runs again.
std::string captureDir() {
    const char* d = std::getenv("PICTOLINK_CAPTURE_DIR");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return d ? d : "";
}

// A class name without its namespaces: moving a class between folders is not a change on screen.
std::string shortType(const engine::Component& c) {
    int status = 0;
    // With no buffer passed in, the result is allocated with malloc, so it is copied into name and
    // then freed. On failure raw is null, the mangled name is used instead, and free(nullptr) does
    // nothing.
    char* raw = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && raw ? raw : typeid(c).name();
    std::free(raw);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// Writes parents before children, two spaces deeper per level. "(off)" reflects the object's own
// flag, so a child under a switched-off parent is not marked. Positions are local, so moving a
// parent changes its line and not those of its children.
void dumpObject(std::ostream& out, const GameObject& g, int depth) {
    out << std::string(depth * 2, ' ') << g.name << (g.activeSelf() ? "" : " (off)");
    const auto p = g.localPosition;
    out << " @" << p.x << "," << p.y;
    for (auto& c : g.components()) out << " [" << shortType(*c) << (c->enabled() ? "" : " off") << "]";
    out << "\n";
    for (auto& child : g.children()) dumpObject(out, *child, depth + 1);
}

// Keeps the list's order, so a change in what is drawn over what shows up in the diff.
// Floating-point values use the stream's default six significant digits: 1234.5678 is written as
// 1234.57.
void dumpDrawList(std::ostream& out, const engine::DrawList& list) {
    out << "screen " << list.screenWidth << "x" << list.screenHeight << " items " << list.items.size() << "\n";
    for (const auto& it : list.items) {
        if (it.kind == engine::DrawItem::Kind::Image) {
            const auto& d = it.image;
            out << "img " << d.picture;
            for (const auto& c : d.corners) out << " " << c.x << "," << c.y;
            out << " uv " << d.u0 << "," << d.v0 << "," << d.u1 << "," << d.v1 << " rgba " << d.color.r << ","
                << d.color.g << "," << d.color.b << "," << d.color.a << "\n";
        } else {
            const auto& d = it.text;
            out << "txt |" << d.text << "| " << d.box.x << "," << d.box.y << " " << d.box.w << "x" << d.box.h << " px "
                << d.fontPx << " rgba " << d.color.r << "," << d.color.g << "," << d.color.b << "," << d.color.a
                << " align " << int(d.align) << (d.bold ? " bold" : "") << "\n";
        }
    }
}

void capture(Harness& h, const std::string& name) {
    const std::string dir = captureDir();
    // The frame is run before anything is written, and none runs in between, so tree, draw list
    // and picture describe the same moment.
    h.step();
    std::ofstream tree(dir + "/" + name + ".txt");
    tree << "scene " << h.engine().activeSceneName() << "\n";
    if (auto* s = h.engine().activeScene())
        for (auto& r : s->roots()) dumpObject(tree, *r, 0);
    tree << "persistent\n";
    for (auto& r : h.engine().persistentScene().roots()) dumpObject(tree, *r, 0);
    tree << "draw list\n";
    dumpDrawList(tree, h.renderer().last());
    EXPECT_TRUE(h.renderer().renderPng(dir + "/" + name + ".png")) << name;
}

class ScreenCapture : public ::testing::Test {
protected:
    // Empty until a case builds it, and h() dereferences it unchecked, so a case must call start()
    // or fill hp first.
    std::unique_ptr<Harness> hp;
    Harness& h() { return *hp; }

    void SetUp() override {
        // Skipping here keeps the test body from running, so capture() can rely on a directory
        // being set. TearDown still runs.
        if (captureDir().empty()) GTEST_SKIP() << "set PICTOLINK_CAPTURE_DIR to capture the screens";
        GameConstants::resetForNewRun();
    }
    void TearDown() override {
        GameConstants::resetForNewRun();
        engine::Log::setEnabled(true);
    }
    // Replaces any earlier harness, so object pointers taken from the old one must not be used
    // afterwards. A failed assertion returns from this function only; the calling case goes on.
    void start(int level = 0) {
        hp = std::make_unique<Harness>(7, 1080, 1920);
        scenes::registerScenes(h().engine(), testing_support::shippedData(), {level});
        ASSERT_TRUE(h().engine().loadScene(0));
        h().step();
    }
    void tap(const std::string& path, double before = 0.5, double after = 0.6) {
        h().advance(before);
        // Looked up after the first wait, so an object that appears during that time is found.
        GameObject* g = h().find(path);
        ASSERT_NE(g, nullptr) << path;
        h().tap(g);
        h().advance(after);
    }
    // Must follow start(), because it expects the consent dialog. After Accept is tapped, 11.6
    // seconds pass: 0.6 inside tap() and 11 here.
    void toMenu() {
        h().advance(1.0);
        capture(h(), "consent");
        tap("Canvas/Consent/Dialog/Card/Accept");
        h().advance(11);
    }
};

TEST_F(ScreenCapture, MenuAndItsPanels) {
    start();
    toMenu();
    capture(h(), "menu");
    for (const char* panel : {"Store", "Shop", "Settings", "Challenges"}) {
        const std::string btn = std::string("Canvas/") + panel + "Btn";
        // A menu without this button is no failure; the panel's files are simply absent from the
        // folder.
        if (!h().find(btn)) continue;
        tap(btn, 0.3, 1.2);
        capture(h(), std::string("menu-") + panel);
        // The panel is closed and given time to go, so the next button is tapped on the bare menu.
        h().key(engine::Key::Back);
        h().advance(1.2);
    }
    // The shop as an ad's call to action opens it: at the advertised entry.
    for (auto lead : {ui::AdLead{ui::AdLead::Kind::Wallpaper, 2}, ui::AdLead{ui::AdLead::Kind::Track, 1}}) {
        // The lead is handed over directly, with no ad shown or tapped; the wait gives the shop
        // time to open.
        ui::AdLead::take(lead);
        h().advance(2.0);
        capture(h(), lead.kind == ui::AdLead::Kind::Track ? "menu-Shop-led-to-track" : "menu-Shop-led-to-wallpaper");
        h().key(engine::Key::Back);
        h().advance(1.2);
    }
    // The panels have been closed by now, so this Back goes to the menu itself.
    h().key(engine::Key::Back);
    h().advance(1.2);
    capture(h(), "menu-leave");
}

TEST_F(ScreenCapture, Levels) {
    for (int level : {1, 3, 5, 7, 10}) {
        // SetUp resets the shared state once per case, but this loop starts five runs, and each
        // must begin without what the previous one left.
        GameConstants::resetForNewRun();
        start(level);
        toMenu();
        tap("Canvas/Play", 0.3, 3.0);
        capture(h(), "level" + std::to_string(level));
    }
}

TEST_F(ScreenCapture, LevelPanels) {
    start(2);
    toMenu();
    tap("Canvas/Play", 0.3, 3.0);
    tap("Canvas/TopBar/Pause", 0.3, 1.2);
    capture(h(), "panel-pause");
    h().key(engine::Key::Back);
    h().advance(1.2);
    tap("Canvas/BottomBar/Hint", 0.3, 1.2);
    capture(h(), "panel-after-hint");
    tap("Canvas/BottomBar/Hint", 2.0, 1.2);
    capture(h(), "panel-after-second-hint");
    h().key(engine::Key::Back);
    h().advance(1.2);
}

TEST_F(ScreenCapture, WinPanel) {
    start(2);
    toMenu();
    tap("Canvas/Play", 0.3, 3.0);
    testing_support::Player p(h());
    ASSERT_TRUE(p.solveBoard());
    // The same panel is taken twice, 1.5 seconds after the board is solved and 8 seconds later, to
    // show it both during and after its count-up.
    h().advance(1.5);
    capture(h(), "panel-win-counting");
    h().advance(8.0);
    capture(h(), "panel-win-settled");
}

TEST_F(ScreenCapture, FailedPanel) {
    start(2);
    toMenu();
    tap("Canvas/Play", 0.3, 3.0);
    testing_support::Player p(h());
    ASSERT_TRUE(p.failBoard());
    h().advance(3.0);
    capture(h(), "panel-failed");
}

TEST_F(ScreenCapture, HouseAdFormats) {
    hp = std::make_unique<Harness>(7, 1080, 1920);
    platform::HouseAdSettings s;
    // Equal limits make the latency exactly 0.2 seconds, so the 0.3 second wait in show() is
    // enough for an ad to load.
    s.latencyMin = s.latencyMax = 0.2;
    s.testUnits = {{engine::AdFormat::Banner, "test/banner"},
                   {engine::AdFormat::Interstitial, "test/interstitial"},
                   {engine::AdFormat::Rewarded, "test/rewarded"},
                   {engine::AdFormat::RewardedInterstitial, "test/rewarded-interstitial"}};
    // Declared before the network, which holds its address, so that it is destroyed after it.
    ui::HouseAdPresenter presenter([] {
        return std::vector<ui::HouseAdCreative>{
            {"Sunset Hills", "A new wallpaper", "wallpapers/wp7", true, "See the shop"}};
    });
    auto net = std::make_unique<platform::LocalAdNetwork>(s, &presenter, 7);
    h().engine().addScene("S", [](engine::Scene& sc) { sc.createObject("Game"); });
    h().load("S");
    // Returns the ad so that the caller's block keeps it alive while it is on screen and drops it
    // before the next one is made.
    auto show = [&](auto ad, const std::string& name) {
        ad->loadAd({});
        h().advance(0.3);
        ad->show();
        h().advance(1.0);
        capture(h(), name);
        return ad;
    };
    {
        auto ad = show(net->createInterstitial("house/interstitial"), "ad-interstitial");
        h().advance(2.0);
        capture(h(), "ad-interstitial-closable");
        h().tap(h().find("HouseAds/FullScreen/Close"));
        h().step();
    }
    {
        auto ad = show(net->createRewarded("house/rewarded"), "ad-rewarded");
        // Closing about a second in, before the reward is earned, brings up the confirmation.
        // KeepWatching returns to the ad, and six more seconds reach the earned state.
        h().tap(h().find("HouseAds/FullScreen/Close"));
        h().advance(0.5);
        capture(h(), "ad-rewarded-confirm");
        h().tap(h().find("HouseAds/FullScreen/Confirm/Card/Face/KeepWatching"));
        h().advance(6);
        capture(h(), "ad-rewarded-earned");
        h().tap(h().find("HouseAds/FullScreen/Close"));
        h().step();
    }
    {
        std::shared_ptr<engine::RewardedInterstitialAd> ri;
        // This format arrives through a callback instead of being created first. The callback
        // writes to ri by reference, so ri has to outlive the wait below.
        net->loadRewardedInterstitial(
            "house/rewarded-interstitial", {},
            [&](std::shared_ptr<engine::RewardedInterstitialAd> ad, const engine::AdError*) { ri = std::move(ad); });
        h().advance(0.5);
        ASSERT_TRUE(ri);
        ri->show([](const engine::Reward&) {});
        h().advance(1.0);
        capture(h(), "ad-rewarded-interstitial");
        h().advance(8);
        // The close button may already be gone after eight seconds, so it is tapped only if found.
        if (GameObject* c = h().find("HouseAds/FullScreen/Close")) h().tap(c);
        h().step();
    }
    {
        auto ad = show(net->createInterstitial("test/interstitial"), "ad-test-interstitial");
        h().advance(2.5);
        h().tap(h().find("HouseAds/FullScreen/Close"));
        h().step();
    }
    auto view = net->createBanner("house/banner", engine::AdSize::Banner(), engine::AdPosition::Bottom);
    view->loadAd({});
    h().advance(0.5);
    capture(h(), "ad-banner");
    // A banner has no close button to tap here, so it is destroyed, and one more frame runs before
    // the view and the network go.
    view->destroy();
    h().step();
}

} // namespace
