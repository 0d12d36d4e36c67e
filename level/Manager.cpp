#include "level/Manager.h"

#include <algorithm>

#include "ads/AdsManager.h"
#include "engine/Services.h"
#include "level/giftPointVal.h"
#include "menu/SoundManager.h"
#include "menu/changeWallPapers.h"
#include "state/GameConstants.h"
#include "state/SaveKeys.h"
#include "state/StateListeners.h"
#include "state/Wallet.h"

using engine::Services;

engine::Ref<Manager> Manager::instance;

namespace {

// Skipped where no ad manager exists (a scene started on its own, as in tests).
void showInterstitial() {
    if (AdsManager* ads = AdsManager::Instance.get()) ads->ShowInterstitial();
}

// The level controller in charge shows the coins whenever they change.
const StateListeners::Subscription g_coinLabels = StateListeners::subscribe([](StateChange change) {
    Manager* m = Manager::instance.get();
    if (change == StateChange::Coins && m) m->showCoins();
});
} // namespace

namespace {

void progression(const std::string& name) {
    if (engine::Services::analytics) engine::Services::analytics->progressionEvent("start", name);
}

// Position in a block of five that also holds for a level of 0 or below (a
// testing override), where the plain remainder would be negative.
int mod5(int v) { return ((v % 5) + 5) % 5; }

void setLabel(const engine::Ref<engine::Text>& label, int value) {
    if (label) label->text = std::to_string(value);
}

engine::Text* labelOf(engine::GameObject* obj) { return obj ? obj->getComponent<engine::Text>() : nullptr; }

void setActive(const engine::Ref<engine::GameObject>& obj, bool on) {
    if (obj) obj->setActive(on);
}

// The animation component on a label's object, if the scene gave it one.
void enableLabelAnimation(const engine::Ref<engine::Text>& label, bool on) {
    if (!label) return;
    if (auto* anim = label->gameObject().getComponent<engine::Animation>()) anim->setEnabled(on);
}

// The milestone labels read the bar's own fraction (or the target) as a whole percentage.
std::string percentText(float fraction) { return std::to_string(static_cast<int>(fraction * 100.0f)) + " %"; }

void loadActiveSceneAgain() {
    engine::Engine* e = engine::Engine::instance();
    if (e) e->loadScene(e->activeSceneName());
}

} // namespace

// ---------------------------------------------------------------- start-up

void Manager::start() {
    instance = this;

    StateStep first = GameConstants::step();
    if (!Services::store->hasKey(SaveKeys::LevelNo)) first.set(SaveKeys::LevelNo, 1);
    Wallet::open(first); // the labels show the balance once the step is stored
    first.set(SaveKeys::FirstTimeAds, 1);
    if (!Services::store->hasKey(SaveKeys::LevelIntervals)) first.set(SaveKeys::LevelIntervals, 5);
    GameConstants::commit(first);
    GameConstants::firstTimeAds = 1;

    lines.clear();

    currentLevel = Services::store->getInt(SaveKeys::LevelNo, 1);
    GameConstants::currentLevel = Services::store->getInt(SaveKeys::LevelNo, 1);
    levelIntervels = Services::store->getInt(SaveKeys::LevelIntervals, 0);

    // The override changes only what this scene plays; the gift bars keep the stored level.
    if (isTesting) currentLevel = testingLevel;

    if (levelNo) levelNo->text = "LEVEL " + std::to_string(currentLevel);

    progression(" Level " + std::to_string(currentLevel) + " Start");

    drawLevelBar();
    points = 100;
    chooseMode();
}

