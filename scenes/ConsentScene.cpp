/*
 * Builds the opening screen as one tree under a canvas: a backdrop, the consent dialog with its
 * four buttons, and a loading screen that starts hidden. The ConsentScript sits on the dialog's
 * parent, and the buttons reach it through a Ref they test first, so a tap does nothing once the
 * script is gone. The loading screen's pieces go to the script through its fields at the end, so
 * the same script has both the answer and the bar in hand.
 */
#include "scenes/ConsentScene.h"

#include "ads/AdsManager.h"
#include "menu/ConsentScript.h"
#include "ui/UiKit.h"

namespace scenes {

using engine::Color;
using engine::GameObject;
using engine::Ref;
namespace pal = ui::palette;

void buildConsentScene(engine::Scene& s, const content::MenuContent& c) {
    GameObject* canvas = s.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    GameObject* bg = ui::fillScreen(
        ui::picture(s, canvas, "Background", "#rect", {0, 0}, {1080, 1920}, Color::rgb255(72, 50, 150)), false);
    ui::fillScreen(ui::picture(s, bg, "Light", "#vgrad", {0, 0}, {1080, 1920}, Color::rgb255(150, 120, 240)), false);

    // The dialog must be the first child of the consent object.
    GameObject* consentObj = ui::node(s, canvas, "Consent", {0, 0}, {1080, 1920});
    auto* consent = consentObj->addComponent<ConsentScript>();
    consent->PrivacyPolicyLink = c.settings.privacyPolicyUrl;
    consent->TermConditionsLink = c.settings.termsUrl;
    Ref<ConsentScript> script = consent;
    // The ads manager is looked up when the answer comes, not while the scene is built, so it need
    // not exist yet at this point. With no manager the callback does nothing.
    consent->onAnswered = [] {
        if (AdsManager* ads = AdsManager::Instance.get()) ads->consentAnswered();
    };

    GameObject* dialog = ui::modal(s, consentObj, "Dialog", "Welcome!", {900, 1180}, pal::purple);
    GameObject* card = ui::modalCard(dialog);
    ui::picture(s, card, "Icon", ui::rolePicture(c.ui, "party"), {0, 330}, {190, 190});
    ui::label(s, card, "Message",
              "Pictolink keeps your progress on this device and counts level starts and wins to make the game "
              "better. Please read our Privacy Policy and Terms of Use, and tap Accept to agree.",
              {0, 90}, {760, 300}, 40, pal::ink, engine::TextAlign::Center, false);
    ui::button(
        s, card, "PrivacyPolicy", "Privacy Policy", {-190, -120}, {340, 100}, pal::blue, pal::blueDark,
        [script] {
            if (script) script->openPrivacyPolicy();
        },
        "", 38);
    ui::button(
        s, card, "Terms", "Terms of Use", {190, -120}, {340, 100}, pal::blue, pal::blueDark,
        [script] {
            if (script) script->openTermPolicy();
        },
        "", 38);
    ui::button(
        s, card, "Accept", "Accept", {0, -290}, {600, 140}, pal::green, pal::greenDark,
        [script] {
            if (script) script->Yes();
        },
        ui::rolePicture(c.ui, "check"));
    ui::button(
        s, card, "Decline", "No thanks", {0, -440}, {420, 100}, Color::rgb255(170, 164, 190),
        Color::rgb255(130, 124, 150),
        [script] {
            if (script) script->No();
        },
        "", 40);

    GameObject* loading = ui::node(s, canvas, "LoadingScreen", {0, 0}, {1080, 1920});
    GameObject* title = ui::shadowedTitle(s, loading, "TitleShadow", "Title", "Pictolink", {0, 300}, {1000, 240}, 170,
                                          {6, -6}, {0.15f, 0.05f, 0.35f, 0.45f});
    auto* breath = title->addComponent<engine::Animation>();
    breath->clip = ui::pulse(0.04f, 1.6f, true);
    breath->posesPerSecond = engine::kDecorationPosesPerSecond;
    ui::picture(s, loading, "Mascot", ui::rolePicture(c.ui, "star"), {0, 80}, {170, 170});
    // ui::bar hands the filler image back through this pointer. The bar must therefore be built
    // before loadingFiller is assigned below, or the script would be given null.
    engine::Image* fill = nullptr;
    ui::bar(s, loading, "Bar", {0, -200}, {760, 70}, pal::gold, &fill, 0);
    // The starting text comes from the script's own percentLabel, so the label shows the same
    // format here as wherever else that function is used.
    GameObject* percent =
        ui::label(s, loading, "Percent", ConsentScript::percentLabel(0), {0, -300}, {400, 90}, 56, pal::white);
    ui::label(s, loading, "Hint", "Loading...", {0, -400}, {600, 70}, 40, {1, 1, 1, 0.8f}, engine::TextAlign::Center,
              false);
    // It covers the same 1080 by 1920 area as the dialog's parent and is a later sibling, so left
    // active it would be drawn over the consent question.
    loading->setActive(false);

    consent->loadingScreen = loading;
    consent->loadingFiller = fill;
    consent->loadingFillerText = ui::textOf(percent);
}

} // namespace scenes
