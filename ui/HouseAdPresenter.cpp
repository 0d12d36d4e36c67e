#include "ui/HouseAdPresenter.h"

#include <algorithm>
#include <cmath>

#include "engine/UI.h"
#include "ui/UiKit.h"

namespace ui {

using engine::AdFormat;
using engine::Color;
using engine::GameObject;
using engine::Vec2;
namespace pal = palette;

namespace {

engine::Scene& sceneOf(GameObject* g) { return *g->scene(); }

GameObject* pic(GameObject* parent, const std::string& name, const std::string& picture, Vec2 pos, Vec2 size,
                Color color, bool takesHits = false) {
    return ui::picture(sceneOf(parent), parent, name, picture, pos, size, color, takesHits);
}

GameObject* text(GameObject* parent, const std::string& name, const std::string& value, Vec2 pos, Vec2 size,
                 float fontSize, Color color, bool bold = true) {
    return ui::label(sceneOf(parent), parent, name, value, pos, size, fontSize, color, engine::TextAlign::Center, bold);
}

// An ad's button: flatter than the game's own, so it reads as the ad's.
GameObject* button(GameObject* parent, const std::string& name, const std::string& label, Vec2 pos, Vec2 size,
                   Color face, Color lip, std::function<void()> onClick, float fontSize = 48) {
    GameObject* g = pic(parent, name, "#round:40", pos, size, lip, true);
    pic(g, "Face", "#round:40", {0, 6}, {size.x, size.y - 6}, face);
    pic(g, "Gloss", "#round:50", {0, size.y * 0.2f}, {size.x - size.y * 0.5f, size.y * 0.24f}, {1, 1, 1, 0.22f});
    text(g, "Label", label, {0, 4}, {size.x - 30, size.y - 14}, fontSize, pal::white);
    g->addComponent<engine::Button>()->addListener(std::move(onClick));
    return g;
}

// The small yellow "Ad" tag every house ad carries.
GameObject* adBadge(GameObject* parent, Vec2 pos, float scale) {
    GameObject* b = pic(parent, "AdBadge", "#round:30", pos, {110 * scale, 62 * scale}, pal::gold);
    text(b, "Label", "Ad", {0, 0}, {100 * scale, 56 * scale}, 38 * scale, pal::ink);
    return b;
}

// Banner strips on the 1080-wide canvas: a standard banner is 320 x 50 points
// on a 360-point-wide phone, three canvas units to the point.
constexpr float kUnitsPerPoint = 3.0f;
// The smallest words an ad shows, in canvas units: 12 CSS px on a phone 360 px wide.
constexpr float kMinFont = 36.0f;

Vec2 bannerCentre(engine::AdPosition position, Vec2 size) {
    const float halfW = 540, halfH = 960;
    float x = 0, y = 0;
    switch (position) {
    case engine::AdPosition::Top: y = halfH - size.y / 2; break;
    case engine::AdPosition::Bottom: y = -halfH + size.y / 2; break;
    case engine::AdPosition::TopLeft: x = -halfW + size.x / 2, y = halfH - size.y / 2; break;
    case engine::AdPosition::TopRight: x = halfW - size.x / 2, y = halfH - size.y / 2; break;
    case engine::AdPosition::BottomLeft: x = -halfW + size.x / 2, y = -halfH + size.y / 2; break;
    case engine::AdPosition::BottomRight: x = halfW - size.x / 2, y = -halfH + size.y / 2; break;
    case engine::AdPosition::Center: break;
    }
    return {x, y};
}

// One full-screen house ad: counts its time in real time (game time stands
// still behind it), shows the close button when allowed, asks before an early
// close of a rewarded ad and reports the reward when the countdown has run out.
class HouseAdScreen : public engine::Behaviour, public engine::BackHandler {
public:
    // The back key does what the close button does once it shows; before that
    // the ad keeps it, so nothing behind the ad reacts.
    bool onBack() override {
        if (GameObject* c = closeButton.get(); c && c->activeInHierarchy())
            if (auto* b = c->getComponent<engine::Button>()) b->click();
        return true;
    }