void Manager::drawLevelBar() {
    if (currentLevel > 5) {
        for (int i = 0; i < 5; ++i) {
            const std::string text = std::to_string(levelIntervels - 5 + i);
            engine::GameObject* marker = levels ? levels->child(i) : nullptr;
            if (engine::Text* t = labelOf(marker ? marker->child(1) : nullptr)) t->text = text;
            engine::GameObject* point = giftLevelbar ? giftLevelbar->child(i + 1) : nullptr;
            if (engine::Text* t = labelOf(point ? point->child(1) : nullptr)) t->text = text;
        }
    }
    if (!levels) {
        engine::Log::line("Manager: no level bar in the scene; markers not drawn");
        return;
    }
    const int p = mod5(currentLevel - 1);
    for (int i = 0; i < p; ++i) {
        engine::GameObject* marker = levels->child(i);
        if (engine::GameObject* done = marker ? marker->child(2) : nullptr) done->setActive(true);
    }
    if (engine::GameObject* marker = levels->child(p)) {
        if (engine::GameObject* highlight = marker->child(0)) highlight->setActive(true);
        marker->localScale = {1.2f, 1.2f, 1.2f};
    }
}

void Manager::chooseMode() {
    const int L = currentLevel;
    enum class Mode { TwoColumns, ThreeColumns, Side };
    Mode mode = Mode::TwoColumns;
    int rows = 3;
    GameObjectRef sideRoot;

    switch (L) {
    case 1: rows = 2; break;
    case 2: rows = 3; break;
    case 3: rows = 4; break;
    case 4: mode = Mode::ThreeColumns; break;
    default: {
        const int d = engine::Random::range(0, 7);
        if (L % 5 == 0) {
            const GameObjectRef sides[] = {colorGame,       dropTheEmoji, dropByTheme,
                                           EmojiConnection, placeEmoji,   memoryGame};
            if (d == 6)
                mode = Mode::ThreeColumns;
            else {
                mode = Mode::Side;
                sideRoot = sides[d];
            }
        } else {
            rows = d == 0 ? 2 : (d == 2 || d == 4) ? 4 : 3;
        }
    }
    }

    switch (mode) {
    case Mode::TwoColumns:
        noOfElements = rows;
        is3by3 = true;
        setActive(game3x3, true);
        break;
    case Mode::ThreeColumns:
        noOfElements = 3;
        is3by3by3 = true;
        setActive(game3x3x3, true);
        break;
    case Mode::Side:
        if (sideRoot)
            sideRoot->setActive(true);
        else
            engine::Log::line("Manager: the side game drawn for level " + std::to_string(L) + " is not in the scene");
        break;
    }
}

engine::Routine Manager::scrollLevelBar() {
    return chainLink(0.01f, [this] {
        if (!scrolling || !levels || levels->childCount() == 0) return false;
        const float target = static_cast<float>(currentLevel - 1) / static_cast<float>(levels->childCount());
        // The bar stops at 1, so a target beyond it would otherwise chain for ever.
        if (scrolling->value() > target || scrolling->value() >= 1.0f) return false;
        scrolling->setValue(scrolling->value() + 0.01f);
        return true;
    });
}

// ---------------------------------------------------------------- reports and judging

void Manager::updatePoints(engine::GameObject* i1, engine::GameObject* i2, bool matched, engine::GameObject* line) {
    // A connection taken back has had its line destroyed.
    std::erase_if(lines, [](const lineDetails& d) { return !d.line; });

    itemFound = false;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].item1 == i1 || lines[k].item2 == i2) {
            itemFound = true;
            existingLineIndex = static_cast<int>(k);
            break;
        }
    }
    if (itemFound) {
        lineDetails& d = lines[static_cast<size_t>(existingLineIndex)];
        d.line = line;
        d.item1 = i1;
        d.item2 = i2;
        d.isMatched = matched;
        itemFound = false;
    } else {
        lineDetails d;
        d.line = line;
        d.isMatched = matched;
        d.item1 = i1;
        d.item2 = i2;
        lines.push_back(d);
    }

    const size_t complete = is3by3by3 ? 6u : static_cast<size_t>(std::max(noOfElements, 0));
    if (lines.size() == complete) WINORFAIL();

    if (hintAndAutoConnect) hintAndAutoConnect->stopHand();
}

