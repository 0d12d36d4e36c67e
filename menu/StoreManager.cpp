#include "menu/StoreManager.h"

#include "menu/MainMenuManager.h"
#include "menu/SoundManager.h"
#include "state/Wallet.h"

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

// Grants add to the stored total, not the running one: on a fresh install
// "Hints" is absent and the grant starts from 0. The coin label follows.
void StoreManager::OnCoinsBuy(int32_t Amount) { Wallet::grantCoins(Amount); }

void StoreManager::OnHintsBuy(int32_t Amount) { Wallet::grantHints(Amount); }

void StoreManager::OnAutoFillBuy(int32_t Amount) { Wallet::grantAutoFills(Amount); }
