#pragma once
// The memory board: deals four pairs over eight cards, compares two face-up
// cards on every pointer release and counts the pairs found.
#include <string>
#include <vector>

#include "engine/Engine.h"

class memoryGameManager : public engine::Behaviour {
public:
    std::vector<std::string> cardFace;
    std::string cardBack;
    std::vector<engine::Ref<engine::GameObject>> cards;
    bool _init = false;
    int _matches = 4;
    static bool playOnce;

    void awake() override;
    void update() override;
    void checkCards();
    void cardComparison(const std::vector<int>& c);
    std::string getCardFace(int i) const;
    std::string getCardBack() const;
    void reGame();
    void reMenu();

private:
    engine::Routine initializeCards();
    engine::Routine VO(int i);
};
