/*
 * Takes the player from the first screen to the next scene. start reads the stored answer and
 * either shows the dialog or goes straight on; both answers meet in beginLoading, which swaps the
 * dialog for the loading screen and starts loadingBar. The bar is paced by a timer, and the scene
 * is loaded only once it is full.
 */
#include "menu/ConsentScript.h"

#include <cmath>

#include "engine/Services.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"

using engine::Services;

void ConsentScript::start() {
    if (Services::analytics) Services::analytics->initialize();
    dialog = gameObject().child(0);
    const int accepted = Services::store->getInt(SaveKeys::IsFirstTime, 0);
    // Until the player says yes, nothing is recorded; the settings' switch can say no later.
    if (Services::analytics) Services::analytics->setConsent(accepted != 0 && GameConstants::analyticsOn != 0);
    if (accepted != 0) {
        // No writes nothing, so it also serves as the way on for a player who accepted earlier.
        No();
    } else if (dialog) {
        dialog->setActive(true);
    }
    // From here on a normal run writes no log lines.
    engine::Log::setEnabled(false);
}

void ConsentScript::Yes() {
    // Stored first, since analyticsAllowed also depends on the dialog having been accepted.
    Services::store->setInt(SaveKeys::IsFirstTime, 1);
    if (Services::analytics) Services::analytics->setConsent(GameConstants::analyticsAllowed());
    beginLoading();
}

// Declining stores nothing: the dialog comes back at the next start.
void ConsentScript::No() { beginLoading(); }

void ConsentScript::beginLoading() {
    if (onAnswered) onAnswered();
    if (dialog) dialog->setActive(false);
    if (loadingScreen) loadingScreen->setActive(true);
    startRoutine(loadingBar());
}

// Each pass waits 0.1 seconds, adds 0.01 and starts the next, so an empty bar takes about ten
// seconds. Without a filler, fill stays 1 and the scene loads after one pass.
engine::Routine ConsentScript::loadingBar() {
    co_await wait(0.1);
    float fill = 1;
    if (loadingFiller) {
        loadingFiller->setFillAmount(loadingFiller->fillAmount() + 0.01f);
        fill = loadingFiller->fillAmount();
    }
    if (loadingFillerText) loadingFillerText->text = percentLabel(fill);
    if (fill < 1) {
        startRoutine(loadingBar());
    } else if (auto* e = engine::Engine::instance()) {
        e->loadScene(nextSceneIndex);
    }
}

void ConsentScript::openPrivacyPolicy() { openWebAddress(PrivacyPolicyLink); }

void ConsentScript::openTermPolicy() { openWebAddress(TermConditionsLink); }

bool ConsentScript::openWebAddress(const std::string& url) {
    if (!engine::isWebAddress(url)) {
        engine::Log::line("refused to open '" + url + "': only http and https addresses are opened");
        return false;
    }
    // A missing browser service gives the same false as a refused address, so callers need only
    // one message.
    if (!Services::urls) return false;
    return Services::urls->open(url);
}

std::string ConsentScript::percentLabel(float fraction) {
    const long whole = std::lround(fraction * 100.0f);
    std::string digits = std::to_string(whole);
    // 0.046 rounds to 5 and is padded to "05 %"; negative numbers are not padded.
    if (whole >= 0 && digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return digits + " %";
}
