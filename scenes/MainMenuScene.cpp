/*
 * Assembles the menu under a single canvas: background, title and buttons first, then the panels,
 * then the loading screen. Where a behaviour runs a panel, the builder makes the widgets, stores
 * references to them in that behaviour's fields and gives the buttons callbacks that test a Ref
 * before using it. The shop's entries also share one block of bindings, through which a tap on one
 * entry updates the others. Build order matters: later siblings are drawn on top, and some
 * builders need objects that earlier ones made.
 */
#include "scenes/MainMenuScene.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Services.h"
#include "menu/BalanceOverPanels.h"
#include "menu/ConsentScript.h"
#include "menu/ItemsManager.h"
#include "menu/MainMenuManager.h"
#include "menu/PurchaseSheet.h"
#include "menu/SettingManager.h"
#include "menu/SoundManager.h"
#include "menu/StoreManager.h"
#include "menu/changeWallPapers.h"
#include "scenes/PuzzleScene.h"
#include "scenes/SaveNoticeLine.h"
#include "scenes/ToastLine.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"
#include "ui/BackKey.h"
#include "ui/Spotlight.h"
#include "ui/UiKit.h"

namespace scenes {

using content::MenuContent;
using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::Ref;
using engine::Scene;
using engine::Text;
using engine::Vec2;
namespace pal = ui::palette;

namespace {

// Face and lip of the quieter choices, Cancel and LEAVE; the face colour also marks a switch that
// is off.
const Color kGrey = Color::rgb255(170, 164, 190);
const Color kGreyDark = Color::rgb255(130, 124, 150);

// A button action that calls a behaviour while it lives.
template <class T>
std::function<void()> callOn(Ref<T> ref, void (T::*op)()) {
    // Both the Ref and the member pointer are captured by value, so the returned function can be
    // kept longer than the behaviour it calls.
    return [ref, op] {
        if (ref) (ref.get()->*op)();
    };
}

// The picture content/ui.json names for a role.
std::string pic(const MenuContent& c, const std::string& role) { return ui::rolePicture(c.ui, role); }

GameObject* closeButton(Scene& s, GameObject* card, const MenuContent& c, std::function<void()> onClick) {
    return ui::closeButton(s, card, pic(c, "close"), std::move(onClick));
}

// The centres of n slots along a span, top to bottom, with the slot size.
std::vector<float> slots(int n, float top, float span, float maxSlot, float& slot) {
    // Every slot gets an equal share of the span, but no more than maxSlot. With n = 0 the
    // division is skipped, slot is maxSlot and the returned list is empty.
    slot = n > 0 ? std::min(maxSlot, span / static_cast<float>(n)) : maxSlot;
    std::vector<float> ys;
    // Space the slots leave over is split evenly above and below them. For n = 3, top = 570, span
    // = 1140 and maxSlot = 270 the slots use 810, so 165 stays free at each end and the centres
    // are 270, 0 and -270.
    const float first = top - (span - slot * static_cast<float>(n)) / 2 - slot / 2;
    for (int i = 0; i < n; ++i) ys.push_back(first - slot * static_cast<float>(i));
    return ys;
}

// ---- the store and its purchase sheet ----

struct Store {
    GameObject* panel;
    Ref<StoreManager> manager;
};

// One sheet serves all bundles, so the name and price start empty and the coin is only the first
// picture. A Buy button passes the actual values to open(), together with the action to run on
// confirmation.
PurchaseSheet* buildPurchaseSheet(Scene& s, GameObject* canvas, const MenuContent& c) {
    GameObject* panel = ui::modal(s, canvas, "PurchaseSheet", "Confirm purchase", {840, 980}, pal::blue);
    GameObject* card = ui::modalCard(panel);
    auto* sheet = panel->addComponent<PurchaseSheet>();
    Ref<PurchaseSheet> ref = sheet;
    sheet->sheet = panel;
    GameObject* disc = ui::picture(s, card, "Disc", "#circle", {0, 250}, {220, 220}, Color::rgb255(255, 238, 200));
    sheet->bundleImage = ui::picture(s, disc, "Picture", pic(c, "coin"), {0, 0}, {150, 150})->getComponent<Image>();
    sheet->bundleNameText = ui::textOf(ui::label(s, card, "Name", "", {0, 90}, {760, 90}, 60));
    sheet->priceText = ui::textOf(ui::label(s, card, "Price", "", {0, 10}, {500, 80}, 56, pal::orangeDark));
    GameObject* note = ui::picture(s, card, "Notice", "#round:30", {0, -110}, {740, 120}, Color::rgb255(255, 240, 170));
    sheet->noticeText = ui::textOf(ui::label(s, note, "Text", PurchaseSheet::kNotice, {0, 0}, {700, 100}, 38, pal::ink,
                                             engine::TextAlign::Center, false));
    ui::button(s, card, "Confirm", "Confirm", {0, -260}, {560, 130}, pal::green, pal::greenDark, [ref] {
        if (ref) ref->Confirm();
    });
    ui::button(
        s, card, "Cancel", "Cancel", {0, -390}, {400, 100}, kGrey, kGreyDark,
        [ref] {
            if (ref) ref->Cancel();
        },
        "", 44);
    return sheet;
}

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. Until such a kind gets a case its text is empty. A Hints bundle with amount 5 gives "+5
// hints".
std::string amountText(const content::StoreBundle& b) {
    switch (b.kind) {
    case content::BundleKind::Coins: return "+" + std::to_string(b.amount) + " coins";
    case content::BundleKind::Hints: return "+" + std::to_string(b.amount) + " hints";
    case content::BundleKind::AutoFill: return "+" + std::to_string(b.amount) + " auto-fills";
    }
    return "";
}

void bundleRows(Scene& s, GameObject* content, const std::vector<const content::StoreBundle*>& bundles,
                Ref<StoreManager> store, Ref<PurchaseSheet> sheet) {
    float slot = 0;
    // The page is 1140 high, so up to four rows get the full 270. Five rows get 228 each, which
    // leaves cards 198 high after the gap of 30.
    const std::vector<float> ys =
        slots(static_cast<int>(bundles.size()), content->size.y / 2, content->size.y, 270, slot);
    for (size_t i = 0; i < bundles.size(); ++i) {
        // A copy rather than a reference, because the callbacks below run long after this function
        // has returned and each needs its own bundle data.
        const content::StoreBundle b = *bundles[i];
        GameObject* row = ui::card(s, content, "Bundle" + std::to_string(i), {0, ys[i]}, {860, slot - 30},
                                   Color::rgb255(255, 247, 232), 20);
        GameObject* disc = ui::picture(s, row, "Disc", "#circle", {-330, 4}, {160, 160}, Color::rgb255(255, 232, 190));
        ui::picture(s, disc, "Picture", b.picture, {0, 0}, {116, 116});
        ui::label(s, row, "Name", b.name, {-50, 36}, {360, 70}, 40, pal::ink, engine::TextAlign::Left);
        ui::label(s, row, "Amount", amountText(b), {-60, -34}, {340, 60}, 36, pal::orangeDark, engine::TextAlign::Left,
                  false);
        // The grant runs only after the sheet's Confirm; the sheet says it is a test purchase.
        ui::button(
            s, row, "Buy", b.price, {280, 4}, {230, 110}, pal::green, pal::greenDark,
            [b, store, sheet] {
                if (!sheet) return;
                sheet->open(
                    b.name, b.price,
                    [b, store] {
                        // Tested again, although the sheet was tested on the tap: this inner
                        // callback runs later, at confirmation, and the store may be gone by then.
                        if (!store) return;
                        switch (b.kind) {
                        case content::BundleKind::Coins: store->OnCoinsBuy(b.amount); break;
                        case content::BundleKind::Hints: store->OnHintsBuy(b.amount); break;
                        case content::BundleKind::AutoFill: store->OnAutoFillBuy(b.amount); break;
                        }
                    },
                    b.picture);
            },
            "", 46);
    }
}

GameObject* buildStore(Scene& s, GameObject* canvas, const MenuContent& c, Ref<PurchaseSheet> sheet) {
    GameObject* panel = ui::modal(s, canvas, "StorePanel", "Store", {960, 1500}, pal::orange);
    GameObject* card = ui::modalCard(panel);
    auto* store = panel->addComponent<StoreManager>();
    Ref<StoreManager> ref = store;
    store->store = panel;
    store->btnClickedSprite = ui::kTabSelected;
    store->btnUnclickedSprite = ui::kTabUnselected;
    closeButton(s, card, c, [ref] {
        if (ref) ref->OnCloseClick();
    });
    auto [coinsTab, powerTab] = ui::tabPair(
        s, card, 540, pal::orange, {"CoinsTab", "Coins", callOn(ref, &StoreManager::onCoinsBundleBtnClicked)},
        {"PowerUpsTab", "Power-ups", callOn(ref, &StoreManager::onPowerUpsBundleBtnClicked)});
    GameObject* coins = ui::node(s, card, "Coins", {0, -110}, {880, 1140});
    GameObject* powerUps = ui::node(s, card, "PowerUps", {0, -110}, {880, 1140});
    std::vector<const content::StoreBundle*> coinBundles, powerBundles;
    // Anything that is not Coins goes to the power-ups page, so a new kind would appear there
    // without a change here, but it would still need its own cases in amountText and in the Buy
    // callback. The pointers refer into c.bundles and are used only during this call.
    for (const auto& b : c.bundles) (b.kind == content::BundleKind::Coins ? coinBundles : powerBundles).push_back(&b);
    bundleRows(s, coins, coinBundles, ref, sheet);
    bundleRows(s, powerUps, powerBundles, ref, sheet);
    // Both pages occupy the same place on the card, so one has to start hidden; the coins page is
    // the one shown first.
    powerUps->setActive(false);
    store->coinsBundle = coins;
    store->powerUpBundles = powerUps;
    store->coinBundleBtn = coinsTab;
    store->powerUpBundleBtn = powerTab;
    return panel;
}

// ---- the shop ----

// The pieces of one shop entry the scene's own bindings refresh.
struct EntryParts {
    Ref<GameObject> entry, select, inUse;
};

// Held by a shared_ptr that the entry callbacks copy, so it lives as long as any button that uses
// it. Position i in each list belongs to item i of the content list. Callbacks keep the index and
// not a reference to the element, since the lists still grow while the entries are being built.
struct ShopBindings {
    Ref<ItemsManager> shop;
    Ref<changeWallPapers> background;
    std::vector<EntryParts> wallpapers, tracks;
};

// Exactly one of the two pieces is active per entry. A selected value outside the list, such as
// -1, leaves "Use" on all entries. Locked entries are switched as well, but it does not show,
// because both pieces sit in their hidden "Unlocked" group.
void markInUse(const std::vector<EntryParts>& entries, int selected) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const bool chosen = static_cast<int>(i) == selected;
        if (entries[i].select) entries[i].select->setActive(!chosen);
        if (entries[i].inUse) entries[i].inUse->setActive(chosen);
    }
}