void Manager::updatePoints(engine::GameObject* i1, engine::GameObject* i2, engine::GameObject* i3, bool matched,
                           engine::GameObject* line, engine::GameObject* line2) {
    // A triple counts only while both of its lines stand: one taken back (its
    // line destroyed) is a row still to link, not a linked one.
    std::erase_if(lines, [](const lineDetails& d) { return !d.line || !d.line2; });

    itemFound = false;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].item1 == i1 || lines[k].item2 == i2 || lines[k].item3 == i3) {
            itemFound = true;
            existingLineIndex = static_cast<int>(k);
            break;
        }
    }
    lineDetails fresh;
    lineDetails& d = itemFound ? lines[static_cast<size_t>(existingLineIndex)] : fresh;
    d.line = line;
    d.line2 = line2;
    d.item1 = i1;
    d.item2 = i2;
    d.item3 = i3;
    d.isMatched = matched;
    if (itemFound)
        itemFound = false;
    else
        lines.push_back(fresh);

    if (lines.size() == 3) WINORFAIL();

    if (hintAndAutoConnect) hintAndAutoConnect->stopHand();
}

// A wrong line is red and dashed, with a cross at its middle: told apart by its shape too.
void Manager::markWrong(engine::GameObject* line) { markLine(line, wrongMark, "WrongMark", false); }

// A won board's lines turn green, each with a tick: the success reads without its colour too.
void Manager::markRight() {
    for (lineDetails& d : lines)
        for (const Ref<engine::GameObject>& l : {d.line, d.line2}) {
            if (!l) continue;
            if (auto* img = l->getComponent<engine::Image>(); img && !greenLine.empty()) img->picture = greenLine;
            markLine(l.get(), rightMark, "RightMark", true);
        }
}

// The mark goes beside the line, or, when its template has a layer of its own, into that layer.
void Manager::markLine(engine::GameObject* line, const GameObjectRef& markTemplate, const char* name, bool ownLayer) {
    if (!line || !markTemplate || !line->parent()) return;
    engine::GameObject* layer = ownLayer ? markTemplate->parent() : line->parent();
    if (!layer) return;
    const engine::Rect r = line->localRect();
    // A cross sits at the middle; a tick nearer the line's start, so two won lines that cross keep a tick each.
    const float along = ownLayer ? 0.3f : 0.5f;
    const engine::Vec2 mid = line->worldMatrix().apply({r.x + r.w * along, r.y + r.h * 0.5f});
    engine::GameObject* mark = engine::instantiate(*markTemplate, layer);
    if (!mark) return;
    mark->name = name;
    mark->setPosition({mid.x, mid.y, 0});
    mark->setActive(true);
}

void Manager::WINORFAIL() {
    // A won board is judged once: a link redrawn before the win panel opens must
    // neither fail it nor count the board a second time.
    if (once) return;

    SoundManager::play(&SoundManager::pauseBGMusic);

    if (GameConstants::interAdCounter <= 3) GameConstants::interAdCounter += 1;
    if (GameConstants::rewardedInterAdCounter <= 3) GameConstants::rewardedInterAdCounter += 1;

    for (lineDetails& d : lines) {
        if (d.isMatched) continue;
        if (d.line)
            if (auto* img = d.line->getComponent<engine::Image>()) img->picture = redLine;
        if (d.line2)
            if (auto* img = d.line2->getComponent<engine::Image>()) img->picture = redLine;
        markWrong(d.line.get());
        markWrong(d.line2.get());
        isFailed = true;
    }

    if (isFailed) {
        progression(" Level " + std::to_string(currentLevel) + " Failed");
        showInterstitial();
        setActive(failedPanel, true);
        SoundManager::play(&SoundManager::PlayLoseVOSound);
        return;
    }

    markRight();

    // The board counter and, the first time, the whole win go into one step:
    // from here on the level counts as won, even if the app is closed.
    StateStep step = GameConstants::step();
    if (is3by3) step.set(SaveKeys::Game3x3No, saturatingAdd(step.get(SaveKeys::Game3x3No, 0), 1));
    if (is3by3by3) step.set(SaveKeys::Game3x3x3No, saturatingAdd(step.get(SaveKeys::Game3x3x3No, 0), 1));
    if (!once && !winStored_) storeWin(step);
    GameConstants::commit(step);
    if (is3by3) GameConstants::Game3x3No = Services::store->getInt(SaveKeys::Game3x3No, 0);
    if (is3by3by3) GameConstants::Game3x3x3No = Services::store->getInt(SaveKeys::Game3x3x3No, 0);

    // Every fourth finished level offers a rewarded interstitial before the win panel;
    // not on a device that gets no ads, where the promised ad would never come.
    if (GameConstants::rewardedInterAdCounter % 4 == 0 && AdsManager::Instance && AdsManager::Instance->canCAllAds &&
        !once) {
        once = true;
        setActive(rewardedInterAdPanel, true);
    } else if (!once) {
        once = true;
        startWinPanel();
    }
}

