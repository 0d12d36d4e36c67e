#pragma once
// The first screen of a run: the consent dialog on the very first start, then
// the loading bar that leads into the main menu.
#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/UI.h"

class ConsentScript : public engine::Behaviour {
public:
    int nextSceneIndex = 1;
    std::string PrivacyPolicyLink;
    std::string TermConditionsLink;
    engine::Ref<engine::GameObject> dialog; // first child of this object, taken at start
    engine::Ref<engine::GameObject> loadingScreen;
    engine::Ref<engine::Image> loadingFiller;
    engine::Ref<engine::Text> loadingFillerText;
    // Told once the player has answered the dialog (or at start, when it is skipped).
    std::function<void()> onAnswered;

    void start() override;

    void Yes();
    void No();
    void openPrivacyPolicy();
    void openTermPolicy();

    // Hands a web address to the browser; anything but http/https is refused
    // and logged. Shared with the main menu's links.
    static bool openWebAddress(const std::string& url);
    // A fill fraction as the loading labels show it: "07 %", "100 %".
    static std::string percentLabel(float fraction);

private:
    engine::Routine loadingBar();
    void beginLoading();
};
