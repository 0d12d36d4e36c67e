// Engine semantics the game relies on: references, lifecycle, routines,
// scenes, pointer dispatch, triggers, layout and transforms.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/UI.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Runs a real engine through the Harness and checks what game code can observe of it. A typical
// test registers a scene with a builder, loads it, then steps frames or feeds pointer input and
// compares what small recording behaviours noted. Lifecycle callbacks go to this one shared
// journal, which the fixture empties before each of its tests and which tests empty again just
// before the stretch they check. Pointer and trigger recorders keep their notes in a log or
// counters belonging to the single test. The random number test at the end needs no engine and
// stands outside the fixture.
std::vector<std::string> journal;

// Notes lifecycle callbacks as "id:callback" strings, so one comparison checks both which
// callbacks ran and in what order across objects. Updates are only counted, because a line per
// frame would bury the order being checked.
struct Recorder : Behaviour {
    std::string id;
    // The id comes in through the constructor because addComponent at run time calls awake before
    // it returns; an id assigned afterwards would be too late for the first two entries.
    explicit Recorder(std::string i = "r") : id(std::move(i)) {}
    void awake() override { journal.push_back(id + ":awake"); }
    void onEnable() override { journal.push_back(id + ":enable"); }
    void start() override { journal.push_back(id + ":start"); }
    void update() override { ++updates; }
    void onDisable() override { journal.push_back(id + ":disable"); }
    void onDestroy() override { journal.push_back(id + ":destroy"); }
    int updates = 0;
};

struct Counter : Behaviour {
    int ticks = 0;
    double lastAt = -1;
    // Never finishes by itself, so it ends only when the engine drops it. It touches members after
    // each wait, which means it must not be resumed once its component is gone.
    Routine count(double every) {
        for (;;) {
            co_await wait(every);
            ++ticks;
            lastAt = Time::time;
        }
    }
    // The pointer is held across the wait, so the int must outlive any possible resumption. The
    // tests pass a local of their own, which can still be read after the component has been
    // destroyed.
    Routine once(double after, int* flag) {
        co_await wait(after);
        *flag = 1;
    }
    Routine frames(int* n) {
        for (;;) {
            co_await nextFrame();
            ++*n;
        }
    }
};

struct PointerLog : Behaviour,
                    PointerEnterHandler,
                    PointerExitHandler,
                    PointerDownHandler,
                    PointerUpHandler,
                    PointerClickHandler,
                    BeginDragHandler,
                    DragHandler,
                    EndDragHandler {
    // The scene builder must set this before any pointer event arrives, since put() writes through
    // it unchecked.
    std::vector<std::string>* log = nullptr;
    void put(const std::string& s) { log->push_back(gameObject().name + ":" + s); }
    void onPointerEnter(PointerEvent&) override { put("enter"); }
    void onPointerExit(PointerEvent&) override { put("exit"); }
    void onPointerDown(PointerEvent&) override { put("down"); }
    void onPointerUp(PointerEvent& e) override {
        // Names the object under the pointer at release, which need not be the receiver: a press
        // on A released over B gives "A:up@B".
        put(std::string("up@") + (e.currentHit ? e.currentHit->name : "none"));
    }
    void onPointerClick(PointerEvent&) override { put("click"); }
    void onBeginDrag(PointerEvent&) override { put("begin"); }
    void onDrag(PointerEvent&) override { ++drags; }
    void onEndDrag(PointerEvent&) override { put("end"); }
    int drags = 0;
};

// Enters and exits count changes of overlap, stays count frames of overlap, so comparing the three
// shows on which frame each callback came.
struct TriggerLog : Behaviour, TriggerHandler {
    int enters = 0, stays = 0, exits = 0;
    void onTriggerEnter2D(BoxCollider2D&) override { ++enters; }
    void onTriggerStay2D(BoxCollider2D&) override { ++stays; }
    void onTriggerExit2D(BoxCollider2D&) override { ++exits; }
};

