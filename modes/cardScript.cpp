/*
 * Turns a card by switching _state between 0 (back) and 1 (face) and showing the matching picture.
 * After a wrong pair, falseCheck waits, shows the picture that fits the state and lifts the shared
 * DO_NOT lock.
 */
#include "modes/cardScript.h"

#include "engine/UI.h"
#include "menu/SoundManager.h"
#include "modes/memoryGameManager.h"

bool cardScript::DO_NOT = false;

void cardScript::start() {
    _state = 1;
    _manager = engine::Engine::instance()->findWithTag("Manager");
}

void cardScript::setupGraphics() {
    if (memoryGameManager* m = _manager ? _manager->getComponent<memoryGameManager>() : nullptr) {
        _cardBack = m->getCardBack();
        _cardFace = m->getCardFace(_cardValue);
    }
    // start() left the state at 1, so this first flip turns it to 0 and shows the back; it needs
    // initialized to be set already.
    flipcard();
}

void cardScript::flipcard() {
    // Before the deal a card has no face to show: a tap then is ignored.
    if (!_initialized) return;
    if (_state == 1) {
        _state = 0;
        if (!DO_NOT) show(_cardBack);
    } else if (_state == 0) {
        _state = 1;
        if (!DO_NOT) show(_cardFace);
    }
    SoundManager::play(&SoundManager::playItemClickedSound);
}

void cardScript::falseCheck() { startRoutine(pause()); }

engine::Routine cardScript::pause() {
    co_await wait(0.2);
    if (_state == 1)
        show(_cardFace);
    else if (_state == 0)
        show(_cardBack); // a found pair (2) keeps the face it shows
    DO_NOT = false;
    // When several cards run this together, the first sets playOnce and the others leave, so one
    // voice is heard.
    if (memoryGameManager::playOnce) co_return;
    memoryGameManager::playOnce = true;
    startRoutine(VO(0));
}

engine::Routine cardScript::VO(int i) {
    if (i == 0) SoundManager::play(&SoundManager::playNegativeVoiceOver);
    if (i == 1) SoundManager::play(&SoundManager::playPositiveVoiceOver);
    co_await wait(0.5);
    memoryGameManager::playOnce = false;
}

void cardScript::show(const std::string& picture) {
    if (auto* img = getComponent<engine::Image>()) img->picture = picture;
}
