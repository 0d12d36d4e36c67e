// Every screen and panel of the real game, at a small, a large and a tall phone
// size: no text is cut, shrunk or wrapped onto its neighbours, none overlaps a
// sibling control, and no control leaves the screen. Texts are laid out by the
// window's own drawing code. With PICTOLINK_LAYOUT_SHOTS set to a folder, each
// checked state is also saved there as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>

#include "engine/Services.h"
#include "level/Manager.h"
#include "scenes/BuildList.h"
#include "state/GameConstants.h"
#include "tests/support/Harness.h"
#include "tests/support/ShippedData.h"
#include "ui/PanelCloseEffect.h"
#include "ui/UiKit.h"

using engine::GameObject;
using engine::Rect;
using testing_support::Harness;

namespace {

// Brings the game's scenes to a given state at one screen size, turns their texts and controls
// into screen rectangles, and looks for bad fits, overlaps and controls past the edge. A test
// reaches a state with level, click or panel and then calls check, which steps a frame, tests the
// focusable controls against the screen, and has checkTexts gather each root's tree through
// collect and compare it. Findings pile up as strings in `problems` and become failures only in
// TearDown, so one bad screen does not hide the next.
struct ScreenSize {
    int w, h;
};

// The rectangles must cut into each other by more than `slack` on both axes. With a slack of 2, a
// box spanning x 0 to 100 meets one starting at 97 (99 < 100) but not one starting at 99 (101 >
// 100).
bool overlaps(const Rect& a, const Rect& b, float slack) {
    return a.x + slack < b.x + b.w && b.x + slack < a.x + a.w && a.y + slack < b.y + b.h && b.y + slack < a.y + a.h;
}

// Climbs from the object to its root and puts each name in front, giving for example
// "/Canvas/Play"; null gives an empty string.
std::string pathOf(const GameObject* g) {
    std::string p;
    for (; g; g = g->parent()) p = "/" + g->name + p;
    return p;
}

class LayoutCheck : public ::testing::TestWithParam<ScreenSize> {
protected:
    ScreenSize size = GetParam();
    // Must stay declared after `size`: members are initialised in declaration order, and this one
    // reads it.
    Harness h{7, size.w, size.h};
    std::vector<std::string> problems;

    void SetUp() override {
        GameConstants::resetForNewRun();
        scenes::registerScenes(h.engine(), testing_support::shippedData());
    }
    void TearDown() override {
        GameConstants::resetForNewRun();
        engine::Log::setEnabled(true);
        for (const std::string& p : problems) ADD_FAILURE() << size.w << "x" << size.h << " " << p;
    }

    static bool shown(const GameObject& g) { return g.activeInHierarchy() && !g.destroyed(); }

    // Where a text lands on screen (y upward), as the window lays it out.
    bool drawnText(const GameObject& g, const engine::Text& t, Rect& out, std::string& why) {
        // The result and `why` are read together: false with an empty `why` means there is nothing
        // to draw, false with a reason means the layout failed, and true means `out` is set, with
        // `why` naming a bad fit if there is one.
        why.clear();
        const engine::TextPlacement at = engine::placeText(g.worldMatrix(), g.localRect(), t.fontSize);
        if (at.fontPx < 1 || t.text.find_first_not_of(" \t\n") == std::string::npos) return false;
        engine::DrawText drawn{t.text, at.box, at.fontPx, t.color, t.align, t.bold};
        platform::TextLayout laid;
        if (!h.renderer().layOutText(drawn, laid)) {
            why = "cannot be laid out";
            return false;
        }
        // Counts the lines the author of the text broke by hand, so that only extra lines made by
        // the layout count as wrapping: "a\nb" gives 2, and laying it out on 2 lines is fine.
        int written = 0;
        std::stringstream in(t.text);
        for (std::string line; std::getline(in, line);) ++written;
        const float skip = static_cast<float>(laid.lineHeight);
        // The laid-out box, not the object's whole rectangle, so empty room around a short text
        // does not count as an overlap.
        out = laid.box;
        // Only the first fault that applies is named. Wrapping is accepted in a box at least 1.8
        // lines high, as a paragraph. With a line height of 40 that is 72; three such lines need
        // 120, and 14 of overhang is allowed, so a box under 106 is too low.
        if (laid.shrunk)
            why = "is shrunk to fit its width";
        else if (laid.lines > written && at.box.h < 1.8f * skip)
            why = "wraps onto another line";
        else if (static_cast<float>(laid.lines) * skip > at.box.h + 0.35f * skip)
            why = "is taller than its box";
        return true;
    }

    // A button, or anything else a tap reaches (a board's items).
    static bool isControl(const GameObject& g) {
        // A Button settles the answer alone: when disabled or not interactable, the object is no
        // control, whatever other components it has.
        if (auto* b = g.getComponent<engine::Button>()) return b->enabled() && b->interactable;
        for (auto& c : g.components())
            if (dynamic_cast<engine::PointerClickHandler*>(c.get()) && c->enabled() && !c->destroyed()) {
                Rect r = g.worldBounds();
                const float screen = engine::Engine::instance()->canvasScale() * 1080 * 1920;
                return r.w * r.h < 0.8f * screen; // not a panel's tap catcher
            }
        return false;
    }

