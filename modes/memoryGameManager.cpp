/*
 * Deals values to the cards at random, then checks the board on pointer releases. update starts
 * the deal once and calls checkCards, which passes on exactly two cards in state 1; cardComparison
 * then gives both their new state and runs falseCheck on each. Wins are counted down in _matches,
 * and VO holds back repeated voice lines through playOnce.
 */
#include "modes/memoryGameManager.h"

#include "level/Manager.h"
#include "menu/SoundManager.h"
#include "modes/cardScript.h"

bool memoryGameManager::playOnce = false;

namespace {
cardScript* scriptOf(const engine::Ref<engine::GameObject>& card) {
    return card ? card->getComponent<cardScript>() : nullptr;
}
} // namespace

void memoryGameManager::awake() {
    // The shared flags may have been left set by a game left mid-pair.
    playOnce = false;
    cardScript::DO_NOT = false;
}

void memoryGameManager::update() {
    if (!_init) startRoutine(initializeCards());
    if (engine::Engine::instance()->primaryReleasedThisFrame()) checkCards();
}

engine::Routine memoryGameManager::initializeCards() {
    // Set ahead of the wait, so frames that pass during the half second do not start a second
    // deal.
    _init = true;
    co_await wait(0.5);
    const int n = static_cast<int>(cards.size());
    auto undealt = [&] {
        for (auto& c : cards)
            if (auto* s = scriptOf(c); s && !s->initialized()) return true;
        return false;
    };
    // The first pass gives out 1 to 4 once and the second gives each value its partner.
    for (int pass = 0; pass < 2; ++pass)
        for (int v = 1; v <= 4; ++v) {
            // Redraw until an undealt card comes up; stop if none is left so a short board cannot hang the game.
            if (!undealt()) break;
            cardScript* s = nullptr;
            do {
                s = scriptOf(cards[static_cast<size_t>(engine::Random::range(0, n))]);
            } while (!s || s->initialized());
            s->cardValue(v);
            s->initialized(true);
        }
    // Runs after the whole deal, so the dealt cards already hold their values.
    for (auto& c : cards)
        if (auto* s = scriptOf(c)) s->setupGraphics();
}

void memoryGameManager::checkCards() {
    std::vector<int> c;
    for (size_t i = 0; i < cards.size(); ++i)
        if (auto* s = scriptOf(cards[i]); s && s->state() == 1) c.push_back(static_cast<int>(i));
    // One face-up card, or three, compares nothing.
    if (c.size() == 2) cardComparison(c);
}

void memoryGameManager::cardComparison(const std::vector<int>& c) {
    if (c.size() < 2) return;
    cardScript* a = scriptOf(cards[static_cast<size_t>(c[0])]);
    cardScript* b = scriptOf(cards[static_cast<size_t>(c[1])]);
    if (!a || !b) return;
    cardScript::DO_NOT = true;
    // Unequal values send both cards to 0; equal ones get 2, which keeps them out of the count of
    // 1s in checkCards.
    int newState = 0;
    if (a->cardValue() == b->cardValue()) {
        --_matches;
        if (_matches == 0 && Manager::instance) Manager::instance->WINORFAIL();
        // VO clears the flag after half a second, so a second match within that time plays no
        // voice.
        if (!playOnce) {
            playOnce = true;
            startRoutine(VO(1));
        }
        newState = 2;
    }
    for (cardScript* s : {a, b}) {
        s->state(newState);
        s->falseCheck();
    }
}

std::string memoryGameManager::getCardFace(int i) const {
    // Faces count from 1: with four faces, 1 gives cardFace[0], 4 gives cardFace[3], and 0 or 5
    // gives an empty string.
    if (i < 1 || i > static_cast<int>(cardFace.size())) return {};
    return cardFace[static_cast<size_t>(i - 1)];
}

std::string memoryGameManager::getCardBack() const { return cardBack; }

engine::Routine memoryGameManager::VO(int i) {
    if (i == 0) SoundManager::play(&SoundManager::playNegativeVoiceOver);
    if (i == 1) SoundManager::play(&SoundManager::playPositiveVoiceOver);
    co_await wait(0.5);
    playOnce = false;
}

void memoryGameManager::reGame() { engine::Engine::instance()->loadScene("gameScene"); }

void memoryGameManager::reMenu() { engine::Engine::instance()->loadScene("menuScene"); }
