/*
 * Both tab handlers go through selectTab, which plays the click and swaps buttons and contents,
 * while the buy handlers pass their amount straight to Wallet and leave the panel alone.
 */
#pragma once
// The coin and power-up store: two tabs of bundles and the grant actions they
// are bound to.
#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"

class StoreManager : public engine::Behaviour {
public:
    // May be unset: closing then only plays the click.
    engine::Ref<engine::GameObject> store;
    engine::Ref<engine::GameObject> coinsBundle;
    engine::Ref<engine::GameObject> powerUpBundles;
    engine::Ref<engine::GameObject> coinBundleBtn;
    engine::Ref<engine::GameObject> powerUpBundleBtn;
    std::string btnUnclickedSprite;
    std::string btnClickedSprite;

    void onCoinsBundleBtnClicked();
    void onPowerUpsBundleBtnClicked();
    void OnCloseClick();
    void OnCoinsBuy(int32_t Amount);
    void OnHintsBuy(int32_t Amount);
    void OnAutoFillBuy(int32_t Amount);

private:
    // The order of each pair matters: the tab to open comes first, the one to close second.
    void selectTab(const engine::Ref<engine::GameObject>& selectedBtn, const engine::Ref<engine::GameObject>& otherBtn,
                   const engine::Ref<engine::GameObject>& selectedContent,
                   const engine::Ref<engine::GameObject>& otherContent);
};