// The gifts whose milestone bar reaches 100 % when level C is won, judged
// exactly as the bars judge it when they run.
static std::vector<int> milestoneGiftsWonAt(const std::vector<Gifts>& gifts, int C) {
    std::vector<int> won;
    for (size_t i = 0; i < gifts.size(); ++i) {
        const Gifts& g = gifts[i];
        const bool current =
            i == 0 ? C <= g.progressionLvls : gifts[i - 1].progressionLvls < C && C <= g.progressionLvls;
        if (!current || g.levelsToUnlock == 0) continue;
        const float fillImg =
            static_cast<float>(g.levelsToUnlock - (g.progressionLvls - C)) / static_cast<float>(g.levelsToUnlock);
        if (fillImg == 1.0f) won.push_back(g.giftId);
    }
    return won;
}

// A milestone gives its own item, or, when the player already owns it (bought
// in the shop, say), the next one after it they do not own yet, round the
// list; -1 when they own them all. Without a list the milestone's item stands.
static int giftNotOwned(StateStep& step, int id, const std::vector<GiftItem>& items, std::string (*unlockedKey)(int)) {
    auto owned = [&](int i) {
        return (i >= 0 && i < static_cast<int>(items.size()) && items[static_cast<size_t>(i)].free) ||
               step.get(unlockedKey(i), 0) == 1;
    };
    const int n = static_cast<int>(items.size());
    if (n == 0 || id < 0 || id >= n) return owned(id) ? -1 : id;
    for (int k = 0; k < n; ++k) {
        const int i = (id + k) % n;
        if (!owned(i)) return i;
    }
    return -1;
}

void Manager::storeWin(StateStep& step) {
    winStored_ = true;
    storedPoints_ = points;
    giftStillToShow_ = mod5(currentLevel) == 0 ? kCoinGift : 0;
    Wallet::earn(step, static_cast<int64_t>(points) + giftStillToShow_);
    step.set(SaveKeys::LevelNo, saturatingAdd(currentLevel, 1));
    if (currentLevel % 5 == 0) {
        step.set(SaveKeys::LevelIntervals, saturatingAdd(step.get(SaveKeys::LevelNo, 0), 5));
        levelIntervels = step.get(SaveKeys::LevelIntervals, 0);
    }
    for (int id : milestoneGiftsWonAt(musicGifts, GameConstants::currentLevel)) {
        musicGiftGranted_ = giftNotOwned(step, id, musicItems, SaveKeys::musicUnlocked);
        if (musicGiftGranted_ < 0) continue;
        step.set(SaveKeys::musicUnlocked(musicGiftGranted_), 1).set(SaveKeys::CurrentMusic, musicGiftGranted_);
        GameConstants::MusicToUnlock = musicGiftGranted_;
        GameConstants::currentMusic = musicGiftGranted_;
    }
    for (int id : milestoneGiftsWonAt(wallpaperGifts, GameConstants::currentLevel)) {
        wallpaperGiftGranted_ = giftNotOwned(step, id, wallpaperItems, SaveKeys::wallpaperUnlocked);
        if (wallpaperGiftGranted_ < 0) continue;
        step.set(SaveKeys::wallpaperUnlocked(wallpaperGiftGranted_), 1)
            .set(SaveKeys::CurrentWallpaper, wallpaperGiftGranted_);
        GameConstants::wallPaperToUnlock = wallpaperGiftGranted_;
        GameConstants::currentWallPaper = wallpaperGiftGranted_;
    }
}