GameObject* makeCanvas(Scene& s) {
    GameObject* c = s.createObject("Canvas");
    c->addComponent<Canvas>();
    return c;
}

// The position is local to the parent, and under a canvas it is measured from the centre. The
// Image is what pointer hits are tested against, so an object made without one would not serve the
// pointer tests.
GameObject* box(Scene& s, GameObject* parent, const std::string& name, Vec2 pos, Vec2 size = {200, 200}) {
    GameObject* g = s.createObject(name, parent);
    g->localPosition = {pos.x, pos.y, 0};
    g->size = size;
    g->addComponent<Image>()->picture = "#rect";
    return g;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    Harness h;
    // Looks the scene up on each call, so it follows a load. A reference kept from before h.load
    // would point at the scene that was replaced.
    Scene& scene() { return *h.engine().activeScene(); }
    void emptyScene(std::function<void(Scene&)> build = {}) {
        // The builder is captured by value because the engine keeps this lambda after emptyScene
        // has returned. An empty function is allowed and gives a scene with no objects.
        h.engine().addScene("Test", [build](Scene& s) {
            if (build) build(s);
        });
        h.load("Test");
    }
};

} // namespace

TEST_F(EngineTest, RefTurnsAbsentAtOnceAndStaysAbsentAfterSlotReuse) {
    emptyScene();
    GameObject* a = scene().createObject("a");
    Ref<GameObject> ra(a);
    // Read before destroy, because the pointer may not be used once the next step has reclaimed
    // the object.
    uint32_t slot = a->slot();
    destroy(a);
    EXPECT_FALSE(ra) << "absent at once, before the frame reclaims it";
    h.step();
    // Create objects until the old slot is reused: the old Ref must stay absent.
    std::vector<GameObject*> made;
    // The empty check must come first, since back() on an empty vector is undefined. It also makes
    // the loop run at least once, so back() is valid below. The limit of 64 turns a slot that is
    // never reused into a failed assertion instead of an endless loop.
    for (int i = 0; i < 64 && (made.empty() || made.back()->slot() != slot); ++i)
        made.push_back(scene().createObject("b"));
    ASSERT_EQ(made.back()->slot(), slot) << "the slot should be reused";
    EXPECT_FALSE(ra);
    // A new Ref to the same slot is present while the old one is absent, so a Ref has to tell
    // successive occupants of a slot apart; the slot number alone is not enough.
    EXPECT_TRUE(Ref<GameObject>(made.back()));
}

TEST_F(EngineTest, RefsToComponentsAndChildrenDieWithTheirObjectAndWithTheScene) {
    emptyScene();
    GameObject* a = scene().createObject("a");
    GameObject* kid = scene().createObject("kid", a);
    Ref<Recorder> rec(kid->addComponent<Recorder>("k"));
    Ref<GameObject> rkid(kid);
    destroy(a);
    EXPECT_FALSE(rec);
    EXPECT_FALSE(rkid);
    // No frame has run since destroy(a), so onDestroy is called inside destroy itself, and for
    // children too.
    EXPECT_EQ(journal.back(), "k:destroy");

    GameObject* b = scene().createObject("b");
    Ref<GameObject> rb(b);
    h.engine().addScene("Other", [](Scene&) {});
    h.load("Other");
    EXPECT_FALSE(rb) << "unloading a scene makes its objects absent";
}