// The key is the prefix followed by the index, so index 3 reads the prefix with "3" at its end. A
// missing key reads as 0, which means locked.
bool unlockedInStore(const std::string& prefix, size_t i) {
    return engine::Services::store->getInt(prefix + std::to_string(i), 0) == 1;
}

// A free entry (the default) is owned from the start, so the scene shows it unlocked.
void showFreeAsUnlocked(const std::vector<EntryParts>& entries, const std::vector<content::ShopItem>& items);

// Child 1 shown, child 2 hidden: what the shop does on creation for unlocked entries.
void showAsUnlocked(const Ref<GameObject>& entry) {
    // Finds the two groups by position, not by name. An entry must therefore get its preview
    // first, then the unlocked group, then the locked one; a child inserted earlier would make
    // this toggle the wrong objects.
    if (!entry) return;
    if (GameObject* g = entry->child(ItemsManager::kUnlockedChild)) g->setActive(true);
    if (GameObject* g = entry->child(ItemsManager::kLockedChild)) g->setActive(false);
}

void showFreeAsUnlocked(const std::vector<EntryParts>& entries, const std::vector<content::ShopItem>& items) {
    // Stops at the shorter list, so a mismatch in length cannot read past either end.
    for (size_t i = 0; i < entries.size() && i < items.size(); ++i)
        if (items[i].price == 0) showAsUnlocked(entries[i].entry);
}

