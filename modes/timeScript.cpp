/*
 * Shows the level's elapsed seconds as two digits, back to 00 after 59, until endGame stops the
 * count and recolours the label. start looks up the label; without one, update still tracks
 * seconds but writes nothing.
 */
#include "modes/timeScript.h"

#include <cmath>
#include <cstdio>
#include <cstring>

void timeScript::start() { counterText = getComponent<engine::Text>(); }

void timeScript::update() {
    if (!timeCounter) return;
    seconds = std::floor(static_cast<float>(std::fmod(engine::Time::timeSinceLevelLoad, 60.0)));
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", static_cast<int>(seconds));
    if (!counterText) return;
    // Rewritten only when the second changes, so a steady frame allocates nothing.
    std::string& text = counterText->text;
    if (text.size() != 8 + std::strlen(digits) || text.compare(0, 8, "Seconds:") != 0 ||
        text.compare(8, std::string::npos, digits) != 0)
        text = std::string("Seconds:") + digits;
}

double timeScript::nextUpdateIn() const {
    if (!timeCounter) return kNoUpdateNeeded;
    // At 12.3 s into the level this gives 0.7, the time left until 13.
    return 1.0 - std::fmod(engine::Time::timeSinceLevelLoad, 1.0);
}

void timeScript::endGame() {
    timeCounter = false;
    if (counterText) counterText->color = {1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
}