TEST_F(EngineTest, LifecycleOrderOnLoadActivationAndDestroy) {
    h.engine().addScene("L", [](Scene& s) {
        GameObject* root = s.createObject("root");
        root->addComponent<Recorder>("a");
        GameObject* hidden = s.createObject("hidden", root);
        hidden->setActive(false);
        hidden->addComponent<Recorder>("h");
    });
    h.load("L");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:awake", "a:enable"}));
    // Loading wakes and enables but does not start; start waits for the first frame after it.
    h.step();
    EXPECT_EQ(journal.back(), "a:start");
    journal.clear();
    GameObject* hidden = h.find("root/hidden");
    hidden->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"h:awake", "h:enable"})) << "awake and onEnable run at once";
    h.step();
    EXPECT_EQ(journal.back(), "h:start") << "start runs before the first update";
    // Exactly one update after one step: start and the first update share a frame, so activation
    // costs no frame of delay.
    EXPECT_EQ(hidden->getComponent<Recorder>()->updates, 1);
    journal.clear();
    h.find("root")->setActive(false); // cascades to the child
    // Going to sleep runs from the child up to the parent, the reverse of waking below, so a
    // child's onDisable runs before its parent's.
    EXPECT_EQ(journal, (std::vector<std::string>{"h:disable", "a:disable"}));
    journal.clear();
    h.find("root")->setActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:enable", "h:enable"})) << "awake only once";
    int before = hidden->getComponent<Recorder>()->updates;
    hidden->getComponent<Recorder>()->setEnabled(false);
    h.step();
    EXPECT_EQ(hidden->getComponent<Recorder>()->updates, before) << "a disabled behaviour gets no update";
}

TEST_F(EngineTest, ComponentsAddedAndRemovedAtRunTime) {
    emptyScene();
    GameObject* g = scene().createObject("g");
    auto* r = g->addComponent<Recorder>("x");
    EXPECT_EQ(journal, (std::vector<std::string>{"x:awake", "x:enable"}));
    Ref<Recorder> ref(r);
    // Removal takes effect within the call: the Ref, the lookup and the callback are all checked
    // without a step. The raw pointer must not be used after this.
    g->removeComponent(r);
    EXPECT_FALSE(ref);
    EXPECT_EQ(g->getComponent<Recorder>(), nullptr);
    EXPECT_EQ(journal.back(), "x:destroy");
}

TEST_F(EngineTest, RoutinesFollowGameTimeAndEndWithDeactivationDestructionAndUnload) {
    emptyScene();
    GameObject* g = scene().createObject("g");
    auto* c = g->addComponent<Counter>();
    double t0 = h.now();
    // Waits of 0.5 end at 0.5 and 1.0, so one second gives two ticks, the second on the very last
    // frame. The time is compared with t0 because the clock need not stand at zero after the load.
    c->startRoutine(c->count(0.5));
    h.advance(1.0);
    EXPECT_EQ(c->ticks, 2);
    EXPECT_NEAR(c->lastAt - t0, 1.0, 1e-6);
    // Switched off and on again with no frame between. The routine is still lost, and reactivation
    // does not bring it back: another second, worth two ticks, adds none.
    g->setActive(false);
    g->setActive(true);
    h.advance(1.0);
    EXPECT_EQ(c->ticks, 2) << "deactivation stops its routines";

    int fired = 0;
    RoutineHandle hd = c->startRoutine(c->once(0.2, &fired));
    c->stopRoutine(hd);
    h.advance(0.5);
    EXPECT_EQ(fired, 0) << "a stopped routine never resumes";

    int frames = 0;
    c->startRoutine(c->frames(&frames));
    h.step();
    h.step();
    EXPECT_EQ(frames, 2) << "nextFrame resumes once per frame";
    destroy(g);
    h.step();
    EXPECT_EQ(frames, 2);

    GameObject* k = scene().createObject("k");
    auto* kc = k->addComponent<Counter>();
    Ref<Counter> kept(kc);
    int firedAfterUnload = 0;
    kc->startRoutine(kc->count(0.1));
    // The ticks of kc can't be read after the unload, as the component is gone. This second
    // routine writes to a local of the test instead, so a late resumption would still show.
    kc->startRoutine(kc->once(0.2, &firedAfterUnload));
    h.engine().addScene("Next", [](Scene&) {});
    h.load("Next");
    h.advance(0.5); // would crash or tick on a freed owner if the unload left it running
    EXPECT_FALSE(kept) << "the unload ends the scene's behaviours";
    EXPECT_EQ(firedAfterUnload, 0) << "and their routines with them";
}