// Child 1 of an entry: "Use" and "In use", one of them shown.
EntryParts unlockedGroup(Scene& s, GameObject* entry, Vec2 pos, float width, std::function<void()> onSelect) {
    GameObject* group = ui::node(s, entry, "Unlocked", pos, {width, 100});
    GameObject* select = ui::button(s, group, "Select", "Use", {0, 0}, {width, 96}, pal::blue, pal::blueDark,
                                    std::move(onSelect), "", 44);
    // A plain picture without a click action, so the entry that is already chosen cannot be chosen
    // again.
    GameObject* inUse = ui::picture(s, group, "InUse", "#round:50", {0, 0}, {width, 96}, pal::green);
    ui::label(s, inUse, "Label", "In use", {0, 2}, {width - 20, 80}, 42, pal::white);
    // Hidden until the entry counts as owned: showFreeAsUnlocked reveals it for free items, and a
    // successful purchase does so for the others.
    group->setActive(false);
    return {entry, select, inUse};
}

// Child 2 of an entry: the price in coins on an unlock button.
GameObject* lockedGroup(Scene& s, GameObject* entry, Vec2 pos, float width, const MenuContent& c, int32_t price,
                        std::function<void()> onBuy) {
    GameObject* group = ui::node(s, entry, "Locked", pos, {width, 100});
    GameObject* b = ui::button(s, group, "Unlock", std::to_string(price), {0, 0}, {width, 96}, pal::orange,
                               pal::orangeDark, std::move(onBuy), pic(c, "coin"), 40);
    // A small coin at the left edge leaves the whole rest to the price, four digits too.
    if (GameObject* icon = b->findChild("Icon")) {
        icon->size = {50, 50};
        // Positions are relative to the button's centre. For a width of 230 the coin is centred at
        // -77 and reaches from -102 to -52; the label below is 150 wide and centred at 30, so it
        // starts at -45, clear of the coin by 7.
        icon->localPosition.x = -width / 2 + 38;
    }
    if (GameObject* label = b->findChild("Label")) {
        label->size.x = width - 80;
        label->localPosition.x = 30;
    }
    return group;
}

void wallpaperEntries(Scene& s, GameObject* panel, const MenuContent& c, ItemsManager& shop,
                      std::shared_ptr<ShopBindings> bind) {
    const int n = static_cast<int>(c.wallpapers.size());
    // Up to six wallpapers go in three columns, more in four. The next line rounds the row count
    // up: 7 items in 4 columns give (7 + 3) / 4 = 2 rows. With no items there are 0 rows and the
    // loop does not run.
    const int cols = n > 6 ? 4 : 3;
    const int rows = (n + cols - 1) / cols;
    float rowH = 0;
    const std::vector<float> ys = slots(rows, panel->size.y / 2, panel->size.y, 600, rowH);
    const float cellW = panel->size.x / cols;
    for (int i = 0; i < n; ++i) {
        const content::ShopItem& item = c.wallpapers[static_cast<size_t>(i)];
        // Centres the columns around 0. With four columns on a panel 960 wide a cell is 240, so
        // the centres are -360, -120, 120 and 360. A last row that is not full fills from the
        // left.
        const float x = (static_cast<float>(i % cols) - (cols - 1) / 2.0f) * cellW;
        GameObject* entry = ui::node(s, panel, "Wallpaper" + std::to_string(i), {x, ys[static_cast<size_t>(i / cols)]},
                                     {cellW - 20, rowH - 20});
        // The 230 taken off the row leaves room for the name and the button under the picture. A
        // row of 600 gives a height of 370, for which 9:16 means a width of about 208; in four
        // columns the cell's limit of 190 is smaller and wins.
        const float thumbH = rowH - 230, thumbW = std::min(cellW - 50, thumbH * 9 / 16);
        // Child 0: the thumbnail with its name.
        GameObject* preview = ui::card(s, entry, "Preview", {0, 85}, {thumbW + 24, thumbH + 24}, pal::white, 10);
        ui::picture(s, preview, "Picture", item.thumbnail.empty() ? item.picture : item.thumbnail, {0, 4},
                    {thumbW, thumbH});
        const size_t index = static_cast<size_t>(i);
        const int32_t price = item.price;
        // changeWallpaper() takes no index, so the shop has to be told the choice before the
        // background is asked to change. The background is optional: without it the shop still
        // gets the choice and the buttons are still updated.
        auto select = [bind, index] {
            if (!bind->shop) return;
            bind->shop->selectWallpaper(static_cast<int32_t>(index));
            if (bind->background) bind->background->changeWallpaper();
            markInUse(bind->wallpapers, static_cast<int>(index));
        };
        // One push per pass keeps the list in step with i, which the callbacks rely on when they
        // later look up their entry by index.
        bind->wallpapers.push_back(unlockedGroup(s, entry, {0, -rowH / 2 + 55}, cellW - 60, select));
        // The shade below is a child of the locked group but has to lie over the picture, so this
        // offset is subtracted from the picture's centre. That centre is 85 + 4 = 89 in the entry;
        // with a row of 600 the group is at -245, which puts the shade at 334 inside it.
        const Vec2 groupPos{0, -rowH / 2 + 55};
        GameObject* locked = lockedGroup(s, entry, groupPos, cellW - 60, c, price, [bind, index, price, select] {
            if (!bind->shop) return;
            // The item and its price go to the shop in two calls. OnWallPaperBuy gets only the
            // price, so the index must be given first.
            bind->shop->buyIndex(static_cast<int32_t>(index));
            bind->shop->OnWallPaperBuy(price);
            // The saved unlock flag decides whether the purchase went through. If it is not set,
            // the entry keeps its price button and the current wallpaper stays in use. If it is
            // set, the new wallpaper is also put to use at once, by the same path as a tap on
            // "Use".
            if (!unlockedInStore(SaveKeys::WallpaperUnlockedPrefix, index)) return;
            showAsUnlocked(bind->wallpapers[index].entry);
            select();
        });
        // The shade over the thumbnail is part of the locked look, so it goes with child 2.
        GameObject* shade = ui::picture(s, locked, "LockShade", "#rect", Vec2{0, 89} - groupPos, {thumbW, thumbH},
                                        {0.1f, 0.07f, 0.2f, 0.45f});
        ui::picture(s, shade, "Lock", pic(c, "lock"), {0, 0}, {110, 110});
        // The shade was made after the unlock button and would be drawn over it; as the first
        // child it is drawn beneath.
        shade->setSiblingIndex(0);
        // After children 1 and 2, which the shop finds by position.
        ui::label(s, entry, "Name", item.name, {0, -rowH / 2 + 135}, {cellW - 6, 64}, 23, pal::ink);
        ui::Spotlight::addTo(s, entry, 12);
        // The position in this list is the item's index, and the same number ends its saved unlock
        // key. Reordering the content list would therefore attach a player's saved unlocks to
        // different wallpapers; adding at the end leaves them alone.
        shop.wallPapers.push_back(entry);
    }
}

