/*
 * Assembles the puzzle screen at run time: one function creates a canvas and a level controller,
 * then passes both to small builders that each add a part of the screen and store what they made
 * in the controller's fields. Input flows back through callbacks that hold a Ref to the controller
 * and check it before calling. The builders depend on their order: the side-game hooks need the
 * boards and the power-up buttons, and the wallpaper preview needs its gift panel. Several links
 * go by object name, so names of children are part of the contract. The sound clip table and the
 * sound manager builder stand apart and take options.
 */
#include "scenes/PuzzleScene.h"

#include <algorithm>

#include "connect/HintsAndAutoFillManager.h"
#include "level/Manager.h"
#include "level/PowerUpChoice.h"
#include "level/PrimaryRewardedVideo.h"
#include "level/giftPointVal.h"
#include "level/rewardedInterHandler.h"
#include "menu/SoundManager.h"
#include "menu/changeWallPapers.h"
#include "modes/OnEnableDisable.h"
#include "scenes/AdsObjects.h"
#include "scenes/ConnectBoard.h"
#include "scenes/SaveNoticeLine.h"
#include "scenes/SideGames.h"
#include "scenes/ToastLine.h"
#include "state/GameConstants.h"
#include "ui/BackKey.h"
#include "ui/Confetti.h"
#include "ui/TapCatcher.h"
#include "ui/UiKit.h"

namespace scenes {

using engine::Animation;
using engine::Animator;
using engine::Color;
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

// The resting text of the instruction bar; threeColumnLine puts it back whenever the three-column
// board is switched off.
const char* const kBoardLine = "Link the pictures that belong together";
const char* const kThreeColumnLine = "Each row links three pictures";

// Clip: switch an object on and pop it in.
TweenClip reveal(const std::string& path) {
    TweenClip c;
    TweenTrack on;
    on.property = TweenTrack::Property::Active;
    on.path = path;
    // An Active track carries its state in x: 1 switches the object on here, and the win panel's
    // cheer uses 0 to switch off.
    on.keys = {TweenKey{0, Vec3{1, 0, 0}}};
    TweenTrack pop;
    pop.property = TweenTrack::Property::Scale;
    pop.path = path;
    pop.ease = engine::Ease::OutBack;
    // Starts at a fifth of full size so the object is already visible when it is switched on;
    // OutBack then carries it slightly past full size before it settles at 1.
    pop.keys = {TweenKey{0, Vec3{0.2f, 0.2f, 1}}, TweenKey{0.35f, Vec3{1, 1, 1}}};
    c.tracks = {on, pop};
    return c;
}

// The party popper on the win panel: a few quick shakes with a swell, then at rest.
TweenClip popperShake() {
    TweenClip c;
    TweenTrack turn;
    turn.property = TweenTrack::Property::Rotation;
    turn.ease = engine::Ease::InOutQuad;
    // Nine keys, 0.18 s apart, swing from side to side while the angle shrinks by a ninth of 16
    // each step: 16, about -14.2, about 12.4 and so on to about -3.6 at key 7. Key 8 is forced to
    // 0, because the formula alone would leave the popper tilted by about 1.8.
    for (int i = 0; i <= 8; ++i)
        turn.keys.push_back(TweenKey{0.18f * i, Vec3{i == 8 ? 0.0f : (i % 2 ? -16.0f : 16.0f) * (1 - i / 9.0f), 0, 0}});
    TweenTrack swell;
    swell.property = TweenTrack::Property::Scale;
    swell.ease = engine::Ease::OutBack;
    // The last key sits at 1.44 s, which is 8 * 0.18, so the swell and the shaking end together.
    // Change the step or the number of shakes and this time has to follow.
    swell.keys = {TweenKey{0, Vec3{0.6f, 0.6f, 1}}, TweenKey{0.35f, Vec3{1.15f, 1.15f, 1}},
                  TweenKey{1.44f, Vec3{1, 1, 1}}};
    c.tracks = {turn, swell};
    return c;
}

// One swell and back: the peak comes at 40% of the duration, and the last key is exactly 1, so
// repeated plays don't add up. With amount 0.6 and 0.9 seconds the object reaches 1.6 times its
// size at 0.36 s. The clip holds a single track, which winPanel relies on when it merges two of
// these.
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

// A picture that pulses for decoration poses on the shared beat; a number that
// pulses while it counts (enabled by its count-up) keeps every frame.
Animation* addPulse(GameObject* g, bool enabled, float amount = 0.12f) {
    // The component is returned so that a caller can replace the clip and keep the other settings,
    // as the win panel's cheer does.
    auto* a = g->addComponent<Animation>();
    a->clip = ui::pulse(amount, 0.5f, true);
    if (enabled) a->posesPerSecond = engine::kDecorationPosesPerSecond;
    a->setEnabled(enabled);
    return a;
}

// A marker of the level bar or a point of the gift bar: child 0 highlight,
// child 1 a label on a disc, child 2 the done mark.
GameObject* marker(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, float d, const std::string& text,
                   Color discColor, const std::string& doneMark) {
    // All sizes are shares of d. For d = 120 the highlight is 186 wide, the number is set at 50.4,
    // and the done mark is 48 wide with its centre at (55.2, -50.4), near the lower right rim.
    GameObject* m = ui::node(s, parent, name, pos, {d, d});
    // The highlight and the done mark are created switched off, yet they exist from the start, so
    // the child indexes stay the same whatever state the marker is in.
    ui::picture(s, m, "Highlight", "ui/glow", {0, 0}, {d * 1.55f, d * 1.55f})->setActive(false);
    GameObject* l = ui::picture(s, m, "Label", "#circle", {0, 0}, {d, d}, discColor);
    Text* t = l->addComponent<Text>();
    t->text = text;
    t->fontSize = d * 0.42f;
    t->color = pal::ink;
    // Beside the number, not over it.
    ui::picture(s, m, "Done", doneMark, {d * 0.46f, -d * 0.42f}, {d * 0.4f, d * 0.4f})->setActive(false);
    return m;
}

// A reward button: pressing it asks for a rewarded video, and the kind decides what it pays.
PrimaryRewardedVideo* rewardButton(GameObject* button, int kind) {
    // The reward component sits on the button object itself, so the two share one lifetime. The
    // object must already have a Button, since its listener list is used without a check.
    auto* reward = button->addComponent<PrimaryRewardedVideo>();
    // The kinds handed in by this screen are 2 for doubling the win, 3 for WATCH FOR 500, 4 for
    // the free power-up and 5 for skipping a level. The bonus panel sets kind 6 on a component of
    // its own.
    reward->setIndex(kind);
    Ref<PrimaryRewardedVideo> ref(reward);
    button->getComponent<engine::Button>()->addListener([ref] {
        if (ref) ref->showVideoForReward();
    });
    return reward;
}

} // namespace