TEST_F(EngineTest, UnloadingASceneEndsEachRootInOrderAndKeepsPersistentOnes) {
    h.engine().addScene("Two", [](Scene& s) {
        s.createObject("first")->addComponent<Recorder>("a");
        GameObject* second = s.createObject("second");
        s.createObject("kid", second)->addComponent<Recorder>("k");
        s.createObject("kept")->addComponent<Recorder>("p");
        GameObject* asleep = s.createObject("asleep");
        asleep->setActive(false);
        asleep->addComponent<Recorder>("z");
    });
    h.engine().addScene("Empty", [](Scene&) {});
    h.load("Two");
    h.engine().markPersistent(h.find("kept"));
    h.step(); // start has run
    journal.clear();
    h.load("Empty");
    // Each root is finished, disable then destroy, before the next begins; it is not all disables
    // followed by all destroys. The kept object's "p" is missing because a persistent object is
    // not even disabled by the load.
    EXPECT_EQ(journal, (std::vector<std::string>{"a:disable", "a:destroy", "k:disable", "k:destroy"}))
        << "a behaviour that never woke gets no callbacks";
    ASSERT_NE(h.find("kept"), nullptr);
    EXPECT_TRUE(h.find("kept")->getComponent<Recorder>()->isActiveAndEnabled());
}

TEST_F(EngineTest, SetParentMovesTheObjectAndItsActivationFollowsTheNewParent) {
    emptyScene();
    GameObject* off = scene().createObject("off");
    off->localPosition = {100, 50, 0};
    off->setActive(false);
    GameObject* g = scene().createObject("g");
    g->localPosition = {300, 400, 0};
    GameObject* kid = scene().createObject("kid", g);
    // The recorder sits on the child of the moved object, although its id is "g", so the entries
    // below prove that activation passes down through g to its descendants.
    kid->addComponent<Recorder>("g");
    journal.clear();

    // Keeping the world position rewrites the local one: 300 - 100 = 200 and 400 - 50 = 350. That
    // is why x reads 200 once the object is moved out again without keeping it.
    g->setParent(off, true);
    EXPECT_EQ(g->parent(), off);
    EXPECT_EQ(off->findChild("g"), g);
    EXPECT_EQ(scene().roots().size(), 1u) << "taken out of the roots";
    EXPECT_NEAR(g->position().x, 300, 1e-3);
    EXPECT_NEAR(g->position().y, 400, 1e-3);
    EXPECT_EQ(journal, (std::vector<std::string>{"g:disable"})) << "under an inactive parent it goes to sleep";

    kid->setParent(kid);
    // kid is two levels below off, so refusing this takes a walk up all ancestors, not a look at
    // the direct parent. Accepting it would close a loop and cut the group off from the roots.
    off->setParent(kid);
    EXPECT_EQ(off->parent(), nullptr) << "never under itself or its own child";

    journal.clear();
    g->setParent(nullptr);
    EXPECT_EQ(g->parent(), nullptr);
    EXPECT_EQ(off->childCount(), 0);
    ASSERT_EQ(scene().roots().size(), 2u);
    // An object that loses its parent joins the end of the roots, behind those already there.
    EXPECT_EQ(scene().roots().back().get(), g);
    EXPECT_NEAR(g->position().x, 200, 1e-3) << "without keepWorldPosition the local position stays";
    EXPECT_EQ(journal, (std::vector<std::string>{"g:enable"}));
}

TEST_F(EngineTest, StartingARoutineOnAnInactiveObjectIsRefused) {
    emptyScene();
    GameObject* g = scene().createObject("g");
    auto* c = g->addComponent<Counter>();
    g->setActive(false);
    // The handle tests false, which is how a caller learns that nothing was started.
    EXPECT_FALSE(c->startRoutine(c->count(0.1)));
}

