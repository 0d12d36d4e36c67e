#include "scenes/PuzzleScene.h"

#include "connect/HintsAndAutoFillManager.h"
#include "level/Manager.h"
#include "level/giftPointVal.h"
#include "menu/SoundManager.h"
#include "menu/changeWallPapers.h"
#include "modes/OnEnableDisable.h"
#include "scenes/ConnectBoard.h"
#include "scenes/SideGames.h"
#include "scenes/UiKit.h"

namespace scenes {

using engine::Animation;
using engine::Color;
using engine::Animator;
using engine::GameObject;
using engine::Image;
using engine::Ref;
using engine::Scene;
using engine::Text;
using engine::TweenClip;
using engine::TweenKey;
using engine::TweenTrack;
using engine::Vec2;
using engine::Vec3;
namespace pal = ui::palette;

namespace {

std::string pic(const PuzzleContent& c, const std::string& role, const std::string& fallback) {
    auto it = c.ui.find(role);
    return it == c.ui.end() ? fallback : it->second;
}

Text* textOf(GameObject* g) { return g ? g->getComponent<Text>() : nullptr; }

// Clip: switch an object on and pop it in.
TweenClip reveal(const std::string& path) {
    TweenClip c;
    TweenTrack on;
    on.property = TweenTrack::Property::Active;
    on.path = path;
    on.keys = {TweenKey{0, Vec3{1, 0, 0}}};
    TweenTrack pop;
    pop.property = TweenTrack::Property::Scale;
    pop.path = path;
    pop.ease = engine::Ease::OutBack;
    pop.keys = {TweenKey{0, Vec3{0.2f, 0.2f, 1}}, TweenKey{0.35f, Vec3{1, 1, 1}}};
    c.tracks = {on, pop};
    return c;
}

TweenClip bounce(const std::string& path, float amount, float seconds) {
    TweenClip c;
    TweenTrack t;
    t.property = TweenTrack::Property::Scale;
    t.path = path;
    t.ease = engine::Ease::InOutQuad;
    float b = 1 + amount;
    t.keys = {TweenKey{0, Vec3{1, 1, 1}}, TweenKey{seconds * 0.4f, Vec3{b, b, 1}}, TweenKey{seconds, Vec3{1, 1, 1}}};
    c.tracks.push_back(t);
    return c;
}

Animation* addPulse(GameObject* g, bool enabled, float amount = 0.12f) {
    auto* a = g->addComponent<Animation>();
    a->clip = ui::pulse(amount, 0.5f, true);
    a->setEnabled(enabled);
    return a;
}

// A marker of the level bar or a point of the gift bar: child 0 highlight,
// child 1 a label on a disc, child 2 the done mark.
GameObject* marker(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, float d, const std::string& text,
                   Color discColor, const std::string& doneMark) {
    GameObject* m = ui::node(s, parent, name, pos, {d, d});
    ui::picture(s, m, "Highlight", "ui/glow", {0, 0}, {d * 1.55f, d * 1.55f})->setActive(false);
    GameObject* l = ui::picture(s, m, "Label", "#circle", {0, 0}, {d, d}, discColor);
    Text* t = l->addComponent<Text>();
    t->text = text;
    t->fontSize = d * 0.42f;
    t->color = pal::ink;
    ui::picture(s, m, "Done", doneMark, {d * 0.34f, -d * 0.34f}, {d * 0.46f, d * 0.46f})->setActive(false);
    return m;
}

GameObject* closeButton(Scene& s, GameObject* cardObj, Vec2 cardSize, const std::string& icon,
                        std::function<void()> onClick) {
    return ui::roundButton(s, cardObj, "Close", icon, {cardSize.x / 2 - 40, cardSize.y / 2 - 30}, 110, pal::red,
                           Color::rgb255(180, 40, 40), std::move(onClick));
}

void closePanelSound() {
    if (SoundManager::instance) SoundManager::instance->playBtnClickedSound();
}

} // namespace

const SoundClips& soundClips() {
    static const SoundClips clips = [] {
        SoundClips c;
        for (int i = 0; i < 6; ++i) c.music.push_back("music/track" + std::to_string(i));
        for (int i = 0; i < 5; ++i) c.positive.push_back("voice/positive_" + std::to_string(i));
        for (int i = 0; i < 3; ++i) c.negative.push_back("voice/negative_" + std::to_string(i));
        for (int i = 0; i < 6; ++i) c.panel.push_back("sfx/level_complete_" + std::to_string(i + 1));
        return c;
    }();
    return clips;
}

std::vector<std::string> SoundClips::all() const {
    std::vector<std::string> out = music;
    out.insert(out.end(), positive.begin(), positive.end());
    out.insert(out.end(), negative.begin(), negative.end());
    out.insert(out.end(), panel.begin(), panel.end());
    for (const std::string* one : {&item, &button, &coin, &win, &lose}) out.push_back(*one);
    return out;
}

GameObject* buildSoundManager(Scene& s, GameObject* parent, bool mainMenu) {
    const SoundClips& clips = soundClips();
    GameObject* g = s.createObject("SoundManager", parent);
    auto* sm = g->addComponent<SoundManager>();
    sm->isMM = mainMenu;
    sm->GPMusic = clips.music;
    sm->itemClickSound = clips.item;
    sm->BtnClickSound = clips.button;
    sm->positiveVoiceOvers = clips.positive;
    sm->negativeVoiceOvers = clips.negative;
    sm->coinAddingSound = clips.coin;
    sm->winSound = clips.win;
    sm->loseSound = clips.lose;
    sm->levelCompleteEmojiSound = clips.panel[0];
    sm->levelCompleteBarSound = clips.panel[1];
    sm->levelCompleteBarFillerSound = clips.panel[2];
    sm->levelCompleteCoinGiftSound = clips.panel[3];
    sm->levelCompleteDRBtnSound = clips.panel[4];
    sm->levelCompleteNextBtnSound = clips.panel[5];
    auto channel = [&](const char* name, float volume) {
        GameObject* c = s.createObject(name, g);
        auto* ch = c->addComponent<engine::AudioChannel>();
        ch->setVolume(volume);
        return ch;
    };
    sm->GPAudioChannel = channel("Music", 0.55f);
    sm->clickAudioChannel = channel("Click", 0.8f);
    sm->VoiceOverAudioChannel = channel("VoiceOver", 1.0f);
    sm->CoinSoundAudioChannel = channel("Coins", 1.0f);
    sm->winPaneAudioChannel = channel("WinPanel", 0.8f);
    return g;
}

void buildPuzzleScene(Scene& s, const PuzzleContent& c) {
    GameObject* canvasObj = s.createObject("Canvas");
    auto* canvas = canvasObj->addComponent<engine::Canvas>();

    // Background: the selected wallpaper.
    GameObject* bg = ui::picture(s, canvasObj, "Background", c.wallpapers.empty() ? "#rect" : c.wallpapers.front(),
                                 {0, 0}, {1080, 1920}, c.wallpapers.empty() ? Color::rgb255(140, 200, 250) : pal::white);
    ui::fillScreen(bg, !c.wallpapers.empty());
    bg->getComponent<Image>()->raycastTarget = true; // taps on empty space land somewhere harmless
    bg->addComponent<changeWallPapers>()->wallpapers = c.wallpapers;

    GameObject* levelObj = s.createObject("Level", canvasObj);
    auto* m = levelObj->addComponent<Manager>();
    if (c.testingLevel > 0) {
        m->isTesting = true;
        m->testingLevel = c.testingLevel;
    }
    m->redLine = kRedLinePicture;
    m->musicGifts = c.musicGifts;
    m->wallpaperGifts = c.wallpaperGifts;
    Manager* mp = m;
    auto call = [mp](void (Manager::*op)()) {
        Ref<Manager> ref(mp);
        return [ref, op] {
            if (ref) (ref.get()->*op)();
        };
    };

    // ---- top bar ----
    GameObject* top = ui::node(s, canvasObj, "TopBar", {0, 850}, {1080, 160});
    ui::roundButton(s, top, "Pause", pic(c, "pause", "23f8"), {-440, 0}, 130, pal::orange, pal::orangeDark,
                    call(&Manager::pause));
    GameObject* levelCard = ui::card(s, top, "LevelCard", {-60, 0}, {400, 120}, pal::card, 50);
    m->levelNo = textOf(ui::label(s, levelCard, "LevelNo", "LEVEL 1", {0, 6}, {380, 100}, 60, pal::ink));
    GameObject* coins = ui::card(s, top, "Coins", {340, 0}, {300, 110}, pal::card, 50);
    ui::picture(s, coins, "Coin", pic(c, "coin", "1fa99"), {-105, 6}, {80, 80});
    m->score = textOf(ui::label(s, coins, "Score", "0", {35, 6}, {200, 90}, 54, pal::ink));

    // ---- level bar ----
    GameObject* levelBar = ui::node(s, canvasObj, "LevelBar", {0, 690}, {900, 170});
    ui::picture(s, levelBar, "Track", "#round:50", {0, 0}, {760, 18}, {1, 1, 1, 0.7f});
    GameObject* levels = ui::node(s, levelBar, "Levels", {0, 0}, {900, 170});
    auto* lg = levels->addComponent<engine::LayoutGroup>();
    lg->axis = engine::LayoutGroup::Axis::Horizontal;
    lg->spacing = 56;
    for (int i = 0; i < 5; ++i)
        marker(s, levels, "Marker" + std::to_string(i), {0, 0}, 120, std::to_string(i + 1), pal::card,
               pic(c, "check", "2705"));
    m->levels = levels;
    m->scrolling = levelBar->addComponent<engine::ScrollBar>();

    GameObject* hintBar = ui::picture(s, canvasObj, "Instructions", "#round:50", {0, 545}, {900, 86}, {0.1f, 0.07f, 0.2f, 0.32f});
    ui::label(s, hintBar, "Text", "Link the pictures that belong together", {0, 2}, {860, 70}, 40, pal::white);

    // ---- board ----
    GameObject* boardArea = ui::node(s, canvasObj, "Board", {0, -70}, {1000, 1200});
    GameObject* lineTemplate = buildLineTemplate(s, canvasObj);
    ConnectContext ctx{canvas, lineTemplate};
    ConnectLayout two;
    ConnectLayout three;
    three.columnGap = 330;
    three.itemSize = 205;
    three.spacing = 54;
    m->game3x3 = buildBoardKind(s, boardArea, "TwoColumns", c.boards.twoColumn, false, two, ctx);
    m->game3x3x3 = buildBoardKind(s, boardArea, "ThreeColumns", c.boards.threeColumn, true, three, ctx);
    if (c.sideGames) {
        c.sideGames(s, boardArea, *m);
    } else if (c.hasSideGames) {
        // The connection game plays the later two-column boards, newest first, on rows.
        std::vector<content::ConnectBoard> connection(c.boards.twoColumn.rbegin(), c.boards.twoColumn.rend());
        if (connection.size() > 16) connection.resize(16);
        SideGameRoots roots = buildSideGames(s, boardArea, c.sideGameContent, [&](Scene& sc, GameObject* parent) {
            return buildConnectionBoard(sc, parent, connection, ctx);
        });
        assignSideGames(*m, roots);
    }
    // Any side game left without a board falls back to a connect board, so a level never stalls.
    for (Ref<GameObject>* root : {&m->colorGame, &m->dropTheEmoji, &m->dropByTheme, &m->EmojiConnection,
                                  &m->placeEmoji, &m->memoryGame})
        if (!*root) *root = m->game3x3x3;

    // ---- hint hand ----
    GameObject* hand = ui::picture(s, canvasObj, "Hand", pic(c, "hand", "1f446"), {0, 0}, {150, 150});
    hand->setActive(false);
    m->Hand = hand;

    // ---- bottom bar: power-ups with their counts ----
    GameObject* bottom = ui::node(s, canvasObj, "BottomBar", {0, -830}, {1080, 200});
    auto* counts = bottom->addComponent<HintsAndAutoFillManager>();
    auto powerButton = [&](const std::string& name, const std::string& text, float x, const std::string& icon, Color face,
                           Color lip, void (Manager::*op)()) {
        GameObject* b = ui::button(s, bottom, name, text, {x, 0}, {420, 150}, face, lip, call(op), icon, 54);
        GameObject* badge = ui::picture(s, b, "Badge", "#circle", {185, 62}, {86, 86}, pal::red);
        return textOf(ui::label(s, badge, "Count", "1", {0, 2}, {80, 70}, 44, pal::white));
    };
    counts->hintsAvailable =
        powerButton("Hint", "HINT", -250, pic(c, "hint", "1f4a1"), pal::orange, pal::orangeDark, &Manager::showHint);
    counts->autoFillAvailable = powerButton("AutoFill", "AUTO", 250, pic(c, "autofill", "1fa84"), pal::purple,
                                            pal::purpleDark, &Manager::AutoConnect);

    // Side games that have no rows to link hide the power-ups they cannot use,
    // so a player never spends one for nothing: drop boards keep the hint (its
    // hand points at the target), the colour and memory games need neither.
    {
        Ref<GameObject> hintBtn(bottom->findChild("Hint")), autoBtn(bottom->findChild("AutoFill"));
        auto hide = [](Ref<GameObject> b, bool on) {
            return [b, on] {
                if (b) b->setActive(on);
            };
        };
        auto guard = [&](const Ref<GameObject>& root, bool keepHint) {
            GameObject* r = root.get();
            if (!r || r == m->game3x3.get() || r == m->game3x3x3.get() || r == m->EmojiConnection.get()) return;
            if (r->getComponent<OnEnableDisable>()) return;
            auto* hooks = r->addComponent<OnEnableDisable>();
            hooks->enable = {hide(autoBtn, false)};
            hooks->disable = {hide(autoBtn, true)};
            if (!keepHint) {
                hooks->enable.push_back(hide(hintBtn, false));
                hooks->disable.push_back(hide(hintBtn, true));
                return;
            }
            // The hint alone sits in the middle.
            hooks->enable.push_back([hintBtn] {
                if (hintBtn) hintBtn->localPosition.x = 0;
            });
            hooks->disable.push_back([hintBtn] {
                if (hintBtn) hintBtn->localPosition.x = -250;
            });
        };
        guard(m->dropTheEmoji, true);
        guard(m->dropByTheme, true);
        guard(m->placeEmoji, true);
        guard(m->colorGame, false);
        guard(m->memoryGame, false);
    }

    // ---- win panel ----
    Vec2 winSize{960, 1560};
    GameObject* win = ui::modal(s, canvasObj, "WinPanel", "LEVEL COMPLETE!", winSize, pal::green);
    GameObject* wc = ui::modalCard(win);
    m->winPanel = win;
    auto* winAnim = win->addComponent<Animator>();
    m->winPanelAnim = winAnim;
    GameObject* party = ui::picture(s, wc, "Party", pic(c, "party", "1f389"), {0, 560}, {170, 170});
    addPulse(party, true, 0.08f);
    ui::label(s, wc, "EarnedTitle", "COINS EARNED", {0, 440}, {700, 60}, 40, pal::ink);
    ui::picture(s, wc, "EarnedCoin", pic(c, "coin", "1fa99"), {-120, 360}, {96, 96});
    GameObject* earned = ui::label(s, wc, "Earned", "0", {40, 362}, {260, 110}, 88, pal::orangeDark);
    addPulse(earned, false, 0.1f);
    m->winPanelScore = textOf(earned);
    GameObject* totalRow = ui::picture(s, wc, "TotalRow", "#round:50", {0, 250}, {460, 90}, pal::track);
    ui::picture(s, totalRow, "Coin", pic(c, "coin", "1fa99"), {-170, 2}, {64, 64});
    ui::label(s, totalRow, "TotalTitle", "TOTAL", {-70, 2}, {130, 60}, 34, pal::ink);
    GameObject* total = ui::label(s, totalRow, "Total", "0", {100, 2}, {220, 80}, 52, pal::ink);
    addPulse(total, false, 0.06f);
    m->winPanelTotalCoins = textOf(total);

    // The coin gift bar: child 0 the track with its fill, children 1..5 the points.
    GameObject* giftBlock = ui::node(s, wc, "GiftBlock", {0, 60}, {860, 200});
    auto* giftAnim = giftBlock->addComponent<Animator>();
    GameObject* giftBar = ui::node(s, giftBlock, "GiftLevelBar", {0, 0}, {800, 140});
    Image* giftFill = nullptr;
    ui::bar(s, giftBar, "Track", {0, 0}, {780, 44}, pal::gold, &giftFill, 0);
    m->giftFillerBar = giftFill;
    for (int j = 1; j <= 5; ++j) {
        float v = j - 1 < static_cast<int>(c.giftBarPoints.size()) ? c.giftBarPoints[static_cast<size_t>(j - 1)]
                                                                   : static_cast<float>(j) / 5;
        GameObject* p = marker(s, giftBar, "Point" + std::to_string(j), {-385 + 770 * v, 0}, 86, std::to_string(j),
                               pal::card, pic(c, "check", "2705"));
        auto* gp = p->addComponent<giftPointVal>();
        gp->barVal = v;
        gp->isGiftLevel = j == 5;
        if (j == 5) ui::picture(s, p, "Gift", pic(c, "gift", "1f381"), {0, 86}, {92, 92});
    }
    m->giftLevelbar = giftBar;
    giftAnim->clips["giftScaling"] = bounce("GiftLevelBar/Point5/Gift", 0.6f, 0.9f);
    giftAnim->clips["btnNext"] = bounce("", 0.06f, 0.5f);

    auto milestoneRow = [&](const std::string& name, const std::string& icon, float y, Color fill, Image** fillImg,
                            Text** levelText, Text** percent) {
        GameObject* row = ui::node(s, wc, name, {0, y}, {860, 130});
        ui::picture(s, row, "Icon", icon, {-370, 10}, {90, 90});
        ui::bar(s, row, "Bar", {-10, 18}, {560, 46}, fill, fillImg, 0);
        *percent = textOf(ui::label(s, row, "Percent", "0 %", {340, 18}, {160, 60}, 40, pal::ink));
        *levelText = textOf(ui::label(s, row, "Unlock", "UNLOCK ON LEVEL: ", {-10, -38}, {560, 50}, 32, pal::ink));
        return row;
    };
    Image *musicFill = nullptr, *wallFill = nullptr;
    Text *musicLevel = nullptr, *musicPercent = nullptr, *wallLevel = nullptr, *wallPercent = nullptr;
    milestoneRow("MusicGift", pic(c, "music", "1f3b5"), -150, pal::pink, &musicFill, &musicLevel, &musicPercent);
    milestoneRow("WallpaperGift", pic(c, "wallpaper", "1f5bc"), -300, pal::blue, &wallFill, &wallLevel, &wallPercent);
    m->musicGiftFillerBar = musicFill;
    m->levelToUnlockTextMusicGift = musicLevel;
    m->progressionTextMusicGift = musicPercent;
    m->wallpaperGiftFillerBar = wallFill;
    m->levelToUnlockTextWallpaper = wallLevel;
    m->progressionTextWallPaperGift = wallPercent;

    // Double reward and next appear by their triggers.
    GameObject* dbl = ui::button(s, wc, "DoubleReward", "x2 COINS", {0, -470}, {600, 140}, pal::green, pal::greenDark,
                                 {}, pic(c, "video", "1f3ac"), 52);
    GameObject* toast = ui::label(s, wc, "NoVideo", "Videos are not available right now", {0, -560}, {800, 50}, 32,
                                  pal::ink);
    toast->setActive(false);
    {
        Ref<GameObject> dblRef(dbl), toastRef(toast);
        dbl->getComponent<engine::Button>()->addListener([dblRef, toastRef] {
            // Without an ad network the button is spent once, like a watched video, and says why nothing came.
            closePanelSound();
            if (dblRef) dblRef->setActive(false);
            if (toastRef) toastRef->setActive(true);
        });
    }
    dbl->setActive(false);
    GameObject* next = ui::button(s, wc, "Next", "NEXT", {0, -640}, {520, 150}, pal::orange, pal::orangeDark,
                                  call(&Manager::NextClick), pic(c, "next", "27a1"), 60);
    next->setActive(false);
    m->nextBtn = next;
    winAnim->clips["doubleRewardBtn"] = reveal("Card/DoubleReward");
    winAnim->clips["btnNext"] = reveal("Card/Next");
    winAnim->clips["giftbarcoin"] = bounce("Card/GiftBlock", 0.08f, 0.6f);
    TweenClip rows = bounce("Card/MusicGift", 0.06f, 0.6f);
    TweenClip rows2 = bounce("Card/WallpaperGift", 0.06f, 0.6f);
    rows.tracks.push_back(rows2.tracks.front());
    winAnim->clips["giftbar2&3"] = rows;

    // ---- failed panel ----
    Vec2 failSize{860, 980};
    GameObject* fail = ui::modal(s, canvasObj, "FailedPanel", "OOPS!", failSize, pal::red);
    GameObject* fc = ui::modalCard(fail);
    addPulse(ui::picture(s, fc, "Sad", pic(c, "sad", "1f622"), {0, 230}, {210, 210}), true, 0.05f);
    ui::label(s, fc, "Message", "A link was wrong.\nGive it another go!", {0, 20}, {760, 160}, 46, pal::ink);
    ui::button(s, fc, "Restart", "TRY AGAIN", {0, -170}, {560, 150}, pal::orange, pal::orangeDark,
               call(&Manager::restart), pic(c, "restart", "1f504"));
    ui::button(s, fc, "Home", "HOME", {0, -340}, {560, 130}, pal::blue, pal::blueDark, call(&Manager::onHomeClick),
               pic(c, "home", "1f3e0"), 50);
    m->failedPanel = fail;
    // Let the red lines show for a moment before the panel covers the board.
    {
        TweenClip late;
        TweenTrack sc;
        sc.property = TweenTrack::Property::Scale;
        sc.ease = engine::Ease::OutBack;
        sc.keys = {TweenKey{0, Vec3{0, 0, 1}}, TweenKey{1.2f, Vec3{0, 0, 1}}, TweenKey{1.5f, Vec3{1, 1, 1}}};
        late.tracks.push_back(sc);
        fc->getComponent<Animation>()->clip = late;
        TweenClip shade;
        TweenTrack a;
        a.property = TweenTrack::Property::Alpha;
        a.ease = engine::Ease::Linear;
        a.keys = {TweenKey{0, Vec3{0, 0, 0}}, TweenKey{1.0f, Vec3{0, 0, 0}}, TweenKey{1.3f, Vec3{pal::shade.a, 0, 0}}};
        shade.tracks.push_back(a);
        fail->getComponent<Animation>()->clip = shade;
    }

    // ---- pause panel ----
    Vec2 pauseSize{820, 900};
    GameObject* pausePanel = ui::modal(s, canvasObj, "PausePanel", "PAUSED", pauseSize, pal::blue);
    GameObject* pc = ui::modalCard(pausePanel);
    ui::button(s, pc, "Resume", "RESUME", {0, 170}, {560, 150}, pal::green, pal::greenDark, call(&Manager::resume),
               pic(c, "play", "25b6"));
    ui::button(s, pc, "Restart", "RESTART", {0, -10}, {560, 150}, pal::orange, pal::orangeDark,
               call(&Manager::restart), pic(c, "restart", "1f504"));
    ui::button(s, pc, "Home", "HOME", {0, -190}, {560, 150}, pal::blue, pal::blueDark, call(&Manager::onHomeClick),
               pic(c, "home", "1f3e0"));
    m->pausePanel = pausePanel;

    // ---- power-up panel ----
    Vec2 puSize{860, 900};
    GameObject* pu = ui::modal(s, canvasObj, "PowerUpPanel", "POWER-UP", puSize, pal::purple);
    GameObject* puc = ui::modalCard(pu);
    closeButton(s, puc, puSize, pic(c, "close", "2716"), call(&Manager::OnClosePowerUpClicked));
    ui::picture(s, puc, "HintIcon", pic(c, "hint", "1f4a1"), {-110, 200}, {170, 170});
    ui::picture(s, puc, "AutoIcon", pic(c, "autofill", "1fa84"), {110, 200}, {170, 170});
    ui::label(s, puc, "Message", "Out of stock!\nGet one more for 200 coins.", {0, -10}, {760, 160}, 44, pal::ink);
    {
        Ref<HintsAndAutoFillManager> countsRef(counts);
        ui::button(s, puc, "Buy", "200", {0, -220}, {460, 150}, pal::orange, pal::orangeDark,
                   [countsRef] {
                       if (countsRef) countsRef->GetPowerUpByCoins();
                   },
                   pic(c, "coin", "1fa99"), 64);
    }
    m->powerUpPanel = pu;

    // ---- not-enough-coins panel ----
    Vec2 ncSize{860, 900};
    GameObject* nc = ui::modal(s, canvasObj, "NotEnoughCoinsPanel", "NO COINS", ncSize, pal::pink);
    GameObject* ncc = ui::modalCard(nc);
    closeButton(s, ncc, ncSize, pic(c, "close", "2716"), call(&Manager::OnNoCoinsPanelClose));
    ui::picture(s, ncc, "Coin", pic(c, "coin", "1fa99"), {0, 210}, {190, 190});
    ui::label(s, ncc, "Message", "Not enough coins.\nTake a free gift of 200!", {0, -10}, {760, 160}, 44, pal::ink);
    ui::button(s, ncc, "Gift", "FREE 200", {0, -220}, {520, 150}, pal::green, pal::greenDark,
               call(&Manager::coinsOnVideo), pic(c, "gift", "1f381"), 58);
    m->notEnoughCoinsPanel = nc;

    // ---- gift panels ----
    auto giftPanel = [&](const std::string& name, const std::string& title, const std::string& message,
                         const std::string& icon) {
        Vec2 size{820, 900};
        GameObject* g = ui::modal(s, canvasObj, name, title, size, pal::gold);
        GameObject* gc = ui::modalCard(g);
        if (!icon.empty()) addPulse(ui::picture(s, gc, "Icon", icon, {0, 200}, {220, 220}), true, 0.08f);
        ui::label(s, gc, "Message", message, {0, -30}, {740, 150}, 44, pal::ink);
        Ref<GameObject> self(g);
        ui::button(s, gc, "Collect", "GREAT!", {0, -250}, {480, 150}, pal::green, pal::greenDark, [self] {
            closePanelSound();
            if (self) self->setActive(false);
        });
        return g;
    };
    m->giftPanelCoins = giftPanel("GiftPanelCoins", "GIFT!", "+40 coins for finishing\nfive levels!", pic(c, "gift", "1f381"));
    m->giftPanelMusic =
        giftPanel("GiftPanelMusic", "NEW MUSIC!", "A new track is yours.\nIt plays in your next level!", pic(c, "music", "1f3b5"));
    GameObject* wp = giftPanel("GiftPanelWallpaper", "NEW WALLPAPER!", "A new wallpaper is yours!", "");
    GameObject* wpc = ui::modalCard(wp);
    GameObject* preview = ui::picture(s, wpc, "Preview", c.wallpapers.empty() ? "#rect" : c.wallpapers.front(), {0, 170},
                                      {240, 427});
    auto* pw = preview->addComponent<changeWallPapers>();
    pw->wallpapers = c.wallpapers;
    wpc->findChild("Message")->localPosition = {0, -110, 0};
    wpc->findChild("Message")->size = {740, 80};
    m->giftPanelWallpaper = wp;
    m->changeGiftPanelWallpaper = pw;

    // The rewarded-interstitial countdown panel: shown only when an ad network exists.
    GameObject* rip = ui::modal(s, canvasObj, "RewardedInterAdPanel", "BONUS", {820, 700}, pal::purple);
    ui::label(s, ui::modalCard(rip), "Counter", "AD STARTING IN 5...", {0, 0}, {740, 120}, 52, pal::ink);
    m->rewardedInterAdPanel = rip;

    // Sound for this scene.
    buildSoundManager(s, canvasObj, false);
}

} // namespace scenes