void trackEntries(Scene& s, GameObject* panel, const MenuContent& c, ItemsManager& shop,
                  std::shared_ptr<ShopBindings> bind) {
    const int n = static_cast<int>(c.tracks.size());
    float slot = 0;
    // On a page 1400 high up to seven tracks get the full 190. Eight get 175 each, with cards 155
    // high.
    const std::vector<float> ys = slots(n, panel->size.y / 2, panel->size.y, 190, slot);
    Ref<ItemsManager> ref = &shop;
    for (int i = 0; i < n; ++i) {
        const content::ShopItem& item = c.tracks[static_cast<size_t>(i)];
        const size_t index = static_cast<size_t>(i);
        const int32_t price = item.price;
        GameObject* entry = ui::node(s, panel, "Track" + std::to_string(i), {0, ys[index]}, {860, slot - 20});
        // Child 0: the row's card with the track's icon and name.
        GameObject* info = ui::card(s, entry, "Info", {0, 0}, {860, slot - 20}, Color::rgb255(246, 240, 255), 24);
        ui::picture(s, info, "Icon", item.picture, {-370, 4}, {90, 90});
        ui::label(s, info, "Name", item.name, {-145, 4}, {300, 80}, 33, pal::ink, engine::TextAlign::Left);
        // Nothing but the shop and the buttons needs to hear of a new track, so there is no
        // counterpart to the background change of a wallpaper.
        auto select = [bind, index] {
            if (!bind->shop) return;
            bind->shop->selectMusic(static_cast<int32_t>(index));
            markInUse(bind->tracks, static_cast<int>(index));
        };
        bind->tracks.push_back(unlockedGroup(s, entry, {270, 4}, 230, select));
        lockedGroup(s, entry, {270, 4}, 230, c, price, [bind, index, price, select] {
            if (!bind->shop) return;
            // The same sequence as for a wallpaper: index first, then price, then the saved flag
            // to see whether the track is now owned. Only then is the entry unlocked and selected.
            bind->shop->buyIndex(static_cast<int32_t>(index));
            bind->shop->OnMusicBuy(price);
            if (!unlockedInStore(SaveKeys::MusicUnlockedPrefix, index)) return;
            showAsUnlocked(bind->tracks[index].entry);
            select();
        });
        // The index doubles as the clip number, because musicClips gets one clip per track in this
        // same loop.
        const int32_t clip = static_cast<int32_t>(index);
        ui::roundButton(s, entry, "Preview", pic(c, "play"), {70, 4}, 110, pal::purple, pal::purpleDark, [ref, clip] {
            if (ref) ref->playSound(clip);
        });
        GameObject* stop =
            ui::roundButton(s, entry, "StopPreview", "#round:18", {70, 4}, 110, pal::pink, pal::pinkDark, [ref] {
                if (ref) ref->stopSound();
            });
        if (GameObject* icon = stop->findChild("Icon")) icon->size = {44, 44};
        // Play and stop share one spot, and stop is the later sibling, so left active it would
        // hide the play button from the start.
        stop->setActive(false);
        ui::Spotlight::addTo(s, entry, 8);
        shop.musics.push_back(entry);
        // Must stay paired with the push into musics. Skipping either for one track would shift
        // the later ones, and a preview button would then name the wrong clip.
        shop.musicClips.push_back(item.clip);
    }
}