// The balance as the level screen shows it: what is stored, less what the
// count-up and the coin gift have yet to count in. The win panel's total
// follows the count coin by coin; the top label waits for its end.
int64_t Manager::shownCoins(bool followCount) const {
    const int64_t payShown = countUpDone_ ? storedPoints_ : followCount ? tempScore - 1 : 0;
    const int64_t payLeft = std::max<int64_t>(0, storedPoints_ - payShown);
    return static_cast<int64_t>(GameConstants::score) - payLeft - giftStillToShow_;
}

void Manager::showCoins() {
    setLabel(score, shownCoins(false));
    setLabel(winPanelTotalCoins, shownCoins(true));
}

void Manager::raisePay(int newPoints) {
    const int32_t before = storedPoints_;
    points = newPoints;
    if (!winStored_ || countUpDone_ || newPoints <= before) return;
    storedPoints_ = newPoints;
    Wallet::earn(static_cast<int64_t>(newPoints) - before);
}

void Manager::showWin() { startWinPanel(); }

bool Manager::hurryWinPanel() {
    if (!winPanel || !winPanel->activeInHierarchy()) return false;
    if (nextBtn && nextBtn->activeSelf()) return false;
    // Longer than the whole sequence at its slowest (a full count-up, the bars,
    // the reveals); it ends as soon as nothing of it is left waiting.
    constexpr double kWholeSequence = 600;
    SoundManager::Hush hush;
    fastForwardRoutines(kWholeSequence);
    return true;
}

engine::RoutineHandle Manager::startWinPanel() { return startRoutine(showWinPanel()); }

engine::Routine Manager::showWinPanel() {
    progression(" Level " + std::to_string(currentLevel) + " Complete");
    co_await wait(1);
    SoundManager::play(&SoundManager::PlayWinVOSound);
    if (celebrate) celebrate();
    restoreGiftBar();
    startRoutine(musicGiftBarFiller());
    startRoutine(wallPaperGiftBarFiller());
    setActive(winPanel, true);
    SoundManager::play(&SoundManager::PlayWinPanelSound, 1);
    startRoutine(addingScore(2));
    // The next level number, its bar and the pay were stored when the board was won.
}

engine::Routine Manager::addingScore(float t) {
    co_await wait(t);
    runChain(
        0.02f,
        [this] {
            enableLabelAnimation(winPanelScore, true);
            enableLabelAnimation(winPanelTotalCoins, true);
            if (tempScore >= points) return false;
            tempScore += 1;
            setLabel(winPanelTotalCoins, shownCoins(true));
            setLabel(winPanelScore, tempScore);
            if (!playCoinsSoundOneTime) {
                playCoinsSoundOneTime = true;
                SoundManager::play(&SoundManager::PlayCoinAddingSound);
            }
            return true;
        },
        [this] { return scoreCounted(); });
}

engine::Routine Manager::scoreCounted() {
    // tempScore started at 1: this last coin makes the level pay exactly `points`.
    SoundManager::play(&SoundManager::StopCoinAddingSound);
    countUpDone_ = true;
    showCoins();
    enableLabelAnimation(score, false);
    enableLabelAnimation(winPanelScore, false);
    // The total goes on pulsing as a decoration does, on the shared beat.
    if (winPanelTotalCoins)
        if (auto* anim = winPanelTotalCoins->gameObject().getComponent<engine::Animation>())
            anim->posesPerSecond = engine::kDecorationPosesPerSecond;
    startRoutine(giftBarFiller(3));

    co_await wait(5);
    if (winPanelAnim) winPanelAnim->setTrigger("doubleRewardBtn");
    co_await wait(0.3);
    SoundManager::play(&SoundManager::PlayWinPanelSound, 5);
    if (GameConstants::interAdCounter % 4 == 0) {
        GameConstants::interAdCounter = 0;
        showInterstitial();
    }
    co_await wait(1.7);
    if (winPanelAnim) winPanelAnim->setTrigger("btnNext");
    co_await wait(0.2);
    SoundManager::play(&SoundManager::PlayWinPanelSound, 6);
}

// ---------------------------------------------------------------- coin gift bar