    engine::AdShowing ad;
    engine::Ref<engine::Text> countdown, hint;
    engine::Ref<engine::Image> progress;
    engine::Ref<GameObject> closeButton, confirm, pill, action;

    bool rewarded() const { return ad.rewarded(); }

    void update() override {
        const double now = engine::Time::realtime;
        if (last_ < 0) last_ = now;
        const double dt = now - last_;
        last_ = now;
        if (confirm && confirm->activeSelf()) return; // the ad waits while the player decides
        shown_ += dt;
        if (!rewarded()) {
            if (!closeShown_ && shown_ >= ad.closeDelay) showClose(true);
            return;
        }
        if (earned_) return;
        const double left = std::max(0.0, ad.length - shown_);
        if (progress) progress->setFillAmount(static_cast<float>(std::min(1.0, shown_ / std::max(0.01, ad.length))));
        if (left <= 0) {
            earned_ = true;
            if (countdown) countdown->text = "Reward earned";
            if (hint) hint->text = "Close the ad to go back to the game";
            enableAction(true);
            if (ad.earned) ad.earned();
            return;
        }
        if (countdown) countdown->text = "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s";
    }

    // The close button comes after its delay even on a still screen; a
    // rewarded ad's bar and count move every frame until it pays.
    double nextUpdateIn() const override {
        if (confirm && confirm->activeSelf()) return kNoUpdateNeeded;
        if (!rewarded()) return !closeShown_ ? std::max(0.0, ad.closeDelay - shown_) : kNoUpdateNeeded;
        return earned_ ? kNoUpdateNeeded : 0;
    }

    // The button is drawn from the start, all but clear, and only fades in:
    // the screen then changes in place instead of gaining a piece, which the
    // window's partial redraw handles best.
    void showClose(bool on) {
        closeShown_ = on;
        GameObject* c = closeButton.get();
        if (!c) return;
        if (auto* img = c->getComponent<engine::Image>()) {
            img->color.a = on ? 1.0f : 0.01f;
            img->raycastTarget = on;
        }
        for (auto& child : c->children())
            if (auto* t = child->getComponent<engine::Text>()) t->color.a = on ? 1.0f : 0.01f;
    }

    // The call to action ends the ad as the player expects of a house ad: an
    // interstitial closes at once; a rewarded ad's button waits, dimmed, until
    // the reward is earned, so it never costs the player the reward.
    void enableAction(bool on) {
        GameObject* a = action.get();
        if (!a) return;
        std::vector<engine::Image*> images{a->getComponent<engine::Image>()};
        for (auto& child : a->children()) images.push_back(child->getComponent<engine::Image>());
        if (actionAlpha_.empty())
            for (auto* img : images) actionAlpha_.push_back(img ? img->color.a : 1.0f);
        for (size_t i = 0; i < images.size(); ++i)
            if (images[i]) images[i]->color.a = actionAlpha_[i] * (on ? 1.0f : 0.45f);
        if (images[0]) images[0]->raycastTarget = on;
    }
    void onAction() {
        if (rewarded() && !earned_) return;
        finish();
        // The ad has closed; the game shows the item it advertised.
        if (!lead.empty()) AdLead::take(lead);
    }
    AdLead lead;