GameObject* buildShop(Scene& s, GameObject* canvas, const MenuContent& c, Ref<changeWallPapers> background) {
    GameObject* panel = ui::modal(s, canvas, "ShopPanel", "Shop", {1000, 1720}, pal::pink);
    GameObject* card = ui::modalCard(panel);
    auto* shop = panel->addComponent<ItemsManager>();
    Ref<ItemsManager> ref = shop;
    shop->ItemsStore = panel;
    shop->btnClickedSprite = ui::kTabSelected;
    shop->btnUnclickedSprite = ui::kTabUnselected;
    closeButton(s, card, c, [ref] {
        if (ref) ref->OnCloseClick();
    });
    auto [wallTab, musicTab] =
        ui::tabPair(s, card, 660, pal::pink,
                    {"WallpapersTab", "Wallpapers", callOn(ref, &ItemsManager::onWallpaperPanelBtnClicked)},
                    {"MusicTab", "Music", callOn(ref, &ItemsManager::onMusicPanelBtnClicked)});
    GameObject* walls = ui::node(s, card, "Wallpapers", {0, -90}, {960, 1400});
    GameObject* music = ui::node(s, card, "Music", {0, -90}, {880, 1400});

    // The entry callbacks copy this pointer while the block is still being filled. That works
    // because they read the lists only on a tap, when both builders have finished.
    auto bind = std::make_shared<ShopBindings>();
    bind->shop = ref;
    bind->background = background;
    wallpaperEntries(s, walls, c, *shop, bind);
    trackEntries(s, music, c, *shop, bind);
    // Has to come after the two entry builders, which fill these lists; earlier it would find them
    // empty and free items would stay locked on screen.
    showFreeAsUnlocked(bind->wallpapers, c.wallpapers);
    showFreeAsUnlocked(bind->tracks, c.tracks);
    // What is in use now; the shop itself shows which entries are unlocked when it is created.
    markInUse(bind->wallpapers, GameConstants::currentWallPaper);
    markInUse(bind->tracks, GameConstants::currentMusic);
    music->setActive(false);

    GameObject* channel = s.createObject("PreviewChannel", panel);
    shop->audioChannel = channel->addComponent<engine::AudioChannel>();
    // Built after the two pages, so as a later sibling on the same card it is drawn over whichever
    // page is open.
    GameObject* warn = ui::picture(s, card, "NotEnoughCoins", "#round:50", {0, -40}, {700, 140}, pal::red);
    ui::label(s, warn, "Text", "Not enough coins!", {0, 2}, {660, 110}, 56, pal::white);
    warn->setActive(false);

    shop->wallpaperPanel = walls;
    shop->musicPanel = music;
    shop->wallpaperPanelBtn = wallTab;
    shop->musicPanelBtn = musicTab;
    shop->notEnoughCoinsText = warn;
    return panel;
}

// ---- settings ----

// One on/off pair: the on object is a green switch, the off object a grey one;
// tapping either flips it.
void switchRow(Scene& s, GameObject* card, const std::string& name, const std::string& icon, float y,
               std::function<void()> turnOff, std::function<void()> turnOn, Ref<GameObject>& onObj,
               Ref<GameObject>& offObj) {
    GameObject* row = ui::card(s, card, name + "Row", {0, y}, {740, 170}, Color::rgb255(240, 246, 255), 24);
    ui::picture(s, row, "Icon", icon, {-290, 4}, {100, 100});
    ui::label(s, row, "Label", name, {-80, 4}, {300, 90}, 50, pal::ink, engine::TextAlign::Left);
    // Builds either half of the pair from one flag. When on, the knob sits right at 58 and the
    // word left at -42; when off, both are mirrored, so the word fills the side the knob leaves
    // free.
    auto makeSwitch = [&](const std::string& objName, bool on, std::function<void()> onClick) {
        GameObject* sw = ui::picture(s, row, objName, "#round:50", {230, 4}, {220, 104}, on ? pal::green : kGrey, true);
        ui::picture(s, sw, "Knob", "#circle", {on ? 58.0f : -58.0f, 0}, {88, 88}, pal::white);
        ui::label(s, sw, "Label", on ? "ON" : "OFF", {on ? -42.0f : 42.0f, 0}, {110, 70}, 38, pal::white);
        sw->addComponent<engine::Button>()->addListener(std::move(onClick));
        return sw;
    };
    // The actions are crossed on purpose: the visible object shows the present state, so a tap on
    // the on switch has to turn the setting off. Both results go straight into the caller's
    // fields, since onObj and offObj are references.
    onObj = makeSwitch(name + "On", true, std::move(turnOff));
    GameObject* off = makeSwitch(name + "Off", false, std::move(turnOn));
    off->setActive(false); // shown as on until the panel reads the stored settings
    offObj = off;
}