giftPointVal* Manager::giftPoint(int j) const {
    engine::GameObject* p = giftLevelbar ? giftLevelbar->child(j) : nullptr;
    return p ? p->getComponent<giftPointVal>() : nullptr;
}

void Manager::reachGiftPoint(int j, bool fill) {
    giftPointVal* p = giftPoint(j);
    if (!p) {
        engine::Log::line("Manager: gift bar point " + std::to_string(j) + " is missing; step skipped");
        return;
    }
    if (fill && giftFillerBar) giftFillerBar->setFillAmount(p->barVal);
    p->isComplete = true;
    if (engine::GameObject* done = p->gameObject().child(2)) done->setActive(true);
}

void Manager::restoreGiftBar() {
    int k = currentLevel % 5;
    if (k <= 0) k += 5;
    index = k - 1;
    for (int j = 1; j <= k - 1; ++j) reachGiftPoint(j, true);
}

engine::Routine Manager::giftBarFiller(float t) {
    co_await wait(t);
    if (!onceShowGiftCoinAnim) {
        onceShowGiftCoinAnim = true;
        if (winPanelAnim) winPanelAnim->setTrigger("giftbarcoin");
        co_await wait(0.2);
        SoundManager::play(&SoundManager::PlayWinPanelSound, 4);
        co_await wait(0.8);
    }

    runChain(
        0.2f,
        [this] {
            if (index >= mod5(currentLevel)) return false;
            reachGiftPoint(index + 1, true);
            index += 1;
            return true;
        },
        [this] { return giftBarFilled(); });
}

engine::Routine Manager::giftBarFilled() {
    const int a = mod5(currentLevel);
    if (a == 0) {
        if (giftPointVal* p = giftPoint(index + 1)) {
            startRoutine(fillBar(0.05f, p->barVal));
            // The gift's own point is reached too, and shows it like the others.
            if (engine::GameObject* done = p->gameObject().child(2)) done->setActive(true);
        } else
            engine::Log::line("Manager: gift bar point " + std::to_string(index + 1) + " is missing; bar not filled");
        engine::GameObject* barParent = giftLevelbar ? giftLevelbar->parent() : nullptr;
        engine::Ref<engine::Animator> barAnim(barParent ? barParent->getComponent<engine::Animator>() : nullptr);
        if (barAnim) barAnim->setTrigger("giftScaling");
        co_await wait(1);
        setActive(giftPanelCoins, true);
        co_await wait(0.2);
        giftStillToShow_ = 0; // stored with the win; now the player sees it arrive
        showCoins();
        if (barAnim) barAnim->setTrigger("btnNext");
    } else if (a == 1) {
        reachGiftPoint(1, false);
    }
}

engine::Routine Manager::fillBar(float t, float amount) {
    return chainLink(t, [this, amount] {
        if (!giftFillerBar) return false;
        // A full bar cannot rise further, so a point set above 1 ends the chain too.
        if (giftFillerBar->fillAmount() >= amount || giftFillerBar->fillAmount() >= 1.0f) return false;
        giftFillerBar->setFillAmount(giftFillerBar->fillAmount() + 0.01f);
        return true;
    });
}

// ---------------------------------------------------------------- chains

void Manager::runChain(float delay, std::function<bool()> step, std::function<engine::Routine()> then) {
    if (step())
        startRoutine(chainLink(delay, std::move(step), std::move(then)));
    else if (then)
        startRoutine(then());
}

engine::Routine Manager::chainLink(float delay, std::function<bool()> step, std::function<engine::Routine()> then) {
    co_await wait(delay);
    runChain(delay, std::move(step), std::move(then));
}

// ---------------------------------------------------------------- milestone bars