TEST_F(EngineTest, SiblingOrderMovesChildren) {
    emptyScene();
    GameObject* p = scene().createObject("p");
    for (const char* n : {"a", "b", "c", "d"}) scene().createObject(n, p);
    auto names = [&] {
        std::string s;
        for (auto& c : p->children()) s += c->name;
        return s;
    };
    // The index counts places in the finished order: taking "a" out of "abcd" leaves "bcd", and
    // putting it back at 2 gives "bcad". An index past the end, such as 99 below, means last.
    p->findChild("a")->setSiblingIndex(2);
    EXPECT_EQ(names(), "bcad");
    p->findChild("d")->setAsFirstSibling();
    EXPECT_EQ(names(), "dbca");
    p->findChild("b")->setSiblingIndex(99);
    EXPECT_EQ(names(), "dcab");
    EXPECT_EQ(p->findChild("a")->siblingIndex(), 2);
}

TEST_F(EngineTest, PointerClickDragAndReleaseElsewhere) {
    std::vector<std::string> log;
    h.engine().addScene("P", [&](Scene& s) {
        GameObject* c = makeCanvas(s);
        // The x values become offsets from the canvas centre: -240 for A and 160 for B. At 200
        // wide, the boxes span 200 to 400 and 600 to 800, and the gap between them makes A's exit
        // come before B's enter.
        for (auto [n, x] : {std::pair{"A", 300.0f}, std::pair{"B", 700.0f}}) {
            GameObject* g = box(s, c, n, {x - 540, 0});
            g->addComponent<PointerLog>()->log = &log;
        }
    });
    h.load("P");
    GameObject* a = h.find("Canvas/A");
    GameObject* b = h.find("Canvas/B");

    h.tap(a);
    EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "A:down", "A:up@A", "A:click"}));

    log.clear();
    h.drag(a, b);
    // The pressed object keeps the drag and the release; B is entered during the drag.
    EXPECT_EQ(log, (std::vector<std::string>{"A:down", "A:begin", "A:exit", "B:enter", "A:up@B", "A:end"}));
    EXPECT_GT(a->getComponent<PointerLog>()->drags, 3);

    log.clear();
    Vec2 pa = Harness::screenPoint(a);
    h.pointerDown(pa);
    h.pointerMove(pa + Vec2{3, 0}); // below the drag threshold
    h.pointerUp(pa + Vec2{3, 0});
    // The pointer still rests on B from the drag, hence "B:exit" first. A move of 3 starts no
    // drag, so a slightly unsteady tap still counts as a click.
    EXPECT_EQ(log, (std::vector<std::string>{"B:exit", "A:enter", "A:down", "A:up@A", "A:click"}));
    EXPECT_TRUE(h.engine().primaryReleasedThisFrame());
    h.step();
    EXPECT_FALSE(h.engine().primaryReleasedThisFrame());
}

TEST_F(EngineTest, TopmostImageTakesTheHitAndImagesCanOptOut) {
    std::vector<std::string> log;
    h.engine().addScene("P", [&](Scene& s) {
        GameObject* c = makeCanvas(s);
        box(s, c, "Under", {0, 0})->addComponent<PointerLog>()->log = &log;
        // Same place and size as Under but created later, so as the later sibling it lies on top.
        GameObject* over = box(s, c, "Over", {0, 0});
        over->addComponent<PointerLog>()->log = &log;
    });
    h.load("P");
    h.tap(h.find("Canvas/Over"));
    EXPECT_EQ(log.back(), "Over:click");
    h.find("Canvas/Over")->getComponent<Image>()->raycastTarget = false;
    log.clear();
    // The tap aims at the object's place on the screen, not at the object itself, so with Over
    // opted out the press falls through to Under.
    h.tap(h.find("Canvas/Over"));
    EXPECT_EQ(log.back(), "Under:click");
}

TEST_F(EngineTest, DestroyingTheTappedObjectFromItsOwnClickIsSafe) {
    h.engine().addScene("P", [](Scene& s) {
        GameObject* c = makeCanvas(s);
        GameObject* g = box(s, c, "Btn", {0, 0});
        auto* b = g->addComponent<Button>();
        b->addListener([g] { destroy(g); });
        // No Recorder exists in this scene, so an entry in the journal can only mean that this
        // second listener ran after the first destroyed the button.
        b->addListener([] { journal.push_back("second action"); });
    });
    h.load("P");
    h.advance(Button::kSettleSeconds);
    h.tap(h.find("Canvas/Btn"));
    EXPECT_EQ(h.find("Canvas/Btn"), nullptr);
    EXPECT_TRUE(journal.empty()) << "actions stop once the button is gone";
}

