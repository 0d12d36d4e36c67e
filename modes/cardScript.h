/*
 * Holds a card's value and state for the manager to read and set, and turns the card over. The
 * value must be set before setupGraphics, which uses it to fetch the face.
 */
#pragma once
// One memory card: its value, its state and turning it over.
#include <string>

#include "engine/Engine.h"

class cardScript : public engine::Behaviour {
public:
    // Shared by all cards: while true, flipcard still changes the state but not the picture.
    static bool DO_NOT;

    int state() const { return _state; }
    void state(int v) { _state = v; }
    int cardValue() const { return _cardValue; }
    void cardValue(int v) { _cardValue = v; }
    bool initialized() const { return _initialized; }
    void initialized(bool v) { _initialized = v; }

    void start() override;
    void setupGraphics();
    void flipcard();
    void falseCheck();

private:
    engine::Routine pause();
    engine::Routine VO(int i);
    void show(const std::string& picture);

    // 0 shows the back, 1 the face; 2 is a found pair, which flipcard no longer turns.
    int _state = 0;
    int _cardValue = 0;
    bool _initialized = false;
    std::string _cardBack;
    std::string _cardFace;
    engine::Ref<engine::GameObject> _manager;
};