void Manager::setUpMilestoneBar(const std::vector<Gifts>& gifts, const engine::Ref<engine::Image>& bar,
                                const engine::Ref<engine::Text>& percent, const engine::Ref<engine::Text>& levelLabel,
                                bool music) {
    const int C = GameConstants::currentLevel;
    for (size_t i = 0; i < gifts.size(); ++i) {
        const Gifts& g = gifts[i];
        const bool current =
            i == 0 ? C <= g.progressionLvls : gifts[i - 1].progressionLvls < C && C <= g.progressionLvls;
        if (!current) continue;
        const int N = g.levelsToUnlock;
        const int P = g.progressionLvls;
        if (N == 0) {
            engine::Log::line(std::string("Manager: ") + (music ? "musicGifts" : "wallpaperGifts") + " entry " +
                              std::to_string(i) + " has levelsToUnlock 0; gift skipped");
            continue;
        }
        const float before = static_cast<float>(N - (P - C) - 1) / static_cast<float>(N);
        if (bar) {
            bar->setFillAmount(before);
            if (percent) percent->text = percentText(bar->fillAmount());
        }
        if (levelLabel) levelLabel->text = "UNLOCK ON LEVEL: " + std::to_string(P);
        const float fillImg = static_cast<float>(N - (P - C)) / static_cast<float>(N);
        startRoutine(music ? fillWaitMusic(fillImg, g.giftId) : fillWaitWallPaper(fillImg, g.giftId));
    }
}

engine::Routine Manager::musicGiftBarFiller() {
    co_await nextFrame();
    setUpMilestoneBar(musicGifts, musicGiftFillerBar, progressionTextMusicGift, levelToUnlockTextMusicGift, true);
}

engine::Routine Manager::wallPaperGiftBarFiller() {
    co_await nextFrame();
    setUpMilestoneBar(wallpaperGifts, wallpaperGiftFillerBar, progressionTextWallPaperGift, levelToUnlockTextWallpaper,
                      false);
}

engine::Routine Manager::fillWaitMusic(float fillImg, int giftId) {
    co_await wait(3.8);
    if (winPanelAnim) winPanelAnim->setTrigger("giftbar2&3");
    SoundManager::play(&SoundManager::PlayWinPanelSound, 2);
    co_await wait(1);
    SoundManager::play(&SoundManager::PlayWinPanelSound, 2);
    co_await wait(1);
    SoundManager::play(&SoundManager::PlayWinPanelSound, 3);
    startRoutine(fillingGiftPanelBar(true, fillImg, giftId));
}

engine::Routine Manager::fillWaitWallPaper(float fillImg, int giftId) {
    co_await wait(6.5);
    SoundManager::play(&SoundManager::PlayWinPanelSound, 3);
    startRoutine(fillingGiftPanelBar(false, fillImg, giftId));
}

// One step of a milestone bar's rise; true when the bar has reached its target
// (and has been set to it). Without a bar the rise is skipped, the grant is not.
bool Manager::stepMilestoneBar(const engine::Ref<engine::Image>& bar, const engine::Ref<engine::Text>& percent,
                               float fillImg) {
    if (bar && fillImg > bar->fillAmount()) {
        bar->setFillAmount(bar->fillAmount() + 0.01f);
        if (percent) percent->text = percentText(bar->fillAmount());
        return false;
    }
    if (bar) bar->setFillAmount(fillImg);
    if (percent) percent->text = percentText(fillImg);
    return true;
}

// The milestone bar of the music or the wallpaper gift rises to fillImg; a
// full bar grants the gift and shows its panel.
engine::Routine Manager::fillingGiftPanelBar(bool music, float fillImg, int giftId) {
    return chainLink(0.03f, [this, music, fillImg, giftId] {
        const bool reached = music ? stepMilestoneBar(musicGiftFillerBar, progressionTextMusicGift, fillImg)
                                   : stepMilestoneBar(wallpaperGiftFillerBar, progressionTextWallPaperGift, fillImg);
        if (!reached) return true;
        if (fillImg == 1.0f) grantMilestoneGift(music, giftId);
        return false;
    });
}

void Manager::grantMilestoneGift(bool music, int /*giftId*/) {
    // The unlock and the selection were stored with the win; the panel shows
    // them, by name. A milestone that found nothing left to give opens none.
    const int id = music ? musicGiftGranted_ : wallpaperGiftGranted_;
    if (id < 0) {
        engine::Log::line(std::string("Manager: every ") + (music ? "track" : "wallpaper") +
                          " is owned already; no gift panel");
        return;
    }
    nameGift(music, id);
    if (music) {
        setActive(giftPanelMusic, true);
    } else {
        if (changeGiftPanelWallpaper) changeGiftPanelWallpaper->changeWallpaper();
        setActive(giftPanelWallpaper, true);
    }
}

