#include "connect/HintsAndAutoFillManager.h"

#include "engine/Services.h"
#include "level/Manager.h"
#include "menu/SoundManager.h"
#include "state/GameConstants.h"
#include "state/StateListeners.h"
#include "state/Wallet.h"

engine::Ref<HintsAndAutoFillManager> HintsAndAutoFillManager::instance;

namespace {
// The power-up panel in charge shows the counts whenever they change.
const StateListeners::Subscription g_countLabels = StateListeners::subscribe([](StateChange change) {
    HintsAndAutoFillManager* m = HintsAndAutoFillManager::instance.get();
    if (!m) return;
    if (change == StateChange::Hints) m->UpdateHintText();
    if (change == StateChange::AutoFill) m->UpdateAutoFillText();
});
} // namespace

namespace {

constexpr int kPowerUpPrice = 200;

void setActive(const engine::Ref<engine::GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}

} // namespace

void HintsAndAutoFillManager::awake() {
    instance = this;
    current = this;
    startRoutine(init());
}

engine::Routine HintsAndAutoFillManager::init() {
    co_await wait(0.5);
    UpdateHintText();
    UpdateAutoFillText();
}

void HintsAndAutoFillManager::UpdateHintText() {
    if (hintsAvailable) hintsAvailable->text = std::to_string(static_cast<int>(GameConstants::hints));
}

void HintsAndAutoFillManager::UpdateAutoFillText() {
    if (autoFillAvailable) autoFillAvailable->text = std::to_string(static_cast<int>(GameConstants::autoFill));
}

void HintsAndAutoFillManager::GetPowerUpByCoins() {
    SoundManager::playClick();
    Manager* m = Manager::instance.get();
    if (!m) {
        // The flags that say what was asked for live on the level controller.
        engine::Log::line("HintsAndAutoFillManager: no level controller; nothing bought");
        return;
    }
    // One test against one price, even when both flags are set.
    if (!Wallet::canAfford(kPowerUpPrice)) {
        m->autoFillClicked = false;
        m->hintClicked = false;
        setActive(m->powerUpPanel, false);
        setActive(m->notEnoughCoinsPanel, true);
        return;
    }
    // The price and the power-up are stored in one step. Each one asked for is
    // paid for; the balance never goes below what it covers.
    StateStep step = GameConstants::step();
    if (m->autoFillClicked && Wallet::spend(step, kPowerUpPrice)) Wallet::addAutoFills(step, 1);
    if (m->hintClicked && Wallet::spend(step, kPowerUpPrice)) Wallet::addHints(step, 1);
    GameConstants::commit(step);
    m->autoFillClicked = false;
    m->hintClicked = false;
    setActive(m->powerUpPanel, false);
}

void HintsAndAutoFillManager::GetPowerUpByWatchinVideo() {
    Manager* m = Manager::instance.get();
    if (!m) return;
    m->autoFillClicked = false;
    m->hintClicked = false;
    setActive(m->powerUpPanel, false);
}