GameObject* buildSettings(Scene& s, GameObject* canvas, const MenuContent& c) {
    GameObject* panel = ui::modal(s, canvas, "SettingsPanel", "Settings", {860, 1060}, pal::blue);
    GameObject* card = ui::modalCard(panel);
    auto* set = panel->addComponent<SettingManager>();
    Ref<SettingManager> ref = set;
    set->settingPanel = panel;
    // The rows are 170 high and 180 apart, at 330, 150, -30 and -210. The last one ends at -295
    // and the Save button starts at -330, so a fifth row would need a taller panel.
    switchRow(
        s, card, "Music", pic(c, "music"), 330,
        [ref] {
            if (ref) ref->OnMusicOffBtnClicked();
        },
        [ref] {
            if (ref) ref->OnMusicOnBtnClicked();
        },
        set->musicOnBtn, set->musicOffBtn);
    switchRow(
        s, card, "Sound", pic(c, "sound"), 150,
        [ref] {
            if (ref) ref->OnSoundOffBtnClicked();
        },
        [ref] {
            if (ref) ref->OnSoundOnBtnClicked();
        },
        set->SoundOnBtn, set->SoundOffBtn);
    switchRow(
        s, card, "Vibration", pic(c, "vibration"), -30,
        [ref] {
            if (ref) ref->OnVibrationOffBtnClicked();
        },
        [ref] {
            if (ref) ref->OnVibrationOnBtnClicked();
        },
        set->VibrationOnBtn, set->VibrationOffBtn);
    switchRow(
        s, card, "Analytics", pic(c, "analytics"), -210,
        [ref] {
            if (ref) ref->OnAnalyticsOffBtnClicked();
        },
        [ref] {
            if (ref) ref->OnAnalyticsOnBtnClicked();
        },
        set->AnalyticsOnBtn, set->AnalyticsOffBtn);
    // The back key finds this button by the path "SettingsPanel/Card/Save" and clicks it. Renaming
    // the button, or moving it out of the card, would leave that key without effect on the
    // settings.
    ui::button(
        s, card, "Save", "Save", {0, -395}, {520, 130}, pal::green, pal::greenDark,
        [ref] {
            if (ref) ref->OnSaveBtnClicked();
        },
        pic(c, "check"));
    return panel;
}

// ---- challenges ----

GameObject* buildChallenges(Scene& s, GameObject* canvas, const MenuContent& c, MainMenuManager& menu) {
    GameObject* panel = ui::modal(s, canvas, "ChallengesPanel", "Challenges", {860, 1160}, pal::purple);
    GameObject* card = ui::modalCard(panel);
    Ref<GameObject> ref = panel;
    // Shared by the round close button and "Keep playing!", so both ways out sound and act alike.
    auto close = [ref] {
        SoundManager::playClick();
        if (ref) ref->setActive(false);
    };
    closeButton(s, card, c, close);
    ui::picture(s, card, "Trophy", pic(c, "trophy"), {0, 330}, {170, 170});
    // One line of the panel as data. The value member points at the menu's own field, and the loop
    // writes the new label through it, so a further row needs a field in the menu as well as an
    // entry in the table.
    struct Row {
        const char* name;
        const char* caption;
        std::string icon;
        Ref<Text>* value;
    };
    const Row rows[] = {
        {"Level", "Current level", pic(c, "star"), &menu.levelNoText},
        {"TwoColumns", "Two-column boards won", pic(c, "check"), &menu.twoColumnWonText},
        {"ThreeColumns", "Three-column boards won", pic(c, "trophy"), &menu.threeColumnWonText},
        {"Coins", "Coins", pic(c, "coin"), &menu.challengeCoinsText},
    };
    float y = 160;
    for (const Row& r : rows) {
        GameObject* row = ui::card(s, card, r.name, {0, y}, {740, 130}, Color::rgb255(246, 240, 255), 24);
        ui::picture(s, row, "Icon", r.icon, {-310, 4}, {76, 76});
        ui::label(s, row, "Caption", r.caption, {-40, 4}, {440, 80}, 34, pal::ink, engine::TextAlign::Left, false);
        *r.value = ui::textOf(
            ui::label(s, row, "Value", "0", {280, 4}, {160, 80}, 54, pal::purpleDark, engine::TextAlign::Right));
        // Cards are 130 high, so a step of 150 leaves 20 between them. The four rows lie at 160,
        // 10, -140 and -290; a fifth at -440 would overlap the button at -470.
        y -= 150;
    }
    ui::button(s, card, "Ok", "Keep playing!", {0, -470}, {560, 120}, pal::green, pal::greenDark, close, "", 50);
    return panel;
}

// ---- loading screen ----

GameObject* buildLoadingScreen(Scene& s, GameObject* canvas, const MenuContent& c, MainMenuManager& menu) {
    // Opaque: it covers the menu until the puzzle scene replaces it.
    GameObject* screen = ui::fillScreen(
        ui::picture(s, canvas, "LoadingScreen", "#rect", {0, 0}, {1080, 1920}, Color::rgb255(72, 50, 150), true),
        false);
    ui::fillScreen(ui::picture(s, screen, "Light", "#vgrad", {0, 0}, {1080, 1920}, Color::rgb255(150, 120, 240)),
                   false);
    ui::shadowedTitle(s, screen, "TitleShadow", "Title", "Pictolink", {0, 300}, {1000, 240}, 170, {6, -6},
                      {0.15f, 0.05f, 0.35f, 0.45f});
    ui::picture(s, screen, "Icon", pic(c, "play"), {0, 80}, {150, 150});
    // Stays null until ui::bar fills it in, so the assignment to loadingBarFiller has to come
    // after that call.
    Image* fill = nullptr;
    ui::bar(s, screen, "Bar", {0, -200}, {760, 70}, pal::gold, &fill, 0);
    GameObject* percent =
        ui::label(s, screen, "Percent", ConsentScript::percentLabel(0), {0, -300}, {400, 90}, 56, pal::white);
    ui::label(s, screen, "Hint", "Getting the pictures ready...", {0, -400}, {800, 70}, 40, {1, 1, 1, 0.85f},
              engine::TextAlign::Center, false);
    screen->setActive(false);
    // The back key's fallback reads this field too. If it were left unset, the question about
    // leaving could open on top of the loading screen.
    menu.loadingScreen = screen;
    menu.loadingBarFiller = fill;
    menu.loadingBarText = ui::textOf(percent);
    return screen;
}

// ---- the menu itself ----

