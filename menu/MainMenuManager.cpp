/*
 * Drives the main menu. start registers this object as instance, fills the labels and connects the
 * house ads, and onDestroy disconnects them. Coin changes arrive through a listener that lives as
 * long as the program and passes them to the current instance. The button handlers click and then
 * show a panel, open a web page or start loading the puzzle scene; followLead reuses them, so an
 * ad takes the same route as a player's tap. Failed web links end in showNotice.
 */
#include "menu/MainMenuManager.h"

#include <memory>

#include "engine/Services.h"
#include "menu/ConsentScript.h"
#include "menu/ItemsManager.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"
#include "state/StateListeners.h"

engine::Ref<MainMenuManager> MainMenuManager::instance;

namespace {

// The main menu in charge shows the coins whenever they change.
const StateListeners::Subscription g_coinLabel = StateListeners::subscribe([](StateChange change) {
    // The subscription exists before any menu does and outlasts each one, so instance is tested on
    // every change.
    if (change == StateChange::Coins && MainMenuManager::instance) MainMenuManager::instance->UpdateCoins();
});

void show(const engine::Ref<engine::GameObject>& panel) {
    if (panel) panel->setActive(true);
}

void setLabel(const engine::Ref<engine::Text>& label, int value) {
    if (label) label->text = std::to_string(value);
}

// Percent-encodes everything outside the unreserved characters, so the
// identifier can never add query parameters or change the path.
std::string encodeQueryValue(const std::string& value) {
    // Works byte by byte, so a character of several bytes becomes several escapes: a space gives
    // %20, and é in UTF-8 gives %C3%A9. The unsigned type keeps c >> 4 within 0 to 15 for bytes
    // above 127; a signed one could index before the start of hex.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

// The label has to be the button's first child. A button without an image or a label gets only the
// part it has.
void dressTab(const engine::Ref<engine::GameObject>& btn, const std::string& sprite, engine::Color labelColor) {
    if (!btn) return;
    if (auto* img = btn->getComponent<engine::Image>()) img->picture = sprite;
    engine::GameObject* first = btn->child(0);
    if (auto* t = first ? first->getComponent<engine::Text>() : nullptr) t->color = labelColor;
}

} // namespace

void MainMenuManager::switchTab(const engine::Ref<engine::GameObject>& selectedBtn,
                                const engine::Ref<engine::GameObject>& otherBtn,
                                const engine::Ref<engine::GameObject>& selectedContent,
                                const engine::Ref<engine::GameObject>& otherContent, const std::string& clickedSprite,
                                const std::string& unclickedSprite) {
    dressTab(selectedBtn, clickedSprite, engine::Color::white());
    dressTab(otherBtn, unclickedSprite, engine::Color::black());
    // The other content is hidden first, so the two are not active together.
    if (otherContent) otherContent->setActive(false);
    if (selectedContent) selectedContent->setActive(true);
}

void MainMenuManager::start() {
    // Set before anything else, so a coin change from here on reaches this menu.
    instance = this;
    UpdateCoins();
    engine::Ref<MainMenuManager> self(this);
    // Covers leads taken while the menu is open; the claim below picks up one left waiting from
    // before. The callback holds a Ref and tests it, rather than relying on a bare this.
    ui::AdLead::setFollower([self](ui::AdLead lead) {
        if (self) self->followLead(lead);
    });
    // A call to action taken in a level is followed on this visit.
    if (ui::AdLead lead = ui::AdLead::claim(); !lead.empty()) followLead(lead);
    if (playLevelText)
        playLevelText->text = "LEVEL " + std::to_string(engine::Services::store->getInt(SaveKeys::LevelNo, 1));
}

// Without this the stored callback would outlive the menu it was made for.
void MainMenuManager::onDestroy() { ui::AdLead::setFollower({}); }

// A store lead needs no index and ends early. Any kind other than Store or Track is treated as a
// wallpaper.
void MainMenuManager::followLead(const ui::AdLead& lead) {
    if (lead.kind == ui::AdLead::Kind::Store) {
        OnStoreClicked();
        return;
    }
    OnItemsStoreClicked();
    ItemsManager* shop = itemStore ? itemStore->getComponent<ItemsManager>() : nullptr;
    // If the panel has no ItemsManager, the shop still opens, only without a chosen tab or a mark.
    if (!shop) return;
    if (lead.kind == ui::AdLead::Kind::Track) {
        shop->onMusicPanelBtnClicked();
        shop->playSound(lead.index); // the advertised track, heard at once
        shop->markTrack(lead.index);
    } else {
        // The tab handler also stops a running preview, so a wallpaper lead that follows a track
        // lead does not leave the track playing.
        shop->onWallpaperPanelBtnClicked();
        shop->markWallpaper(lead.index);
    }
}

void MainMenuManager::UpdateCoins() { setLabel(scoreText, GameConstants::score); }

void MainMenuManager::OnPlayBtnClick() {
    // Shown before the routine starts, so the loading screen is already up when the scene begins
    // to load.
    show(loadingScreen);
    startRoutine(loadingScene());
    SoundManager::playClick();
}

engine::Routine MainMenuManager::loadingScene() {
    auto* e = engine::Engine::instance();
    std::shared_ptr<engine::AsyncOperation> op = e ? e->loadSceneAsync("Pictolink") : nullptr;
    if (!op) co_return;
    // When the load completes this scene is gone and the sequence is not resumed.
    while (!op->isDone()) {
        const float progress = op->progress();
        if (loadingBarFiller) loadingBarFiller->setFillAmount(progress);
        if (loadingBarText) loadingBarText->text = ConsentScript::percentLabel(progress);
        // Gives control back once per frame; without it the loop would hold up the very frames
        // that draw the bar.
        co_await nextFrame();
    }
}

void MainMenuManager::OnStoreClicked() {
    SoundManager::playClick();
    show(store);
}

void MainMenuManager::OnItemsStoreClicked() {
    SoundManager::playClick();
    show(itemStore);
}

void MainMenuManager::OnSettingClicked() {
    SoundManager::playClick();
    show(setting);
}

void MainMenuManager::OnChallangesClick() {
    SoundManager::playClick();
    // Refreshed before the panel is shown, so it does not appear with the numbers from its last
    // visit.
    refreshChallenges();
    show(challangesPanel);
}

void MainMenuManager::refreshChallenges() {
    // Uses the same key and the same default of 1 as the label under PLAY, so the two agree for a
    // new player.
    setLabel(levelNoText, engine::Services::store->getInt(SaveKeys::LevelNo, 1));
    setLabel(twoColumnWonText, GameConstants::Game3x3No);
    setLabel(threeColumnWonText, GameConstants::Game3x3x3No);
    setLabel(challengeCoinsText, GameConstants::score);
}

void MainMenuManager::OnMoreGamesClick() {
    SoundManager::playClick();
    // false means the address was refused or could not be opened; the player sees the same notice
    // for both.
    if (!ConsentScript::openWebAddress(moreGameLink)) showNotice(kNoBrowser);
}

void MainMenuManager::showNotice(const std::string& text) {
    engine::GameObject* n = notice.get();
    if (!n) return;
    if (engine::GameObject* label = n->findChild("Text"))
        if (auto* t = label->getComponent<engine::Text>()) t->text = text;
    n->setActive(true);
    // Each notice gets its own number. If a second one comes a second after the first, the first
    // timer wakes at 2.5 seconds holding 1 while noticeShown_ is 2 and leaves the panel alone; the
    // second hides it at 3.5 seconds, after its full time.
    startRoutine(hideNotice(++noticeShown_));
}

engine::Routine MainMenuManager::hideNotice(uint64_t shown) {
    co_await wait(2.5);
    if (shown == noticeShown_ && notice) notice->setActive(false);
}

void MainMenuManager::OnRateUsClick() {
    SoundManager::playClick();
    engine::DeviceInfo* device = engine::Services::device;
    if (!device) {
        engine::Log::line("rate us: no device facts, so no app identifier to open");
        showNotice(kNoBrowser);
        return;
    }
    // The address is built at each click from the identifier the device reports, so nothing here
    // has to change when the identifier does.
    if (!ConsentScript::openWebAddress(storePageAddress(storeHost, device->appIdentifier()))) showNotice(kNoBrowser);
}

std::string MainMenuManager::storePageAddress(const std::string& storeHost, const std::string& appIdentifier) {
    // Works on a copy with its trailing slashes removed, since the path added below starts with
    // one. An empty host stays empty, and the result is then a bare path that openWebAddress has
    // to judge.
    std::string host = storeHost;
    while (!host.empty() && host.back() == '/') host.pop_back();
    // Only the identifier is encoded: "a b&c" becomes "a%20b%26c", while letters, digits and dots
    // pass unchanged.
    return host + "/store/apps/details?id=" + encodeQueryValue(appIdentifier);
}