// The table is built once, on the first call, and lives until the program ends, so callers may
// keep the reference.
const SoundClips& soundClips() {
    static const SoundClips clips = [] {
        SoundClips c;
        for (int i = 0; i < 6; ++i) c.music.push_back("music/track" + std::to_string(i));
        for (int i = 0; i < 5; ++i) c.positive.push_back("voice/positive_" + std::to_string(i));
        for (int i = 0; i < 3; ++i) c.negative.push_back("voice/negative_" + std::to_string(i));
        // These files are numbered from 1 while the list starts at 0: panel[0] is
        // sfx/level_complete_1 and panel[5] is sfx/level_complete_6. The other numbered sounds
        // start at 0 in both.
        for (int i = 0; i < 6; ++i) c.panel.push_back("sfx/level_complete_" + std::to_string(i + 1));
        return c;
    }();
    return clips;
}

// Flattens the table into one list of names: music, both voice lists, the panel sounds, then the
// five single clips. For soundClips() that is 6 + 5 + 3 + 6 + 5 = 25 entries. Repeated names are
// kept as they are.
std::vector<std::string> SoundClips::all() const {
    std::vector<std::string> out = music;
    out.insert(out.end(), positive.begin(), positive.end());
    out.insert(out.end(), negative.begin(), negative.end());
    out.insert(out.end(), panel.begin(), panel.end());
    for (const std::string* one : {&item, &button, &coin, &win, &lose}) out.push_back(*one);
    return out;
}