TEST_F(EngineTest, TriggersReportOverlapsEveryFrame) {
    TriggerLog* log = nullptr;
    h.engine().addScene("T", [&](Scene& s) {
        GameObject* c = makeCanvas(s);
        GameObject* a = box(s, c, "A", {0, 0}, {100, 100});
        a->addComponent<BoxCollider2D>();
        log = a->addComponent<TriggerLog>();
        box(s, c, "B", {300, 0}, {100, 100})->addComponent<BoxCollider2D>();
    });
    h.load("T");
    h.advance(0.1);
    EXPECT_EQ(log->stays, 0);
    // Boxes 100 wide overlap when their centres are less than 100 apart: 300 was clear, 50
    // overlaps by half.
    h.find("Canvas/B")->localPosition = {50, 0, 0};
    h.advance(0.1); // 6 frames
    EXPECT_EQ(log->enters, 1);
    // Six stays in six frames means the frame of the enter also reports a stay. The frame of the
    // exit does not, so the count is still 6 after the collider is disabled.
    EXPECT_EQ(log->stays, 6);
    h.find("Canvas/B")->getComponent<BoxCollider2D>()->setEnabled(false);
    h.step();
    EXPECT_EQ(log->exits, 1);
    EXPECT_EQ(log->stays, 6);
}

// A behaviour that keeps its object across loads from its first awake, as the
// reminder scheduler does.
struct KeepsItself : Behaviour {
    int* awakes = nullptr;
    void awake() override {
        ++*awakes;
        // Marking the object persistent takes it out of the scene's roots while the engine is
        // still going through them to wake them. A walk that ignored this would step over the next
        // root.
        Engine::instance()->markPersistent(&gameObject());
    }
};

struct CountsAwake : Behaviour {
    int* awakes = nullptr;
    void awake() override { ++*awakes; }
};

TEST_F(EngineTest, AnObjectThatKeepsItselfInAwakeLeavesTheNextRootAwake) {
    int kept = 0, next = 0;
    h.engine().addScene("A", [&](Scene& s) {
        // The pointer is set after addComponent returns, and awake writes through it. This works
        // because objects made in a scene builder wake only after the builder; on a running scene
        // awake would come first.
        s.createObject("Keeper")->addComponent<KeepsItself>()->awakes = &kept;
        s.createObject("Next")->addComponent<CountsAwake>()->awakes = &next;
    });
    h.engine().addScene("B", [](Scene& s) { s.createObject("InB"); });
    h.load("A");
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(next, 1) << "the root after the one that moved must wake too";
    h.load("B");
    EXPECT_NE(h.find("Keeper"), nullptr);
    EXPECT_EQ(kept, 1) << "a kept object wakes once";
}

TEST_F(EngineTest, AsyncLoadReportsProgressAndPersistentObjectsSurvive) {
    Ref<GameObject> keeper, local;
    h.engine().addScene("A", [&](Scene& s) {
        keeper = s.createObject("Keeper");
        local = s.createObject("Local");
    });
    h.engine().addScene("B", [](Scene& s) { s.createObject("InB"); });
    h.load("A");
    h.engine().markPersistent(keeper.get());
    auto op = h.engine().loadSceneAsync("B");
    ASSERT_TRUE(op);
    std::vector<float> seen;
    // The limit of 20 frames makes a load that never completes fail the assertion below rather
    // than hang the test.
    while (!op->isDone() && seen.size() < 20) {
        h.step();
        seen.push_back(op->progress());
    }
    ASSERT_TRUE(op->isDone());
    EXPECT_GT(seen.size(), 2u) << "progress is reported over several frames";
    // Progress may stand still between frames but must not go back, and it reads exactly 1 once
    // the load is done.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    EXPECT_EQ(h.engine().activeSceneName(), "B");
    EXPECT_TRUE(keeper);
    EXPECT_FALSE(local);
    EXPECT_NE(h.find("Keeper"), nullptr);
    EXPECT_NE(h.find("InB"), nullptr);
    // Indices follow the order of registration, starting at 0, so the second scene added is 1.
    EXPECT_EQ(h.engine().sceneIndex("B"), 1);
    EXPECT_FALSE(h.engine().loadScene("Missing"));
}

