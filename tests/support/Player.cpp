/*
 * Turns moves on the connect board into pointer drags and taps sent through the harness. Each
 * board move finds the board in play through activeSet(), pairs a left item with its partner in
 * another column by object name, and drags between the "Card" children that face() returns. No
 * board state is cached, so a call after a scene load sees the new board. A true result says that
 * the input was sent, not that the game accepted it.
 */
#include "tests/support/Player.h"

#include "connect/ItemHandler.h"

namespace testing_support {

using engine::GameObject;

GameObject* Player::activeSet() const {
    // A root that is missing or inactive in the hierarchy is passed over. Below an active root
    // activeSelf() is enough, and the first active child wins.
    for (const char* kind : {"Canvas/Board/TwoColumns", "Canvas/Board/ThreeColumns"}) {
        GameObject* root = h_.find(kind);
        if (!root || !root->activeInHierarchy()) continue;
        for (auto& set : root->children())
            if (set->activeSelf()) return set.get();
    }
    return nullptr;
}

bool Player::threeColumns() const {
    GameObject* set = activeSet();
    // The layout is read from the set itself. No board also gives false, so callers check
    // activeSet() first to tell it from a two-column board.
    return set && set->findChild("Middle");
}

std::vector<GameObject*> Player::items(const std::string& column) const {
    std::vector<GameObject*> out;
    GameObject* set = activeSet();
    GameObject* c = set ? set->findChild(column) : nullptr;
    if (c)
        for (auto& it : c->children())
            if (it->activeSelf()) out.push_back(it.get());
    return out;
}

GameObject* Player::item(const std::string& column, const std::string& name) const {
    for (GameObject* it : items(column))
        if (it->name == name) return it;
    return nullptr;
}

GameObject* Player::partner(const std::string& column, const GameObject* of) const {
    return of ? item(column, of->name) : nullptr;
}

GameObject* Player::face(GameObject* item) { return item ? item->findChild("Card") : nullptr; }

bool Player::solveBoard() {
    if (!activeSet()) return false;
    const bool three = threeColumns();
    // items() returns its own vector, so the loop does not walk the scene's child list while the
    // drags run frames.
    for (GameObject* left : items("Left")) {
        if (three) {
            GameObject* middle = partner("Middle", left);
            GameObject* right = partner("Right", left);
            if (!middle || !right) return false;
            // A row of three takes two drags, both ending on the middle card.
            h_.drag(face(left), face(middle));
            h_.drag(face(right), face(middle));
        } else {
            GameObject* right = partner("Right", left);
            if (!right) return false;
            h_.drag(face(left), face(right));
        }
    }
    return true;
}

bool Player::failBoard() {
    if (!activeSet() || threeColumns()) return false;
    auto lefts = items("Left");
    if (lefts.size() < 2) return false;
    // Both partners are looked up before the first drag, so a false result leaves the board
    // untouched.
    GameObject* r0 = partner("Right", lefts[0]);
    GameObject* r1 = partner("Right", lefts[1]);
    if (!r0 || !r1) return false;
    // With rows A, B and C this links A to B's partner, B to A's partner, and then C to its own.
    h_.drag(face(lefts[0]), face(r1));
    h_.drag(face(lefts[1]), face(r0));
    for (size_t i = 2; i < lefts.size(); ++i) h_.drag(face(lefts[i]), face(partner("Right", lefts[i])));
    return true;
}

bool Player::linkOneRow(bool wrong, std::mt19937& rng) {
    if (!activeSet() || threeColumns()) return false;
    auto lefts = items("Left");
    auto rights = items("Right");
    if (lefts.empty() || rights.size() < 2) return false;
    GameObject* left = lefts[rng() % lefts.size()];
    GameObject* right = partner("Right", left);
    if (wrong) {
        // Takes the topmost right item that is not the partner: for left A and rights B, A, C that
        // is B.
        for (GameObject* r : rights)
            if (r != right) {
                right = r;
                break;
            }
    }
    if (!right) return false;
    h_.drag(face(left), face(right));
    return true;
}

bool Player::shown(const std::string& path) const {
    GameObject* g = h_.find(path);
    return g && g->activeInHierarchy();
}

bool Player::tap(const std::string& path) {
    GameObject* g = h_.find(path);
    if (!g || !g->activeInHierarchy()) return false;
    h_.tap(g);
    return true;
}

bool Player::tapBurst(const std::string& path, int times) {
    GameObject* g = h_.find(path);
    if (!g || !g->activeInHierarchy()) return false;
    const engine::Vec2 p = Harness::screenPoint(g);
    auto event = [&](engine::InputEvent::Type type) {
        engine::InputEvent e;
        e.type = type;
        e.position = p;
        return e;
    };
    // The move puts the pointer on the spot before the first press. Three taps make seven events,
    // all handed to a single step.
    std::vector<engine::InputEvent> events{event(engine::InputEvent::Type::PointerMove)};
    for (int i = 0; i < times; ++i) {
        events.push_back(event(engine::InputEvent::Type::PointerDown));
        events.push_back(event(engine::InputEvent::Type::PointerUp));
    }
    h_.step(events);
    return true;
}

} // namespace testing_support
