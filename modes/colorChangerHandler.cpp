/*
 * Counts paint reports, cheers each one and ends the level when the count equals the number of
 * colorObjects. The test is for equality, so later reports cannot end it twice.
 */
#include "modes/colorChangerHandler.h"

#include "level/Manager.h"
#include "menu/SoundManager.h"

engine::Ref<colorChangerHandler> colorChangerHandler::instance;

void colorChangerHandler::start() { instance = this; }

void colorChangerHandler::updateStatus() {
    ++points;
    SoundManager::play(&SoundManager::playPositiveVoiceOver);
    if (points == static_cast<int>(colorObjects.size()) && Manager::instance) Manager::instance->WINORFAIL();
}