    void onClose() {
        if (!closeShown_) return;
        if (rewarded() && !earned_) {
            if (confirm) confirm->setActive(true);
            return;
        }
        finish();
    }
    void keepWatching() {
        if (confirm) confirm->setActive(false);
    }
    // Ends the ad, saying how: a rewarded ad closed before its end pays nothing.
    void finish() {
        if (finished_) return;
        finished_ = true;
        gameObject().setActive(false);
        const engine::AdOutcome outcome = !rewarded() ? engine::AdOutcome::Closed
                                          : earned_   ? engine::AdOutcome::Earned
                                                      : engine::AdOutcome::ClosedEarly;
        if (ad.closed) ad.closed(outcome);
    }

private:
    double last_ = -1, shown_ = 0;
    bool earned_ = false, finished_ = false, closeShown_ = true;
    std::vector<float> actionAlpha_; // the call to action's own alphas, before any dimming
};

} // namespace

HouseAdPresenter::HouseAdPresenter(Creatives creatives) : creatives_(std::move(creatives)) {
    unlocks_ = StateListeners::subscribe([this](StateChange change) {
        if (change == StateChange::Coins) dropUnlockedOffers();
    });
}

void HouseAdPresenter::dropUnlockedOffers() {
    if (shownBanners_.empty()) return;
    const std::vector<HouseAdCreative> open = creatives_ ? creatives_() : std::vector<HouseAdCreative>{};
    for (const std::string& headline : bannerHeadlines_) {
        const bool stillOpen =
            std::any_of(open.begin(), open.end(), [&](const HouseAdCreative& c) { return c.headline == headline; });
        if (!stillOpen) {
            showBanners(std::vector<engine::AdBannerSlot>(shownBanners_));
            return;
        }
    }
}

HouseAdPresenter::~HouseAdPresenter() {
    if (GameObject* r = root_.get()) engine::destroy(r);
}

GameObject* HouseAdPresenter::overlay() {
    if (GameObject* r = root_.get()) return r;
    engine::Engine* e = engine::Engine::instance();
    if (!e) return nullptr;
    GameObject* r = e->persistentScene().createObject("HouseAds");
    r->addComponent<engine::Canvas>();
    r->size = {engine::Engine::kReferenceWidth, engine::Engine::kReferenceHeight};
    root_ = r;
    banners_ = ui::node(*r->scene(), r, "Banners", {0, 0}, {1080, 1920});
    return r;
}

HouseAdCreative HouseAdPresenter::pick() {
    std::vector<HouseAdCreative> all = creatives_ ? creatives_() : std::vector<HouseAdCreative>{};
    if (all.empty()) return {"Pictolink", "Link the pictures that belong together", "", false, "Play now"};
    return all[static_cast<size_t>(nextCreative_++) % all.size()];
}

bool HouseAdPresenter::showFullScreen(const engine::AdShowing& ad) {
    GameObject* r = overlay();
    if (!r) return false;
    if (GameObject* old = screen_.get()) engine::destroy(old);
    r->setAsLastSibling();

    const HouseAdCreative c = pick();
    const bool rewarded = ad.rewarded();
    // The backdrop reaches every edge of any screen's shape: nothing of the game shows around the ad.
    GameObject* s = ui::fillScreen(pic(r, "FullScreen", "#rect", {0, 0}, {1080, 1920}, pal::adBackdrop, true), false);
    screen_ = s;
    pic(s, "Glow", "#circle", {0, 260}, {1500, 1500}, {1, 1, 1, 0.05f});
    auto* screen = s->addComponent<HouseAdScreen>();
    screen->ad = ad;
    screen->lead = c.lead;

    // Top bar: the tag, the test mark, the countdown and the close button.
    adBadge(s, {-440, 860}, 1.2f);
    if (ad.testAd) {
        GameObject* t = pic(s, "TestAd", "#round:40", {-200, 860}, {260, 74}, {1, 1, 1, 0.16f});
        text(t, "Label", "Test ad", {0, 0}, {240, 64}, 36, pal::white);
    }
    if (rewarded) {
        GameObject* p = pic(s, "Countdown", "#round:50", {230, 860}, {340, 84}, {0, 0, 0, 0.35f});
        screen->pill = p;
        screen->countdown =
            text(p, "Label", "Reward in " + std::to_string(static_cast<int>(std::ceil(ad.length))) + " s", {0, 0},
                 {320, 70}, 38, pal::white)
                ->getComponent<engine::Text>();
    }
    engine::Ref<HouseAdScreen> self(screen);
    GameObject* close = pic(s, "Close", "#circle", {458, 860}, {104, 104}, pal::white, true);
    text(close, "Label", "\xC3\x97", {0, 4}, {90, 90}, 76, pal::ink); // a multiplication sign
    close->addComponent<engine::Button>()->addListener([self] {
        if (self) self->onClose();
    });
    screen->closeButton = close;
    if (!rewarded && ad.closeDelay > 0) screen->showClose(false);

    // The creative on a card of the game's own style.
    // A wallpaper needs the taller card; an icon ad is a little shorter.
    const float cardH = c.widePicture ? 1340 : 1200;
    GameObject* card =
        pic(s, "Card", "#round:6", {0, c.widePicture ? 10.0f : 40.0f}, {940, cardH}, pal::cardEdge, true);
    GameObject* face = pic(card, "Face", "#round:6", {0, 8}, {940, cardH - 8}, pal::card);
    if (!c.picture.empty()) {
        if (c.widePicture) {
            GameObject* frame = pic(face, "PictureFrame", "#round:8", {0, 250}, {470, 800}, pal::cardEdge);
            pic(frame, "Picture", c.picture, {0, 0}, {446, 776}, pal::white);
        } else {
            pic(face, "Halo", "#circle", {0, 250}, {620, 620}, pal::halo);
            pic(face, "Picture", c.picture, {0, 250}, {430, 430}, pal::white);
        }
    }
    // A wallpaper fills the card's top; an icon leaves room to bring the words up.
    const float wordsY = c.widePicture ? -250 : -150;
    text(face, "Headline", c.headline, {0, wordsY}, {840, 100}, 66, pal::ink);
    text(face, "Body", c.body, {0, wordsY - 100}, {820, 100}, 40, pal::greyDark, false);
    screen->action = button(
        face, "Action", c.action, {0, wordsY - 270}, {620, 140}, pal::orange, pal::orangeDark,
        [self] {
            if (self) self->onAction();
        },
        52);
    if (rewarded) screen->enableAction(false);
    adBadge(face, {-400, cardH / 2 - 60}, 0.9f);

    if (rewarded) {
        GameObject* bar = pic(s, "Progress", "#round:50", {0, -800}, {900, 40}, {1, 1, 1, 0.18f});
        GameObject* fill = pic(bar, "Fill", "#round:50", {0, 0}, {890, 30}, pal::gold);
        auto* img = fill->getComponent<engine::Image>();
        img->fillMethod = engine::Image::Fill::Horizontal;
        img->setFillAmount(0);
        screen->progress = img;
        screen->hint =
            text(s, "Hint", "Watch to the end to get your reward", {0, -870}, {900, 60}, 34, {1, 1, 1, 0.8f}, false)
                ->getComponent<engine::Text>();

        // Asked before an early close: the reward is lost.
        GameObject* ask = ui::fillScreen(pic(s, "Confirm", "#rect", {0, 0}, {1080, 1920}, pal::adShade, true), false);
        GameObject* box = pic(ask, "Card", "#round:10", {0, 0}, {860, 620}, pal::cardEdge, true);
        GameObject* boxFace = pic(box, "Face", "#round:10", {0, 8}, {860, 612}, pal::card);
        text(boxFace, "Question", "Close the ad? You will not get the reward.", {0, 130}, {760, 220}, 54, pal::ink);
        button(boxFace, "KeepWatching", "Keep watching", {0, -80}, {560, 120}, pal::green, pal::greenDark, [self] {
            if (self) self->keepWatching();
        });
        button(
            boxFace, "CloseAd", "Close ad", {0, -220}, {560, 110}, pal::grey, pal::greyDark,
            [self] {
                if (self) self->finish();
            },
            44);
        ask->setActive(false);
        screen->confirm = ask;
    }
    return true;
}

void HouseAdPresenter::hideFullScreen() {
    if (GameObject* s = screen_.get()) engine::destroy(s);
    screen_.reset();
}

void HouseAdPresenter::showBanners(const std::vector<engine::AdBannerSlot>& banners) {
    GameObject* r = overlay();
    if (!r) return;
    GameObject* holder = banners_.get();
    if (!holder) return;
    std::vector<GameObject*> old;
    for (auto& child : holder->children()) old.push_back(child.get());
    for (GameObject* g : old) engine::destroy(g);
    shownBanners_ = banners;
    bannerHeadlines_.clear();
    int n = 0;
    for (const engine::AdBannerSlot& b : banners) {
        const Vec2 size{b.size.width * kUnitsPerPoint, b.size.height * kUnitsPerPoint};
        const Vec2 at = bannerCentre(b.position, size);
        const HouseAdCreative c = pick();
        bannerHeadlines_.push_back(c.headline);
        // A banner's picture is small: drawn from its small copy where it has one.
        const std::string& bannerPicture = c.thumbnail.empty() ? c.picture : c.thumbnail;
        // A wallpaper keeps its upright 9:16 shape in a banner; an icon stays square.
        const float pictureWidthPerHeight = c.widePicture ? 9.0f / 16.0f : 1.0f;
        GameObject* strip = pic(holder, "Banner" + std::to_string(n++), "#round:12", at, size, pal::cardEdge, true);
        // On the screen's own edge, whatever its shape, not on the 9:16 area's.
        auto* edge = strip->addComponent<engine::ScreenFill>();
        edge->at = at;
        edge->size = size;
        edge->keepSize = true;
        GameObject* face = pic(strip, "Face", "#round:12", {0, 3}, {size.x - 6, size.y - 6}, pal::card);
        const float h = size.y;
        const bool tall = size.y > 400; // a medium rectangle has room to stack
        if (tall) {
            if (!bannerPicture.empty())
                pic(face, "Picture", bannerPicture, {0, h * 0.12f}, {h * 0.45f * pictureWidthPerHeight, h * 0.45f},
                    pal::white);
            text(face, "Headline", c.headline, {0, -h * 0.22f}, {size.x - 60, 70}, 48, pal::ink);
            button(
                face, "Action", c.action, {0, -h * 0.38f}, {size.x * 0.6f, 96}, pal::orange, pal::orangeDark,
                [lead = c.lead] {
                    if (!lead.empty()) AdLead::take(lead);
                },
                38);
        } else {
            if (!bannerPicture.empty())
                // An upright wallpaper stands clear of the Ad badge in the corner.
                pic(face, "Picture", bannerPicture, {-size.x / 2 + h * (c.widePicture ? 0.95f : 0.55f), 0},
                    {h * 0.78f * pictureWidthPerHeight, h * 0.78f}, pal::white);
            // A strip has room for one line of words at a readable size on a phone
            // (kMinFont): the headline and the call to action; a test unit says so.
            const float words = std::max(h * 0.26f, kMinFont);
            text(face, "Headline", c.headline, {-size.x * 0.05f, b.testAd ? h * 0.16f : 0}, {size.x * 0.5f, h * 0.4f},
                 words, pal::ink);
            if (b.testAd)
                text(face, "Body", "Test ad", {-size.x * 0.05f, -h * 0.22f}, {size.x * 0.5f, h * 0.34f}, kMinFont,
                     pal::greyDark, false);
            button(
                face, "Action", c.action, {size.x / 2 - size.x * 0.165f, 0}, {size.x * 0.29f, h * 0.6f}, pal::orange,
                pal::orangeDark,
                [lead = c.lead] {
                    if (!lead.empty()) AdLead::take(lead);
                },
                std::max(h * 0.18f, kMinFont));
        }
        if (tall && b.testAd) text(face, "TestAd", "Test ad", {0, h / 2 - 90}, {300, 50}, 34, pal::greyDark, false);
        adBadge(face, {-size.x / 2 + 58, h / 2 - 32}, kMinFont / 38);
    }
}

} // namespace ui