void menuButton(Scene& s, GameObject* parent, const std::string& name, const std::string& caption,
                const std::string& icon, Vec2 pos, Color face, Color lip, std::function<void()> onClick) {
    // The caption is a child of the button and moves with it. The button is 200 across, so its
    // lower edge is at -100; the tag is 64 high and centred at -142, so it begins 10 units below
    // that edge.
    GameObject* b = ui::roundButton(s, parent, name, icon, pos, 200, face, lip, std::move(onClick));
    GameObject* tag = ui::picture(s, b, "CaptionBack", "#round:50", {0, -142}, {250, 64}, {0.12f, 0.08f, 0.25f, 0.6f});
    ui::label(s, tag, "Caption", caption, {0, 1}, {236, 56}, 36, pal::white);
}

// Asked before the game is left by the back key.
GameObject* buildLeavePanel(Scene& s, GameObject* canvas) {
    // The object's name is also the key under which menuBackKey registers its action, so the two
    // must change together.
    GameObject* panel = ui::modal(s, canvas, "LeavePanel", "Leave?", {820, 700}, pal::blue);
    GameObject* card = ui::modalCard(panel);
    Ref<GameObject> ref(panel);
    ui::label(s, card, "Message", "Leave the game now?\nYour progress is saved.", {0, 110}, {740, 160}, 44, pal::ink);
    ui::button(s, card, "Stay", "STAY", {0, -70}, {500, 140}, pal::green, pal::greenDark, [ref] {
        SoundManager::playClick();
        if (ref) ref->setActive(false);
    });
    ui::button(
        s, card, "Leave", "LEAVE", {0, -230}, {400, 110}, kGrey, kGreyDark,
        [] {
            SoundManager::playClick();
            // Without a running engine instance the tap only makes the click sound.
            if (engine::Engine* e = engine::Engine::instance()) e->quit();
        },
        "", 46);
    return panel;
}

// Sets what the back key does for three panels, registered under the names given to ui::modal, and
// a fallback for otherwise. The callbacks hold Refs, not raw pointers, because the component keeps
// them after this function returns.
void menuBackKey(GameObject* canvas, GameObject* leave, MainMenuManager& menu) {
    auto* back = canvas->addComponent<ui::BackKey>();
    Ref<GameObject> leaveRef(leave);
    Ref<MainMenuManager> menuRef(&menu);
    back->actions["LeavePanel"] = [leaveRef] {
        if (leaveRef) leaveRef->setActive(false);
    };
    // Looks the sheet up when the key is pressed and calls Cancel(), as the sheet's own button
    // does. Hiding the panel directly would bypass the component.
    back->actions["PurchaseSheet"] = [canvas = Ref<GameObject>(canvas)] {
        GameObject* sheet = canvas ? canvas->findChild("PurchaseSheet") : nullptr;
        if (auto* p = sheet ? sheet->getComponent<PurchaseSheet>() : nullptr) p->Cancel();
    };
    // Clicks the real Save button, so the key has the same effect as a tap on it. Just hiding the
    // panel would skip OnSaveBtnClicked().
    back->actions["SettingsPanel"] = [canvas = Ref<GameObject>(canvas)] {
        GameObject* save = canvas ? canvas->findChild("SettingsPanel/Card/Save") : nullptr;
        if (auto* b = save ? save->getComponent<engine::Button>() : nullptr) b->click();
    };
    back->otherwise = [leaveRef, menuRef] {
        // While the next screen loads there is nothing to leave from.
        if (menuRef && menuRef->loadingScreen && menuRef->loadingScreen->activeInHierarchy()) return;
        if (!leaveRef) return;
        leaveRef->setActive(true);
        // Moved to the end on each opening, because objects built after the panel, the loading
        // screen among them, would otherwise be drawn over it.
        leaveRef->setAsLastSibling();
    };
}

} // namespace