void Manager::nameGift(bool music, int id) {
    const std::vector<GiftItem>& items = music ? musicItems : wallpaperItems;
    const Ref<engine::Text>& label = music ? giftMusicText : giftWallpaperText;
    if (!label || id < 0 || id >= static_cast<int>(items.size())) return;
    const std::string& name = items[static_cast<size_t>(id)].name;
    label->text = music ? "\"" + name + "\" is yours.\nIt plays in your next level!" : name + " is yours!";
}

// ---------------------------------------------------------------- buttons

void Manager::playClick() { SoundManager::playClick(); }

void Manager::restart() {
    playClick();
    loadActiveSceneAgain();
}

void Manager::NextClick() {
    playClick();
    loadActiveSceneAgain();
}

void Manager::skipLevel() {
    StateStep step = GameConstants::step();
    step.set(SaveKeys::LevelNo, saturatingAdd(currentLevel, 1));
    if (currentLevel % 5 == 0) step.set(SaveKeys::LevelIntervals, saturatingAdd(step.get(SaveKeys::LevelNo, 0), 5));
    GameConstants::commit(step);
    if (currentLevel % 5 == 0) levelIntervels = Services::store->getInt(SaveKeys::LevelIntervals, 0);
    loadActiveSceneAgain();
}

void Manager::pause() {
    SoundManager::play(&SoundManager::pauseBGMusic);
    SoundManager::playClick();
    showInterstitial();
    setActive(pausePanel, true);
}

void Manager::resume() {
    SoundManager::play(&SoundManager::resumeBGMusic);
    SoundManager::playClick();
    setActive(pausePanel, false);
}

void Manager::onHomeClick() {
    playClick();
    if (engine::Engine* e = engine::Engine::instance()) e->loadScene("MainMenu");
}

void Manager::giveDoubleReward(int reward) {
    Wallet::grantCoins(reward); // the balance labels follow
    setLabel(winPanelScore, reward * 2);
}

bool Manager::judged() const { return once || isFailed; }

void Manager::hintStep(bool spend) {
    playClick();
    if (hintShowing) return;
    // A hint that could show nothing costs nothing and offers nothing to buy.
    if (judged() || (hintAndAutoConnect && !hintAndAutoConnect->canShowHint())) return;
    if (GameConstants::hints > 0) {
        // Without a board driver nothing would show, so nothing is spent either.
        if (!hintAndAutoConnect) {
            engine::Log::line("Manager: no hint driver on this board; hint skipped");
            return;
        }
        if (spend) GameConstants::UpdateHint(-1);
        hintAndAutoConnect->onHintClicked();
    } else {
        hintClicked = true;
        setActive(powerUpPanel, true);
    }
}

void Manager::showHint() { hintStep(true); }

void Manager::showFirstTimeHint() { hintStep(false); }

void Manager::AutoConnect() {
    playClick();
    // Likewise an auto-fill with no row left to link.
    if (judged() || (hintAndAutoConnect && !hintAndAutoConnect->canAutoConnect())) return;
    if (GameConstants::autoFill > 0) {
        if (!hintAndAutoConnect) {
            engine::Log::line("Manager: no auto-fill driver on this board; auto-fill skipped");
            return;
        }
        GameConstants::UpdateAutoFill(-1);
        hintAndAutoConnect->onAutoConnect();
    } else {
        autoFillClicked = true;
        setActive(powerUpPanel, true);
    }
}

void Manager::OnClosePowerUpClicked() {
    playClick();
    hintClicked = false;
    autoFillClicked = false;
    setActive(powerUpPanel, false);
}

void Manager::coinsOnVideo() {
    playClick();
    Wallet::earn(200);
    setActive(notEnoughCoinsPanel, false);
}

void Manager::OnNoCoinsPanelClose() {
    playClick();
    setActive(notEnoughCoinsPanel, false);
}