    // Controls and texts of one layer: a panel, or the screen under the panels.
    struct Shown {
        const GameObject* g;
        Rect rect;
        const engine::Text* text; // null for a control
    };
    // Climbs to the ancestor directly below the root, so "/Canvas/ShopPanel/Card/Close" ends at
    // ShopPanel. Without a PanelCloseEffect there the result is null, which stands for the screen
    // under the panels.
    static const GameObject* layerOf(const GameObject* g) {
        const GameObject* top = g;
        while (top->parent() && top->parent()->parent()) top = top->parent();
        return top->getComponent<ui::PanelCloseEffect>() ? top : nullptr;
    }
    // An object counts as within itself.
    static bool within(const GameObject* inner, const GameObject* outer) {
        for (; inner; inner = inner->parent())
            if (inner == outer) return true;
        return false;
    }
    // Walks the tree depth first; a hidden object ends the walk for its whole branch. One object
    // can be added twice, once as a control and once as a text.
    void collect(const GameObject& g, const std::string& where, std::vector<Shown>& out) {
        if (!shown(g)) return;
        if (isControl(g)) out.push_back({&g, g.worldBounds(), nullptr});
        if (auto* t = g.getComponent<engine::Text>(); t && t->enabled() && t->color.a > 0.01f) {
            Rect r;
            std::string why;
            if (!drawnText(g, *t, r, why)) {
                if (!why.empty()) problems.push_back(where + ": \"" + t->text + "\" " + why + " (" + pathOf(&g) + ")");
            } else {
                // A text on a pill of its own (a caption's backing) takes the pill's room.
                if (const GameObject* back = g.parent(); back && !isControl(*back)) {
                    auto* img = back->getComponent<engine::Image>();
                    Rect pb = back->worldBounds(), own = g.worldBounds();
                    // Takes the parent's rectangle only if it is visible and under three times the
                    // text's own area. For a text object of 200x40 (8000), a 260x60 pill (15600)
                    // qualifies, while a 900x600 card does not.
                    if (img && img->enabled() && img->color.a > 0.05f && pb.w * pb.h < 3 * own.w * own.h) r = pb;
                }
                // Added even when the fit is bad, so a shrunk or wrapped text is still tested for
                // overlaps.
                out.push_back({&g, r, t});
                if (!why.empty()) problems.push_back(where + ": \"" + t->text + "\" " + why + " (" + pathOf(&g) + ")");
            }
        }
        for (auto& c : g.children()) collect(*c, where, out);
    }

    void checkTexts(const GameObject& root, const std::string& where) {
        std::vector<Shown> all;
        collect(root, where, all);
        const float slack = 2 * engine::Engine::instance()->canvasScale();
        for (const Shown& t : all) {
            // Comparisons start from a text; two controls are never compared with each other.
            if (!t.text) continue;
            for (const Shown& o : all) {
                // An open panel covers the screen beneath it, so only things in the same layer can
                // clash. The first test also drops the control entry of an object that is both
                // control and text.
                if (o.g == t.g || layerOf(o.g) != layerOf(t.g)) continue;
                if (within(t.g, o.g) || within(o.g, t.g)) continue;        // a control's own label
                if (t.g->parent() && within(o.g, t.g->parent())) continue; // beside it on its own backing
                if (o.text && o.text->text == t.text->text) continue;      // a text's own shadow
                // Text against control needs no such halving, because a control never takes the
                // role of `t`.
                if (o.text && o.g < t.g) continue;                         // each pair of texts once
                if (overlaps(t.rect, o.rect, slack))
                    problems.push_back(where + ": \"" + t.text->text + "\" overlaps " + pathOf(o.g));
            }
        }
    }

    void check(const std::string& where) {
        // Runs a frame so that changes made since the last one are taken in before anything is
        // measured.
        h.step();
        const float W = static_cast<float>(size.w), H = static_cast<float>(size.h);
        for (GameObject* c : h.engine().focusTargets()) {
            Rect b = c->worldBounds();
            // One pixel of tolerance on each side: at a width of 540, a right edge at 541 passes
            // and one at 541.5 is reported.
            if (b.x < -1 || b.y < -1 || b.x + b.w > W + 1 || b.y + b.h > H + 1)
                problems.push_back(where + ": " + pathOf(c) + " leaves the screen");
        }
        if (engine::Scene* s = h.engine().activeScene())
            for (auto& root : s->roots()) checkTexts(*root, where);
        if (const char* dir = std::getenv("PICTOLINK_LAYOUT_SHOTS")) {
            // Slashes would be read as folders, so they and spaces become underscores: "purchase
            // sheet" at 540x960 is saved as "540x960_purchase_sheet.png".
            std::string name = where;
            for (char& ch : name)
                if (ch == ' ' || ch == '/') ch = '_';
            h.renderer().renderPng(std::string(dir) + "/" + std::to_string(size.w) + "x" + std::to_string(size.h) +
                                   "_" + name + ".png");
        }
    }