TEST_F(EngineTest, EveryWayOfLoadingRefusesAnUnknownSceneAndSaysWhich) {
    emptyScene();
    struct Case {
        const char* what;
        // Some loaders return a bool and others an operation that may be null; the wrapper turns
        // both into one answer so a single loop can check them.
        std::function<bool(Engine&)> load; // true when the request was taken
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"by name", [](Engine& e) { return e.loadScene("Missing"); }, "scene 'Missing' is not in the build list"},
        {"by index", [](Engine& e) { return e.loadScene(7); }, "scene index 7 is not in the build list"},
        {"async by name", [](Engine& e) { return e.loadSceneAsync("Missing") != nullptr; },
         "scene 'Missing' is not in the build list"},
        {"async by index", [](Engine& e) { return e.loadSceneAsync(7) != nullptr; },
         "scene index 7 is not in the build list"},
        {"async by negative index", [](Engine& e) { return e.loadSceneAsync(-1) != nullptr; },
         "scene index -1 is not in the build list"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        Log::setSink([&](const std::string& l) { lines.push_back(l); });
        const bool taken = c.load(h.engine());
        // The sink refers to lines, which ends with this pass of the loop, so it must be taken out
        // before then.
        Log::setSink({});
        EXPECT_FALSE(taken) << c.what;
        EXPECT_EQ(lines, std::vector<std::string>{c.logged}) << c.what;
        // An accepted load might only take effect on a later frame, so a few are run before
        // checking that the scene stayed.
        for (int i = 0; i < 4; ++i) h.step();
        EXPECT_EQ(h.engine().activeSceneName(), "Test") << c.what << ": the scene stays";
    }
}

