#include "modes/timeScript.h"

#include <cmath>
#include <cstdio>

void timeScript::start() { counterText = getComponent<engine::Text>(); }

void timeScript::update() {
    if (!timeCounter) return;
    seconds = std::floor(static_cast<float>(std::fmod(engine::Time::timeSinceLevelLoad, 60.0)));
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(seconds));
    if (counterText) counterText->text = std::string("Seconds:") + digits;
}

void timeScript::endGame() {
    timeCounter = false;
    if (counterText) counterText->color = {1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
}
