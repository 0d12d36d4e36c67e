#include "menu/StoreManager.h"

#include "engine/Services.h"
#include "menu/MainMenuManager.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"

namespace {

// Adds to the stored total, not the static one: on a fresh install "Hints" is
// absent and the grant starts from 0.
int32_t addToStored(const std::string& key, int32_t amount) {
    engine::KeyValueStore& kv = *engine::Services::store;
    kv.setInt(key, saturatingAdd(kv.getInt(key, 0), amount));
    return kv.getInt(key, 0);
}

} // namespace

void StoreManager::selectTab(const engine::Ref<engine::GameObject>& selectedBtn,
                             const engine::Ref<engine::GameObject>& otherBtn,
                             const engine::Ref<engine::GameObject>& selectedContent,
                             const engine::Ref<engine::GameObject>& otherContent) {
    SoundManager::playClick();
    MainMenuManager::switchTab(selectedBtn, otherBtn, selectedContent, otherContent, btnClickedSprite,
                               btnUnclickedSprite);
}

void StoreManager::onCoinsBundleBtnClicked() {
    selectTab(coinBundleBtn, powerUpBundleBtn, coinsBundle, powerUpBundles);
}

void StoreManager::onPowerUpsBundleBtnClicked() {
    selectTab(powerUpBundleBtn, coinBundleBtn, powerUpBundles, coinsBundle);
}

void StoreManager::OnCloseClick() {
    SoundManager::playClick();
    if (store) store->setActive(false);
}

void StoreManager::OnCoinsBuy(int32_t Amount) {
    GameConstants::score = addToStored(SaveKeys::Score, Amount);
    if (MainMenuManager::instance) MainMenuManager::instance->UpdateCoins();
}

void StoreManager::OnHintsBuy(int32_t Amount) { GameConstants::hints = addToStored(SaveKeys::Hints, Amount); }

void StoreManager::OnAutoFillBuy(int32_t Amount) { GameConstants::autoFill = addToStored(SaveKeys::AutoFill, Amount); }