// Creates the sound object under parent and fills it from the options. The clip names are always
// set; the playback channels depend on options.channels.
GameObject* buildSoundManager(Scene& s, GameObject* parent, const SoundManagerOptions& options) {
    const SoundClips& clips = options.clips;
    GameObject* g = s.createObject("SoundManager", parent);
    auto* sm = g->addComponent<SoundManager>();
    sm->isMM = options.mainMenu;
    sm->GPMusic = clips.music;
    sm->itemClickSound = clips.item;
    sm->BtnClickSound = clips.button;
    sm->positiveVoiceOvers = clips.positive;
    sm->negativeVoiceOvers = clips.negative;
    sm->coinAddingSound = clips.coin;
    sm->winSound = clips.win;
    sm->loseSound = clips.lose;
    // The six panel sounds are taken by position, so options.clips.panel must hold at least six
    // entries in exactly this order. Reordering the list swaps sounds on the win panel without any
    // error.
    sm->levelCompleteEmojiSound = clips.panel[0];
    sm->levelCompleteBarSound = clips.panel[1];
    sm->levelCompleteBarFillerSound = clips.panel[2];
    sm->levelCompleteCoinGiftSound = clips.panel[3];
    sm->levelCompleteDRBtnSound = clips.panel[4];
    sm->levelCompleteNextBtnSound = clips.panel[5];
    // Without channels the manager still gets its clip names, but its five channel fields are left
    // untouched and no child objects are made.
    if (!options.channels) return g;
    // Each channel is a child object of the sound manager with its own volume, so music can sit at
    // 0.55 while voices and coins play at 1.0.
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

namespace {

// What the builders of the puzzle screen share.
struct Build {
    // Holds references and a plain pointer, and lives on the stack of buildPuzzleScene. It is fine
    // to use while building, but a callback that runs later must capture a Ref instead of this
    // struct, as call() does.
    Scene& s;
    const PuzzleContent& c;
    GameObject* canvas;
    Manager& m;

    const std::string& pic(const std::string& role) const { return ui::rolePicture(c.ui, role); }
    // A button action that calls the level controller while it lives.
    std::function<void()> call(void (Manager::*op)()) const {
        // The returned function owns a copy of the Ref and of the member pointer, and nothing of
        // Build. If the controller is gone when the button is pressed, the press does nothing.
        Ref<Manager> ref(&m);
        return [ref, op] {
            if (ref) (ref.get()->*op)();
        };
    }
};

GameObject* background(Scene& s, GameObject* canvas, const PuzzleContent& c) {
    const auto& walls = c.wallpapers;
    // With no wallpapers in the content, a plain light blue rectangle takes their place; otherwise
    // the first one is shown untinted, since white leaves the picture's colours alone.
    GameObject* bg = ui::picture(s, canvas, "Background", walls.empty() ? "#rect" : walls.front(), {0, 0}, {1080, 1920},
                                 walls.empty() ? Color::rgb255(140, 200, 250) : pal::white);
    ui::fillScreen(bg, !walls.empty());
    bg->getComponent<Image>()->raycastTarget = true; // taps on empty space land somewhere harmless
    bg->addComponent<changeWallPapers>()->wallpapers = walls;
    return bg;
}

Manager* levelController(Scene& s, GameObject* canvas, const PuzzleContent& c) {
    // The level object has to be a direct child of the canvas: hideUnusablePowerUps goes from the
    // controller to its parent to find the instruction bar there.
    GameObject* levelObj = s.createObject("Level", canvas);
    auto* m = levelObj->addComponent<Manager>();
    // Zero or a negative number means normal play and leaves both test fields at their defaults.
    if (c.testingLevel > 0) {
        m->isTesting = true;
        m->testingLevel = c.testingLevel;
    }
    m->redLine = kRedLinePicture;
    m->greenLine = kGreenLinePicture;
    m->musicGifts = c.musicGifts;
    m->wallpaperGifts = c.wallpaperGifts;
    m->musicItems = c.trackItems;
    m->wallpaperItems = c.wallpaperItems;
    return m;
}

void topBar(const Build& b) {
    GameObject* top = ui::node(b.s, b.canvas, "TopBar", {0, 850}, {1080, 160});
    ui::roundButton(b.s, top, "Pause", b.pic("pause"), {-440, 0}, 130, pal::orange, pal::orangeDark,
                    b.call(&Manager::pause));
    GameObject* levelCard = ui::card(b.s, top, "LevelCard", {-60, 0}, {400, 120}, pal::card, 50);
    // The controller is given the Text component rather than the label object, so it can change
    // the wording without a lookup. The same holds for the score below.
    b.m.levelNo = ui::textOf(ui::label(b.s, levelCard, "LevelNo", "LEVEL 1", {0, 6}, {380, 100}, 60, pal::ink));
    GameObject* coins = ui::card(b.s, top, "Coins", {340, 0}, {300, 110}, pal::card, 50);
    ui::picture(b.s, coins, "Coin", b.pic("coin"), {-105, 6}, {80, 80});
    b.m.score = ui::textOf(ui::label(b.s, coins, "Score", "0", {35, 6}, {200, 90}, 54, pal::ink));
}

void levelBar(const Build& b) {
    GameObject* bar = ui::node(b.s, b.canvas, "LevelBar", {0, 690}, {900, 170});
    ui::picture(b.s, bar, "Track", "#round:50", {0, 0}, {760, 18}, {1, 1, 1, 0.7f});
    GameObject* levels = ui::node(b.s, bar, "Levels", {0, 0}, {900, 170});
    auto* lg = levels->addComponent<engine::LayoutGroup>();
    lg->axis = engine::LayoutGroup::Axis::Horizontal;
    lg->spacing = 56;
    // The markers get position {0, 0} because the layout group spaces them out. Five of 120 with
    // four gaps of 56 need 5 * 120 + 4 * 56 = 824 units, which fits the 900 of the row. A larger
    // marker or a sixth one would not fit without a smaller gap.
    for (int i = 0; i < 5; ++i)
        marker(b.s, levels, "Marker" + std::to_string(i), {0, 0}, 120, std::to_string(i + 1), pal::card,
               b.pic("check"));
    b.m.levels = levels;
    b.m.scrolling = bar->addComponent<engine::ScrollBar>();
}

void instructions(const Build& b) {
    GameObject* bar =
        ui::picture(b.s, b.canvas, "Instructions", "#round:50", {0, 545}, {900, 86}, {0.1f, 0.07f, 0.2f, 0.32f});
    // This label is found later by the path "Instructions/Text", and the bar by "Instructions".
    // Renaming either makes the lookup come back empty, and the hooks that change the text or hide
    // the bar quietly stop working.
    ui::label(b.s, bar, "Text", kBoardLine, {0, 2}, {860, 70}, 40, pal::white);
}

// The connect boards of both kinds and the side games, under one board area.
void boardArea(const Build& b) {
    Manager& m = b.m;
    GameObject* area = ui::node(b.s, b.canvas, "Board", {0, -70}, {1000, 1200});
    // One line template and one context serve both kinds of connect board and the connection game,
    // so a change to the template shows in all three.
    GameObject* lineTemplate = buildLineTemplate(b.s, b.canvas);
    GameObject* wrong = ui::picture(b.s, b.canvas, "WrongMark", "ui/wrong_mark", {0, 0}, {84, 84});
    // Like the right mark below, this is created switched off, so nothing shows at the middle of
    // the screen before the controller makes use of it.
    wrong->setActive(false);
    m.wrongMark = wrong;
    // The ticks of a won board have a layer of their own over the board (and under every panel),
    // apart from the lines they mark.
    GameObject* ticks = ui::node(b.s, b.canvas, "Ticks", {0, 0}, {0, 0});
    GameObject* right = ui::picture(b.s, ticks, "RightMark", "ui/right_mark", {0, 0}, {84, 84});
    right->setActive(false);
    m.rightMark = right;
    ConnectContext ctx{b.canvas->getComponent<engine::Canvas>(), lineTemplate};
    // Four rows fit between the instruction line and the power-ups.
    ConnectLayout two;
    // Four rows of pictures take 4 * 214 + 3 * 40 = 976 units. The three-column board uses smaller
    // pictures with wider gaps and comes to 4 * 205 + 3 * 54 = 982, so both fill nearly the same
    // height inside the 1200 of the area.
    two.itemSize = 214;
    two.spacing = 40;
    ConnectLayout three;
    three.columnGap = 330;
    three.itemSize = 205;
    three.spacing = 54;
    m.game3x3 = buildBoardKind(b.s, area, "TwoColumns", b.c.boards.twoColumn, false, two, ctx);
    m.game3x3x3 = buildBoardKind(b.s, area, "ThreeColumns", b.c.boards.threeColumn, true, three, ctx);
    // Three cases: a builder supplied with the content takes over completely; otherwise the
    // standard side games are built if the content has them; otherwise none are. Whatever fields
    // are still empty afterwards end up pointing at the three-column board, so several fields may
    // share one root, and later code has to compare roots before adding hooks.
    if (b.c.sideGames) {
        b.c.sideGames(b.s, area, m);
    } else if (b.c.hasSideGames) {
        // The connection game plays the later two-column boards, newest first, on rows.
        const auto& two = b.c.boards.twoColumn;
        // Takes at most 16 boards from the end of the list, in reverse. With 20 boards it plays
        // indexes 19 down to 4; with 5 it plays 4 down to 0. The min keeps the end iterator inside
        // a short list, and an empty list gives an empty copy.
        std::vector<content::ConnectBoard> connection(two.rbegin(), two.rbegin() + std::min<size_t>(two.size(), 16));
        // The board builder passed here captures connection and ctx by reference. Both are locals,
        // so it may be called during buildSideGames but must not be stored for later.
        SideGameRoots roots = buildSideGames(b.s, area, b.c.sideGameContent, [&](Scene& sc, GameObject* parent) {
            return buildConnectionBoard(sc, parent, connection, ctx);
        });
        assignSideGames(m, roots);
    }
    // Any side game left without a board falls back to a connect board, so a level never stalls.
    for (Ref<GameObject>* root :
         {&m.colorGame, &m.dropTheEmoji, &m.dropByTheme, &m.EmojiConnection, &m.placeEmoji, &m.memoryGame})
        if (!*root) *root = m.game3x3x3;
}

// Until one is won, a three-column board's instruction line says how its rows work.
void threeColumnLine(const Build& b) {
    // Needs the instruction bar and the boards, so it runs after both builders. If either is
    // missing it leaves the line alone.
    GameObject* root = b.m.game3x3x3.get();
    Ref<GameObject> line(b.canvas->findChild("Instructions/Text"));
    if (!root || !line) return;
    auto* hooks = root->getComponent<OnEnableDisable>();
    // The board may already carry this component; in that case the hooks are added to it, so those
    // already there go on working.
    if (!hooks) hooks = root->addComponent<OnEnableDisable>();
    // Makes the hook for one direction: three is true for switching the board on and false for
    // switching it off.
    auto say = [line](bool three) {
        return [line, three] {
            engine::Text* t = line ? line->getComponent<Text>() : nullptr;
            if (!t) return;
            // The counter is read each time the board is switched on, not while the scene is
            // built. So the special line shows while Game3x3x3No is 0 and gives way to the usual
            // one as soon as the count changes, with no rebuilding.
            t->text = three && GameConstants::Game3x3x3No == 0 ? kThreeColumnLine : kBoardLine;
        };
    };
    hooks->enable.push_back(say(true));
    // Switching the board off restores the usual line, otherwise a two-column board that follows
    // would still speak of three pictures.
    hooks->disable.push_back(say(false));
}

void hintHand(const Build& b) {
    GameObject* hand = ui::picture(b.s, b.canvas, "Hand", b.pic("hand"), {0, 0}, {150, 150});
    // The hand stays off until a hint needs it.
    hand->setActive(false);
    b.m.Hand = hand;
}

// Side games that have no rows to link hide the power-ups they cannot use,
// so a player never spends one for nothing: drop boards keep the hint (its
// hand points at the target), the colour and memory games need neither.
void hideUnusablePowerUps(Manager& m, GameObject* bar) {
    // Both buttons are looked up once, by name, so they must exist before this runs. If one is
    // missing its Ref stays empty and its hooks do nothing.
    Ref<GameObject> hintBtn(bar->findChild("Hint")), autoBtn(bar->findChild("AutoFill"));
    // Builds a hook that sets the given button or bar to a fixed state. The state is chosen now
    // and applied when a game's root is switched on or off.
    auto hide = [](Ref<GameObject> btn, bool on) {
        return [btn, on] {
            if (btn) btn->setActive(on);
        };
    };
    auto guard = [&](const Ref<GameObject>& root, bool keepHint) {
        GameObject* r = root.get();
        // Fields that fell back to a connect board share its root, and such a board needs both
        // power-ups, so it is left out here. The connection game is left out for the same reason.
        if (!r || r == m.game3x3.get() || r == m.game3x3x3.get() || r == m.EmojiConnection.get()) return;
        // A root that already has hooks is skipped. That covers two fields sharing one root, where
        // the first call below decides, and a root that arrived with hooks of its own.
        if (r->getComponent<OnEnableDisable>()) return;
        auto* hooks = r->addComponent<OnEnableDisable>();
        // Plain assignment is enough because the component was created on the line above. Each
        // enable hook has a disable hook that undoes it, so the next level starts with the full
        // bar.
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
        // Must put back the same x that powerUpBar gives the hint button, -250. If the button is
        // moved there, this number has to change too, or the hint jumps after the first drop game.
        hooks->disable.push_back([hintBtn] {
            if (hintBtn) hintBtn->localPosition.x = -250;
        });
    };
    guard(m.dropTheEmoji, true);
    guard(m.dropByTheme, true);
    guard(m.placeEmoji, true);
    guard(m.colorGame, false);
    guard(m.memoryGame, false);
    // A side game brings its own instruction line in place of the board's.
    Ref<GameObject> line(m.gameObject().parent() ? m.gameObject().parent()->findChild("Instructions") : nullptr);
    // This pass has to follow the guard calls, because guard skips any root that already has
    // hooks. It also covers the connection game, which therefore hides the instruction bar but
    // keeps both power-ups.
    for (const Ref<GameObject>* root :
         {&m.dropTheEmoji, &m.dropByTheme, &m.placeEmoji, &m.colorGame, &m.memoryGame, &m.EmojiConnection}) {
        GameObject* r = root->get();
        // A root that fell back to a connect board keeps the instruction bar, since its text
        // describes exactly that board.
        if (!r || r == m.game3x3.get() || r == m.game3x3x3.get() || !line) continue;
        auto* hooks = r->getComponent<OnEnableDisable>();
        if (!hooks) hooks = r->addComponent<OnEnableDisable>();
        // If two fields share a root these hooks are added twice, which changes nothing, because
        // setting the same state again has no further effect.
        hooks->enable.push_back(hide(line, false));
        hooks->disable.push_back(hide(line, true));
    }
}

// The bottom bar: the power-ups with their counts.
HintsAndAutoFillManager* powerUpBar(const Build& b) {
    // Clear of the banner strip along the bottom edge (150 units high).
    GameObject* bar = ui::node(b.s, b.canvas, "BottomBar", {0, -728}, {1080, 160});
    auto* counts = bar->addComponent<HintsAndAutoFillManager>();
    // Builds one button with its red badge and returns the Text of the badge, which is what the
    // counter component needs to show the stock.
    auto powerButton = [&](const std::string& name, const std::string& text, float x, const std::string& role,
                           Color face, Color lip, void (Manager::*op)()) {
        GameObject* btn = ui::button(b.s, bar, name, text, {x, 0}, {420, 130}, face, lip, b.call(op), b.pic(role), 52);
        GameObject* badge = ui::picture(b.s, btn, "Badge", "#circle", {185, 52}, {80, 80}, pal::red);
        return ui::textOf(ui::label(b.s, badge, "Count", "1", {0, 2}, {80, 70}, 44, pal::white));
    };
    // The names "Hint" and "AutoFill" are the ones hideUnusablePowerUps searches for.
    counts->hintsAvailable =
        powerButton("Hint", "HINT", -250, "hint", pal::orange, pal::orangeDark, &Manager::showHint);
    counts->autoFillAvailable =
        powerButton("AutoFill", "AUTO", 250, "autofill", pal::purple, pal::purpleDark, &Manager::AutoConnect);
    // Comes after both buttons are made, and after boardArea has filled the controller's game
    // roots; run earlier, it would find nothing to attach to.
    hideUnusablePowerUps(b.m, bar);
    return counts;
}

// The coin gift bar of the win panel: child 0 the track with its fill, children 1..5 the points.
void winGiftBar(const Build& b, GameObject* card) {
    GameObject* block = ui::node(b.s, card, "GiftBlock", {0, 60}, {860, 200});
    // A separate Animator from the win panel's own. Its clip paths start at this block, and its
    // "btnNext" clip doesn't clash with the panel's clip of the same name.
    auto* anim = block->addComponent<Animator>();
    GameObject* bar = ui::node(b.s, block, "GiftLevelBar", {0, 0}, {800, 140});
    Image* fill = nullptr;
    ui::bar(b.s, bar, "Track", {0, 0}, {780, 44}, pal::gold, &fill, 0);
    b.m.giftFillerBar = fill;
    const auto& points = b.c.giftBarPoints;
    for (int j = 1; j <= 5; ++j) {
        // Points come from the content as fractions of the bar; missing ones fall back to even
        // steps. If the content gives two values, points 3, 4 and 5 land at 0.6, 0.8 and 1.0.
        float v =
            j - 1 < static_cast<int>(points.size()) ? points[static_cast<size_t>(j - 1)] : static_cast<float>(j) / 5;
        // Tinted discs: the points stay visible on the white card.
        GameObject* p = marker(b.s, bar, "Point" + std::to_string(j), {-385 + 770 * v, 0}, 86, std::to_string(j),
                               pal::track, b.pic("check"));
        auto* gp = p->addComponent<giftPointVal>();
        gp->barVal = v;
        // The fifth point alone counts as the gift level and carries the gift picture, whatever
        // its value on the bar.
        gp->isGiftLevel = j == 5;
        if (j == 5) ui::picture(b.s, p, "Gift", b.pic("gift"), {0, 86}, {92, 92});
    }
    b.m.giftLevelbar = bar;
    // The path spells out the names given above. Renaming the bar, the fifth point or its picture
    // would leave this clip without a target.
    anim->clips["giftScaling"] = bounce("GiftLevelBar/Point5/Gift", 0.6f, 0.9f);
    anim->clips["btnNext"] = bounce("", 0.06f, 0.5f);
}

// A row of the win panel that fills towards the next music or wallpaper gift.
struct MilestoneRow {
    // Plain pointers are enough, since the struct just carries the three parts from milestoneRow
    // to winPanel, which stores them in the controller at once.
    Image* fill = nullptr;
    Text *unlock = nullptr, *percent = nullptr;
};

MilestoneRow milestoneRow(const Build& b, GameObject* card, const std::string& name, const std::string& role, float y,
                          Color fill) {
    MilestoneRow r;
    GameObject* row = ui::node(b.s, card, name, {0, y}, {860, 130});
    ui::picture(b.s, row, "Icon", b.pic(role), {-370, 10}, {90, 90});
    // The bar starts empty and hands its fill image back through the pointer argument.
    ui::bar(b.s, row, "Bar", {-10, 18}, {560, 46}, fill, &r.fill, 0);
    r.percent = ui::textOf(ui::label(b.s, row, "Percent", "0 %", {340, 18}, {160, 60}, 40, pal::ink));
    r.unlock = ui::textOf(ui::label(b.s, row, "Unlock", "UNLOCK ON LEVEL: ", {-10, -38}, {560, 50}, 36, pal::ink));
    return r;
}

void winPanel(const Build& b) {
    Manager& m = b.m;
    GameObject* win = ui::modal(b.s, b.canvas, "WinPanel", "LEVEL COMPLETE!", {960, 1560}, pal::green);
    GameObject* wc = ui::modalCard(win);
    m.winPanel = win;
    // The Animator sits on the panel itself, so the clip paths below start with "Card/" and depend
    // on the names of the card's children.
    auto* anim = win->addComponent<Animator>();
    m.winPanelAnim = anim;
    GameObject* party = ui::picture(b.s, wc, "Party", b.pic("party"), {0, 560}, {170, 170});
    // The popper shakes out its confetti as the panel opens, then rests: the settled panel is still.
    auto* pop = party->addComponent<Animation>();
    pop->clip = popperShake();
    {
        Ref<GameObject> canvas(b.canvas);
        // Stored as a function so that the controller can set off the confetti without knowing the
        // canvas. It does nothing once the canvas is gone.
        m.celebrate = [canvas] {
            if (GameObject* c = canvas.get()) ui::Confetti::burst(c, static_cast<uint64_t>(engine::Time::frameCount));
        };
    }
    ui::label(b.s, wc, "EarnedTitle", "COINS EARNED", {0, 440}, {700, 60}, 40, pal::ink);
    ui::picture(b.s, wc, "EarnedCoin", b.pic("coin"), {-120, 360}, {96, 96});
    GameObject* earned = ui::label(b.s, wc, "Earned", "0", {40, 362}, {260, 110}, 88, pal::orangeDark);
    // Starts disabled: the number should pulse while it counts, not while it rests. The total
    // below is treated the same way, with a smaller swing.
    addPulse(earned, false, 0.1f);
    m.winPanelScore = ui::textOf(earned);
    GameObject* totalRow = ui::picture(b.s, wc, "TotalRow", "#round:50", {0, 250}, {460, 90}, pal::track);
    ui::picture(b.s, totalRow, "Coin", b.pic("coin"), {-170, 2}, {64, 64});
    ui::label(b.s, totalRow, "TotalTitle", "TOTAL", {-70, 2}, {130, 60}, 34, pal::ink);
    GameObject* total = ui::label(b.s, totalRow, "Total", "0", {100, 2}, {220, 80}, 52, pal::ink);
    addPulse(total, false, 0.06f);
    m.winPanelTotalCoins = ui::textOf(total);

    winGiftBar(b, wc);
    const MilestoneRow music = milestoneRow(b, wc, "MusicGift", "music", -150, pal::pink);
    const MilestoneRow wall = milestoneRow(b, wc, "WallpaperGift", "wallpaper", -300, pal::blue);
    m.musicGiftFillerBar = music.fill;
    m.levelToUnlockTextMusicGift = music.unlock;
    m.progressionTextMusicGift = music.percent;
    m.wallpaperGiftFillerBar = wall.fill;
    m.levelToUnlockTextWallpaper = wall.unlock;
    m.progressionTextWallPaperGift = wall.percent;

    // Until the buttons come, the panel's foot cheers; the double reward takes its place.
    GameObject* cheer = ui::node(b.s, wc, "Cheer", {0, -555}, {800, 200});
    ui::picture(b.s, cheer, "StarLeft", b.pic("star"), {-300, 0}, {96, 96});
    ui::label(b.s, cheer, "Text", "WELL DONE!", {0, 0}, {500, 110}, 64, pal::greenDark);
    ui::picture(b.s, cheer, "StarRight", b.pic("star"), {300, 0}, {96, 96});
    // Keeps the enabled state and the shared beat that addPulse set up, but replaces its clip with
    // a slower one that differs in its last flag too.
    addPulse(cheer, true, 0.05f)->clip = ui::pulse(0.05f, 0.6f, false);

    // Double reward and next appear by their triggers.
    GameObject* dbl = ui::button(b.s, wc, "DoubleReward", "x2 COINS", {0, -470}, {600, 140}, pal::green, pal::greenDark,
                                 {}, b.pic("video"), 52);
    rewardButton(dbl, 2);
    // Starts off and is switched on by the first track of its reveal clip, as is the next button.
    // Without that clip being played, neither can be pressed.
    dbl->setActive(false);
    GameObject* next = ui::button(b.s, wc, "Next", "NEXT", {0, -640}, {520, 150}, pal::orange, pal::orangeDark,
                                  b.call(&Manager::NextClick), b.pic("next"), 60);
    next->setActive(false);
    // The back key reads this field too: it presses the button once it is visible.
    m.nextBtn = next;
    // A tap anywhere on the panel (but its buttons) hurries the count-up and the bars.
    {
        Ref<Manager> ref(&m);
        // The result of hurryWinPanel is ignored here, while the back key uses it to decide
        // whether the press has been spent.
        win->addComponent<ui::TapCatcher>()->onTap = [ref] {
            if (ref) ref->hurryWinPanel();
        };
    }
    anim->clips["doubleRewardBtn"] = reveal("Card/DoubleReward");
    {
        // The cheer leaves in the same clip that brings the double reward, at time 0, because they
        // share space. The cheer covers y from -655 to -455 and the button covers -540 to -400, so
        // showing both would overlap.
        TweenTrack off;
        off.property = TweenTrack::Property::Active;
        off.path = "Card/Cheer";
        off.keys = {TweenKey{0, Vec3{0, 0, 0}}};
        anim->clips["doubleRewardBtn"].tracks.push_back(off);
    }
    // The clip names are what a caller uses to play them, so they must stay in step with the
    // controller; the paths must stay in step with the names of the card's children.
    anim->clips["btnNext"] = reveal("Card/Next");
    anim->clips["giftbarcoin"] = bounce("Card/GiftBlock", 0.08f, 0.6f);
    TweenClip rows = bounce("Card/MusicGift", 0.06f, 0.6f);
    TweenClip rows2 = bounce("Card/WallpaperGift", 0.06f, 0.6f);
    // Joins both rows into one clip so that they bounce together. Taking the front track is enough
    // because bounce puts exactly one in each clip.
    rows.tracks.push_back(rows2.tracks.front());
    anim->clips["giftbar2&3"] = rows;
}

void failedPanel(const Build& b) {
    // A compact card over the top bars: the board and its wrong lines stay in
    // sight (and out of reach) while the player chooses.
    GameObject* fail = ui::modal(b.s, b.canvas, "FailedPanel", "", {1040, 390}, pal::red);
    GameObject* fc = ui::modalCard(fail);
    // At 390 units high the card reaches from 562 to 952. That keeps it above the board area,
    // whose upper edge is at -70 + 600 = 530, and just inside the top of the screen at 960.
    fc->localPosition = {0, 757, 0};
    GameObject* sad = ui::picture(b.s, fc, "Sad", b.pic("sad"), {-440, 122}, {96, 96});
    // This picture moves for as long as the panel is open, so it takes the shared beat rather than
    // a pose every frame.
    addPulse(sad, true, 0.05f);
    ui::label(b.s, fc, "Message", "Oops! A link was wrong.", {50, 122}, {820, 80}, 50, pal::red);
    ui::button(b.s, fc, "Restart", "TRY AGAIN", {-255, 5}, {470, 120}, pal::orange, pal::orangeDark,
               b.call(&Manager::restart), b.pic("restart"), 46);
    ui::button(b.s, fc, "Home", "HOME", {255, 5}, {470, 120}, pal::blue, pal::blueDark, b.call(&Manager::onHomeClick),
               b.pic("home"), 46);
    // Or watch a video and go on to the next level.
    rewardButton(ui::button(b.s, fc, "SkipLevel", "SKIP LEVEL", {0, -122}, {560, 100}, pal::purple, pal::purpleDark, {},
                            b.pic("video"), 42),
                 5);
    b.m.failedPanel = fail;
    // The red lines show alone for a moment; then the card comes, leaving them visible.
    TweenClip late;
    TweenTrack sc;
    sc.property = TweenTrack::Property::Scale;
    sc.ease = engine::Ease::OutBack;
    // Two equal keys hold the card at zero size until 1.2 s, then it pops open by 1.5 s. Without
    // the second key it would start growing at once instead of waiting.
    sc.keys = {TweenKey{0, Vec3{0, 0, 1}}, TweenKey{1.2f, Vec3{0, 0, 1}}, TweenKey{1.5f, Vec3{1, 1, 1}}};
    late.tracks.push_back(sc);
    // Replaces the opening clip of the card, and the one of the panel below. Both objects must
    // already have an Animation from ui::modal, as neither is checked.
    fc->getComponent<Animation>()->clip = late;
    // No shade: the board is not dimmed; the panel still takes the touches meant for it.
    TweenClip shade;
    TweenTrack a;
    a.property = TweenTrack::Property::Alpha;
    a.ease = engine::Ease::Linear;
    // A single key at alpha 0 keeps the shade invisible from the first moment on.
    a.keys = {TweenKey{0, Vec3{0, 0, 0}}};
    shade.tracks.push_back(a);
    fail->getComponent<Animation>()->clip = shade;
}

// ---- the look-alike modal panels, from one table ----

struct PanelPicture {
    const char* name;
    const char* role;
    Vec2 pos;
    float side;
    bool pulses = false;
};

struct PanelButton {
    // Becomes the name of the child object. For "Collect" this matters beyond looks, because the
    // back key finds the button by that name.
    const char* name;
    const char* text;
    Vec2 pos, size;
    Color face, lip;
    std::function<void()> onClick; // none: the button closes its own panel, with the click
    const char* icon = nullptr;    // a role
    float fontSize = 56;
    int reward = -1; // 0..6: a reward button of that kind (onClick unused)
};

struct PanelText {
    // Null means that the panel has no message, and then no label is created.
    const char* text = nullptr;
    Vec2 pos, size;
};

struct PanelSpec {
    const char* name;
    const char* title;
    Vec2 size;
    Color titleColor;
    // Tells modalPanel which controller field receives the finished panel, so one function can
    // serve panels that are stored in different places.
    Ref<GameObject> Manager::*slot;
    std::function<void()> onClose; // none: no close button
    std::vector<PanelPicture> pictures;
    PanelText message;
    std::vector<PanelButton> buttons;
};

// Children of the card, in order: the close button, the pictures, the message, the buttons.
GameObject* modalPanel(const Build& b, const PanelSpec& p) {
    // Turns one row of the table into objects. The panel's size, title and slot come from the row;
    // a missing part, such as a close handler or a message, is left out without leaving a gap
    // object.
    GameObject* panel = ui::modal(b.s, b.canvas, p.name, p.title, p.size, p.titleColor);
    GameObject* card = ui::modalCard(panel);
    if (p.onClose) ui::closeButton(b.s, card, b.pic("close"), p.onClose, 110, 30);
    for (const PanelPicture& pp : p.pictures) {
        GameObject* g = ui::picture(b.s, card, pp.name, b.pic(pp.role), pp.pos, {pp.side, pp.side});
        if (pp.pulses) addPulse(g, true, 0.08f);
    }
    if (p.message.text) ui::label(b.s, card, "Message", p.message.text, p.message.pos, p.message.size, 44, pal::ink);
    // The default close action keeps this Ref rather than the pointer, so a late press on a
    // destroyed panel does nothing.
    Ref<GameObject> self(panel);
    for (const PanelButton& pb : p.buttons) {
        // Reward kinds start at 0, so -1 marks an ordinary button. A reward button goes its own
        // way before onClick is looked at, and pressing it does not close the panel by itself.
        if (pb.reward >= 0) {
            rewardButton(ui::button(b.s, card, pb.name, pb.text, pb.pos, pb.size, pb.face, pb.lip, {},
                                    pb.icon ? b.pic(pb.icon) : std::string(), pb.fontSize),
                         pb.reward);
            continue;
        }
        // Copied because the table row is const and the default may have to be filled in.
        std::function<void()> onClick = pb.onClick;
        if (!onClick)
            onClick = [self] {
                SoundManager::playClick();
                // Closing switches the panel off and does not destroy it, so the controller's
                // field stays valid for the next time.
                if (self) self->setActive(false);
            };
        ui::button(b.s, card, pb.name, pb.text, pb.pos, pb.size, pb.face, pb.lip, std::move(onClick),
                   pb.icon ? b.pic(pb.icon) : std::string(), pb.fontSize);
    }
    // Reads as the controller's member chosen by p.slot. The field must be set here, as
    // wallpaperPreview and the end of buildPuzzleScene go on to read it.
    b.m.*p.slot = panel;
    return panel;
}

// Returns the rows by value, built afresh for each scene, because their callbacks are bound to
// this scene's controller and power-up counter.
std::vector<PanelSpec> modalPanels(const Build& b, HintsAndAutoFillManager& counts) {
    Ref<HintsAndAutoFillManager> countsRef(&counts);
    // Buying goes to the counter component, not to the level controller, which is why powerUpBar
    // returns it.
    auto buyPowerUp = [countsRef] {
        if (countsRef) countsRef->GetPowerUpByCoins();
    };
    // Shared by the three gift panels. The empty callback selects the default action of
    // modalPanel: play the click and close the panel.
    const PanelButton collect{"Collect", "GREAT!", {0, -250}, {480, 150}, pal::green, pal::greenDark, {}};
    const Vec2 giftSize{820, 900};
    // clang-format off
    return {
        {"PausePanel", "PAUSED", {820, 900}, pal::blue, &Manager::pausePanel, {}, {}, {},
         {{"Resume", "RESUME", {0, 170}, {560, 150}, pal::green, pal::greenDark, b.call(&Manager::resume), "play"},
          {"Restart", "RESTART", {0, -10}, {560, 150}, pal::orange, pal::orangeDark, b.call(&Manager::restart),
           "restart"},
          {"Home", "HOME", {0, -190}, {560, 150}, pal::blue, pal::blueDark, b.call(&Manager::onHomeClick), "home"}}},
        {"PowerUpPanel", "POWER-UP", {860, 1060}, pal::purple, &Manager::powerUpPanel,
         b.call(&Manager::OnClosePowerUpClicked),
         {{"HintIcon", "hint", {-110, 200}, 170}, {"AutoIcon", "autofill", {110, 200}, 170}},
         {"Out of stock!\nGet one more for 200 coins.", {0, -10}, {760, 160}},
         {{"Buy", "200", {0, -220}, {460, 150}, pal::orange, pal::orangeDark, buyPowerUp, "coin", 64},
          {"Video", "FREE", {0, -390}, {460, 120}, pal::green, pal::greenDark, {}, "video", 52, 4}}},
        {"NotEnoughCoinsPanel", "NO COINS", {860, 1060}, pal::pink, &Manager::notEnoughCoinsPanel,
         b.call(&Manager::OnNoCoinsPanelClose), {{"Coin", "coin", {0, 210}, 190}},
         {"Not enough coins.\nTake a free gift of 200!", {0, -10}, {760, 160}},
         {{"Gift", "FREE 200", {0, -220}, {520, 150}, pal::green, pal::greenDark, b.call(&Manager::coinsOnVideo),
           "gift", 58},
          {"Video", "WATCH FOR 500", {0, -390}, {520, 120}, pal::purple, pal::purpleDark, {}, "video", 40, 3}}},
        {"GiftPanelCoins", "GIFT!", giftSize, pal::gold, &Manager::giftPanelCoins, {},
         {{"Icon", "gift", {0, 200}, 220, true}},
         {"+40 coins for finishing\nfive levels!", {0, -30}, {740, 150}}, {collect}},
        {"GiftPanelMusic", "NEW MUSIC!", giftSize, pal::gold, &Manager::giftPanelMusic, {},
         {{"Icon", "music", {0, 200}, 220, true}},
         {"A new track is yours.\nIt plays in your next level!", {0, -30}, {740, 150}}, {collect}},
        // The wallpaper gift shows the new wallpaper itself (added below) instead of an icon.
        {"GiftPanelWallpaper", "NEW WALLPAPER!", giftSize, pal::gold, &Manager::giftPanelWallpaper, {}, {},
         {"A new wallpaper is yours!", {0, -110}, {740, 80}}, {collect}},
    };
    // clang-format on
}

void wallpaperPreview(const Build& b) {
    // The gift panel must have been built already, as its field is used here without a check.
    GameObject* card = ui::modalCard(b.m.giftPanelWallpaper.get());
    const auto& walls = b.c.wallpapers;
    // 240 by 427 keeps the 1080 by 1920 proportions of the full background (240 * 16 / 9 is about
    // 426.7), so the preview isn't stretched. Without wallpapers a plain rectangle stands in.
    GameObject* preview =
        ui::picture(b.s, card, "Preview", walls.empty() ? "#rect" : walls.front(), {0, 170}, {240, 427});
    auto* pw = preview->addComponent<changeWallPapers>();
    pw->wallpapers = walls;
    // Gives the controller the component that can change the preview, next to the one on the
    // background, which has the same list.
    b.m.changeGiftPanelWallpaper = pw;
}

// The rewarded-interstitial countdown panel, opened on a won level when the offer is due.
void rewardedInterAdPanel(const Build& b) {
    GameObject* rip = ui::modal(b.s, b.canvas, "RewardedInterAdPanel", "BONUS", {860, 900}, pal::purple);
    GameObject* card = ui::modalCard(rip);
    addPulse(ui::picture(b.s, card, "Coin", b.pic("coin"), {0, 220}, {180, 180}), true, 0.08f);
    ui::label(b.s, card, "Message", "A short ad doubles\nthis level's coins!", {0, 30}, {760, 150}, 46, pal::ink);
    GameObject* counter =
        ui::label(b.s, card, "Counter", "AD STARTING IN 5...", {0, -110}, {740, 90}, 50, pal::purpleDark);
    auto* handler = rip->addComponent<rewardedInterHandler>();
    handler->counterText = ui::textOf(counter);
    // This reward component sits on the panel and has no button listener. It is handed to the
    // countdown handler instead, so no press is needed to reach it.
    auto* reward = rip->addComponent<PrimaryRewardedVideo>();
    reward->setIndex(6);
    handler->primaryRewardedVideo = reward;
    Ref<rewardedInterHandler> ref(handler);
    // Declining goes through the handler, which also owns the countdown text, rather than just
    // switching the panel off.
    ui::button(b.s, card, "No", "NO, THANKS", {0, -290}, {480, 130}, pal::blue, pal::blueDark, [ref] {
        if (ref) ref->onNoClick();
    });
    b.m.rewardedInterAdPanel = rip;
}

} // namespace

// Back closes the panel on top; with none open, it pauses the level.
void backKey(const Build& b) {
    // Actions are looked up by panel name, so each key has to match the name given when the panel
    // was built.
    auto* back = b.canvas->addComponent<ui::BackKey>();
    Ref<Manager> ref(&b.m);
    Ref<GameObject> canvas(b.canvas);
    back->actions["PausePanel"] = b.call(&Manager::resume);
    // The first press while the panel is still counting hurries it and goes no further. Once there
    // is nothing left to hurry, a press acts as the next button, but not before that button is
    // visible.
    back->actions["WinPanel"] = [ref] {
        if (!ref || ref->hurryWinPanel()) return;
        if (GameObject* next = ref->nextBtn.get(); next && next->activeInHierarchy())
            if (auto* btn = next->getComponent<engine::Button>()) btn->click();
    };
    back->actions["FailedPanel"] = [] {}; // the player chooses: try again, home or skip
    for (const char* gift : {"GiftPanelCoins", "GiftPanelMusic", "GiftPanelWallpaper"})
        back->actions[gift] = [canvas, name = std::string(gift)] {
            // Presses the real button instead of closing the panel directly, so the sound and the
            // closing stay defined in one place. The search happens at press time, and a missing
            // canvas, panel or button means no action.
            GameObject* collect = canvas ? canvas->findChild(name + "/Card/Collect") : nullptr;
            if (auto* btn = collect ? collect->getComponent<engine::Button>() : nullptr) btn->click();
        };
    // The inPlay check keeps back from pausing when no level is running.
    back->otherwise = [ref] {
        if (ref && ref->inPlay()) ref->pause();
    };
}

// Creation order also sets the layering: the background comes first, then the boards and their
// ticks, then the panels, with the toast and the save notice made after them.
void buildPuzzleScene(Scene& s, const PuzzleContent& c) {
    GameObject* canvas = s.createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
    background(s, canvas, c);
    // Build keeps a reference to the controller, so the controller is created here, before any
    // builder that stores something in it.
    Build b{s, c, canvas, *levelController(s, canvas, c)};
    topBar(b);
    levelBar(b);
    instructions(b);
    boardArea(b);
    threeColumnLine(b);
    hintHand(b);
    // The counter is kept because the power-up panel's buy button, built a few lines further down,
    // needs it.
    HintsAndAutoFillManager* counts = powerUpBar(b);
    winPanel(b);
    failedPanel(b);
    for (const PanelSpec& p : modalPanels(b, *counts)) modalPanel(b, p);
    wallpaperPreview(b);
    // The music and wallpaper gifts have messages the controller can change, so it gets their
    // Text. The coin gift keeps its fixed wording. The label is found by the name "Message" that
    // modalPanel gives it.
    for (auto [panel, text] : {std::pair{b.m.giftPanelMusic.get(), &Manager::giftMusicText},
                               std::pair{b.m.giftPanelWallpaper.get(), &Manager::giftWallpaperText}})
        if (GameObject* card = panel ? ui::modalCard(panel) : nullptr)
            b.m.*text = ui::textOf(card->findChild("Message"));
    // Added after the table is built, since modalPanel knows nothing of extras that belong to a
    // single panel.
    if (GameObject* p = b.m.powerUpPanel.get()) p->addComponent<PowerUpChoice>();
    rewardedInterAdPanel(b);
    backKey(b);
    buildSoundManager(s, canvas);
    buildToast(s, canvas);
    // Over the line of instructions, which matters less while progress is at
    // stake, and clear of the level markers and the top bar.
    buildSaveNotice(s, canvas, 545, 900);
    buildAdsManager(s, c.adsManager);
}

} // namespace scenes