TEST_F(EngineTest, TransformsAndTurnAlong) {
    emptyScene();
    GameObject* p = scene().createObject("p");
    p->localPosition = {100, 100, 0};
    p->localScale = {2, 2, 1};
    p->localRotation = 90;
    GameObject* c = scene().createObject("c", p);
    c->localPosition = {10, 0, 0};
    Vec3 w = c->position();
    // Scale applies first, then rotation, then position: (10, 0) doubles to (20, 0), a quarter
    // turn makes it (0, 20), and adding (100, 100) gives (100, 120). worldToLocal undoes the same
    // steps in reverse.
    EXPECT_NEAR(w.x, 100, 1e-3);
    EXPECT_NEAR(w.y, 120, 1e-3);
    Vec3 back = p->worldToLocal(w);
    EXPECT_NEAR(back.x, 10, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
    c->turnAlong({0, -1});
    // Angles count anticlockwise from the x axis, and straight down reads as -90, not 270.
    EXPECT_NEAR(c->rotation(), -90, 1e-3);
    // Takes a world position, so the parent's transform has to be undone to store it: the world
    // origin becomes local (-50, 50) here.
    c->setPosition({0, 0, 0});
    EXPECT_NEAR(c->position().x, 0, 1e-3);
    EXPECT_NEAR(c->position().y, 0, 1e-3);
}

TEST_F(EngineTest, CanvasScalesToTheWindowAndLayoutStacksActiveChildren) {
    Harness small(1, 540, 960);
    small.engine().addScene("C", [](Scene& s) {
        GameObject* c = makeCanvas(s);
        GameObject* col = s.createObject("Col", c);
        col->size = {200, 1000};
        auto* lg = col->addComponent<LayoutGroup>();
        lg->spacing = 20;
        for (const char* n : {"a", "b", "c"}) s.createObject(n, col)->size = {100, 100};
    });
    small.load("C");
    EXPECT_FLOAT_EQ(small.engine().canvasScale(), 0.5f);
    GameObject* col = small.find("Canvas/Col");
    // Three children of 100 and two gaps of 20 take 340, centred on the column. The top edge is at
    // 170, so the first centre is at 170 - 50 = 120 and the last at -120.
    EXPECT_NEAR(col->findChild("a")->localPosition.y, 120, 1e-3);
    EXPECT_NEAR(col->findChild("c")->localPosition.y, -120, 1e-3);
    col->findChild("a")->setActive(false);
    col->findChild("c")->setSiblingIndex(0);
    small.step();
    // Two active children and one gap take 220, so the first centre is at 110 - 50 = 60. In the
    // world that is half the window height, 480, plus 60 at scale 0.5.
    EXPECT_NEAR(col->findChild("c")->localPosition.y, 60, 1e-3) << "order follows siblings, inactive skipped";
    EXPECT_NEAR(col->findChild("c")->position().y, 480 + 30, 1e-3) << "world = screen pixels";
}

TEST_F(EngineTest, InstantiateCopiesTheTreeAndItsComponents) {
    emptyScene();
    GameObject* t = scene().createObject("Template");
    t->size = {1, 8};
    t->addComponent<Image>()->picture = "#rect";
    scene().createObject("Child", t)->addComponent<Text>()->text = "hi";
    GameObject* parent = scene().createObject("Parent");
    GameObject* copy = instantiate(*t, parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), parent);
    EXPECT_EQ(copy->getComponent<Image>()->picture, "#rect");
    EXPECT_EQ(copy->findChild("Child")->getComponent<Text>()->text, "hi");
    // Changing the copy must leave the template alone, or every later copy would inherit the
    // change.
    copy->getComponent<Image>()->picture = "other";
    EXPECT_EQ(t->getComponent<Image>()->picture, "#rect");
}

TEST_F(EngineTest, FillAmountIsKeptWithinBoundsAndCropsTheDrawnPicture) {
    emptyScene([](Scene& s) {
        GameObject* c = makeCanvas(s);
        GameObject* bar = box(s, c, "Bar", {0, 0}, {400, 40});
        bar->getComponent<Image>()->fillMethod = Image::Fill::Horizontal;
    });
    auto* img = h.find("Canvas/Bar")->getComponent<Image>();
    img->setFillAmount(1.7f);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);
    img->setFillAmount(0.25f);
    h.step();
    const DrawList& dl = h.engine().drawList();
    ASSERT_EQ(dl.items.size(), 1u);
    const DrawImage& di = dl.items[0].image;
    // A quarter of 400 is 100. The picture's right edge u1 shrinks by the same share, so the image
    // is cropped and not squeezed, while pixelWidth keeps the full width.
    EXPECT_NEAR(di.corners[1].x - di.corners[0].x, 100, 1e-3);
    EXPECT_FLOAT_EQ(di.u1, 0.25f);
    EXPECT_EQ(di.pixelWidth, 400);
}

TEST(RandomTest, RangeIsUniformWithinBoundsAndRepeatsForASeed) {
    Random::seed(7);
    std::vector<int> counts(7, 0);
    std::vector<int> first;
    for (int i = 0; i < 7000; ++i) {
        int v = Random::range(0, 7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
        ++counts[static_cast<size_t>(v)];
        if (i < 20) first.push_back(v);
    }
    // 7000 draws over 7 values average 1000 each. The standard deviation is about 29, so a margin
    // of 150 catches a skewed generator without being tight.
    for (int c : counts) EXPECT_NEAR(c, 1000, 150);
    Random::seed(7);
    for (int v : first) EXPECT_EQ(Random::range(0, 7), v);
    // An empty range gives back its lower bound instead of failing.
    EXPECT_EQ(Random::range(3, 3), 3);
}