void buildMainMenuScene(Scene& s, const MenuContent& c) {
    GameObject* canvas = s.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    auto* menu = canvas->addComponent<MainMenuManager>();
    Ref<MainMenuManager> ref = menu;
    menu->moreGameLink = c.settings.moreGamesUrl;
    menu->storeHost = c.settings.storeHost;

    std::vector<std::string> wallpapers;
    // Keeps the content list's order, so an index chosen in the shop means the same picture in the
    // background's list.
    for (const auto& w : c.wallpapers) wallpapers.push_back(w.picture);
    // With no wallpapers a tinted gradient takes the picture's place, and front() is not called on
    // an empty list. A real picture gets white as its colour instead of the blue tint.
    GameObject* bg = ui::picture(s, canvas, "Background", wallpapers.empty() ? "#vgrad" : wallpapers.front(), {0, 0},
                                 {1080, 1920}, wallpapers.empty() ? Color::rgb255(120, 170, 240) : pal::white, true);
    ui::fillScreen(bg, !wallpapers.empty());
    auto* wall = bg->addComponent<changeWallPapers>();
    wall->wallpapers = wallpapers;
    ui::fillScreen(ui::picture(s, canvas, "TopShade", "#vgrad", {0, 760}, {1080, 420}, {0.1f, 0.05f, 0.25f, 0.45f}),
                   false);

    // Coin balance.
    GameObject* coins =
        ui::picture(s, canvas, "Coins", "#round:50", {-270, 860}, {420, 116}, {0.1f, 0.07f, 0.2f, 0.6f});
    ui::picture(s, coins, "Icon", pic(c, "coin"), {-150, 0}, {100, 100});
    menu->scoreText = ui::textOf(ui::label(s, coins, "Value", "0", {40, 2}, {260, 90}, 58, pal::gold));

    // Title.
    GameObject* title = ui::node(s, canvas, "Title", {0, 520}, {1000, 360});
    ui::shadowedTitle(s, title, "Shadow", "Text", "Pictolink", {0, 0}, {1000, 240}, 190, {8, -8},
                      {0.15f, 0.05f, 0.35f, 0.55f});
    ui::picture(s, title, "Sparkle", pic(c, "sparkles"), {420, 120}, {110, 110});
    ui::picture(s, title, "Star", pic(c, "star"), {-430, -90}, {90, 90});
    GameObject* tagline = ui::picture(s, title, "Tagline", "#round:50", {0, -170}, {560, 80}, pal::orange);
    ui::label(s, tagline, "Text", "Link the pictures!", {0, 2}, {540, 70}, 42, pal::white);
    auto* titlePulse = title->addComponent<engine::Animation>();
    titlePulse->clip = ui::pulse(0.03f, 2.4f, true);
    // A slow breath poses on every second beat (still the shared frames): its
    // edges step at most 2.5 px on a 1080-wide screen, the play button's steps
    // at the full rate; every pose of the big title costs a redraw of its area.
    titlePulse->posesPerSecond = engine::kDecorationPosesPerSecond / 2;

    GameObject* play = ui::button(
        s, canvas, "Play", "PLAY", {0, 60}, {640, 220}, pal::green, pal::greenDark,
        [ref] {
            if (ref) ref->OnPlayBtnClick();
        },
        pic(c, "play"), 96);
    // PLAY, with the level it opens under it.
    if (GameObject* word = play->findChild("Label")) {
        // Raises the word to make room for the level line. At 34 and 116 high it reaches down to
        // -24, exactly where the level label, 64 high and centred at -56, begins; enlarging either
        // one makes them overlap.
        word->localPosition.y = 34;
        word->size.y = 116;
    }
    // The level line takes the word's horizontal position so that the two stay aligned if the
    // button does not centre its label. Without a label it falls back to the button's centre.
    const float textX = play->findChild("Label") ? play->findChild("Label")->localPosition.x : 0;
    menu->playLevelText =
        ui::textOf(ui::label(s, play, "Level", "LEVEL 1", {textX, -56}, {420, 64}, 46, {1, 1, 1, 0.92f}));
    auto* playPulse = play->addComponent<engine::Animation>();
    playPulse->clip = ui::pulse(0.05f, 1.2f, true);
    playPulse->posesPerSecond = engine::kDecorationPosesPerSecond;

    // The six buttons form a grid 310 wide and 320 high per cell. Caption tags of 250 leave 60
    // between neighbours, and the first row's tags end at -474, above the second row's upper edge
    // at -520.
    menuButton(s, canvas, "StoreBtn", "Store", pic(c, "store"), {-310, -300}, pal::orange, pal::orangeDark, [ref] {
        if (ref) ref->OnStoreClicked();
    });
    menuButton(s, canvas, "ShopBtn", "Shop", pic(c, "shop"), {0, -300}, pal::pink, pal::pinkDark, [ref] {
        if (ref) ref->OnItemsStoreClicked();
    });
    menuButton(s, canvas, "SettingsBtn", "Settings", pic(c, "settings"), {310, -300}, pal::blue, pal::blueDark, [ref] {
        if (ref) ref->OnSettingClicked();
    });
    menuButton(s, canvas, "ChallengesBtn", "Challenges", pic(c, "trophy"), {-310, -620}, pal::purple, pal::purpleDark,
               [ref] {
                   if (ref) ref->OnChallangesClick();
               });
    menuButton(s, canvas, "MoreGamesBtn", "More games", pic(c, "games"), {0, -620}, pal::green, pal::greenDark, [ref] {
        if (ref) ref->OnMoreGamesClick();
    });
    menuButton(s, canvas, "RateUsBtn", "Rate us", pic(c, "rate"), {310, -620}, pal::gold, pal::orangeDark, [ref] {
        if (ref) ref->OnRateUsClick();
    });

    // Has to exist before the store, whose Buy buttons capture a reference to it. That order alone
    // would put the sheet behind the store, which is why it is moved afterwards.
    PurchaseSheet* sheet = buildPurchaseSheet(s, canvas, c);
    menu->store = buildStore(s, canvas, c, sheet);
    sheet->gameObject().setAsLastSibling(); // drawn over the store
    // Receives the background behaviour made above, so that choosing a wallpaper in the shop can
    // change the menu behind it.
    menu->itemStore = buildShop(s, canvas, c, wall);
    // The coin display was built long before these panels, so this component can be given its list
    // only now, when both exist.
    coins->addComponent<BalanceOverPanels>()->panels = {menu->store, menu->itemStore};
    menu->setting = buildSettings(s, canvas, c);
    menu->challangesPanel = buildChallenges(s, canvas, c, *menu);
    // Says so when a link could not be opened; over everything but the loading screen.
    GameObject* notice =
        ui::picture(s, canvas, "Notice", "#round:50", {0, -840}, {900, 96}, {0.12f, 0.08f, 0.25f, 0.85f});
    ui::label(s, notice, "Text", MainMenuManager::kNoBrowser, {0, 2}, {860, 80}, 38, pal::white);
    notice->setActive(false);
    menu->notice = notice;
    GameObject* leave = buildLeavePanel(s, canvas);
    // Follows the panels and the notice so that it is drawn over them when it is activated.
    buildLoadingScreen(s, canvas, c, *menu);
    // The leave panel is passed in directly, while the purchase sheet and the settings are
    // searched for by name under the canvas at the key press. Those two must therefore remain
    // reachable from the canvas under their present names.
    menuBackKey(canvas, leave, *menu);
    buildSoundManager(s, canvas, {.mainMenu = true});
    buildToast(s, canvas);
    buildSaveNotice(s, canvas);
}

} // namespace scenes