    GameObject* find(const std::string& path) { return h.find(path); }
    // Calls the button itself instead of tapping its place on screen, so nothing lying over it can
    // take the click. The path must name an object with a Button; the 0.6 s afterwards let the
    // panel it opens or closes settle.
    void click(const std::string& path) {
        GameObject* g = find(path);
        ASSERT_NE(g, nullptr) << path;
        g->getComponent<engine::Button>()->click();
        h.advance(0.6);
    }
    // Opens a panel of the scene, checks it, closes it again.
    void panel(const std::string& path, const std::string& where, double settle = 0.6) {
        GameObject* p = find(path);
        ASSERT_NE(p, nullptr) << path;
        p->setActive(true);
        // Moved behind its siblings in order, so that it is drawn over them as an opened panel
        // would be.
        p->setAsLastSibling();
        h.advance(settle);
        check(where);
        p->setActive(false);
        h.advance(0.4);
    }
    void level(int n) {
        // The level number and the reset state have to be in place before the load, which builds
        // the scene from them.
        engine::Services::store->setInt("levelNo", n);
        GameConstants::resetForNewRun();
        h.load("Pictolink");
        h.advance(1.5);
    }
};

TEST_P(LayoutCheck, ConsentAndMainMenuWithEveryPanelAndTab) {
    h.load("Consent");
    h.advance(0.8);
    check("consent");
    h.load("MainMenu");
    h.advance(1);
    check("menu");
    // The clicks from here on form a chain: tabs and purchase buttons are reached through the
    // panel opened just before, and each panel is closed before the next one opens.
    click("Canvas/StoreBtn");
    check("store coins");
    click("Canvas/StorePanel/Card/PowerUpsTab");
    check("store power-ups");
    click("Canvas/StorePanel/Card/Coins/Bundle0/Buy");
    check("purchase sheet");
    click("Canvas/PurchaseSheet/Card/Cancel");
    click("Canvas/StorePanel/Card/Close");
    click("Canvas/ShopBtn");
    check("shop wallpapers");
    click("Canvas/ShopPanel/Card/MusicTab");
    check("shop music");
    click("Canvas/ShopPanel/Card/Close");
    click("Canvas/SettingsBtn");
    check("settings");
    click("Canvas/SettingsPanel/Card/Save");
    click("Canvas/ChallengesBtn");
    check("challenges");
    click("Canvas/ChallengesPanel/Card/Close");
    panel("Canvas/LeavePanel", "leave");
}

TEST_P(LayoutCheck, EveryBoardKind) {
    for (int n : {1, 2, 3, 4}) {
        level(n);
        check("level " + std::to_string(n));
    }
}

TEST_P(LayoutCheck, EverySideGame) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed < 400 && seen.size() < 6; ++seed) {
        // Seeded before the level loads, because the draw of the side game happens during the
        // load; a new seed may bring a different game.
        engine::Random::seed(seed);
        level(5);
        GameObject* board = find("Canvas/Board");
        ASSERT_NE(board, nullptr);
        for (auto& root : board->children()) {
            if (!root->activeSelf() || root->name == "TwoColumns" || root->name == "ThreeColumns") continue;
            // insert reports false for a name already seen, so a game drawn again by a later seed
            // is not checked twice.
            if (!seen.insert(root->name).second) continue;
            check("side game " + root->name);
        }
    }
    // Without this count, a game that no seed brought up would go unchecked and the test would
    // still pass.
    EXPECT_EQ(seen.size(), 6u) << "every side game was drawn for level 5 by some seed";
}

TEST_P(LayoutCheck, EveryPanelOfALevel) {
    level(3);
    for (const char* p : {"PausePanel", "PowerUpPanel", "NotEnoughCoinsPanel", "GiftPanelCoins", "GiftPanelMusic",
                          "GiftPanelWallpaper", "RewardedInterAdPanel", "FailedPanel"})
        panel(std::string("Canvas/") + p, p, 2);
    // The win panel as it ends, with every row, button and label in place.
    level(5 * 2 - 1);
    // Ends the level without playing it. The panel gets 1.5 s to appear before it is hurried, and
    // another second to reach its final state.
    Manager::instance->WINORFAIL();
    h.advance(1.5);
    Manager::instance->hurryWinPanel();
    h.advance(1);
    // A gift panel opened by the win would lie over the win panel and take the focus targets that
    // check measures.
    for (const char* gift : {"Canvas/GiftPanelCoins", "Canvas/GiftPanelMusic", "Canvas/GiftPanelWallpaper"})
        if (GameObject* g = find(gift)) g->setActive(false);
    h.advance(0.5);
    check("win panel");
}

INSTANTIATE_TEST_SUITE_P(Sizes, LayoutCheck,
                         ::testing::Values(ScreenSize{540, 960}, ScreenSize{1080, 1920}, ScreenSize{1080, 2340}),
                         [](const auto& info) {
                             // Test names in GoogleTest must be unique and made of letters, digits
                             // and underscores, which "1080x2340" satisfies.
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

} // namespace
