#pragma once
// Plays the real scenes through pointer input as a player would: finds the
// board in play, links its rows, presses the buttons. Shared by the tap-spam
// tests, the kill sweep and the autoplay bot.
#include <random>
#include <string>
#include <vector>

#include "tests/support/Harness.h"

namespace testing_support {

class Player {
public:
    explicit Player(Harness& h) : h_(h) {}

    // The content set of the connect board in play, or null (a side game).
    engine::GameObject* activeSet() const;
    // Active items of a column of the board in play, top to bottom.
    std::vector<engine::GameObject*> items(const std::string& column) const;
    // The active item of `column` named `name`, or null.
    engine::GameObject* item(const std::string& column, const std::string& name) const;
    // The item in `column` that belongs with `item`.
    engine::GameObject* partner(const std::string& column, const engine::GameObject* item) const;
    bool threeColumns() const;
    // Where a finger lands on an item.
    static engine::GameObject* face(engine::GameObject* item);

    // Links every row correctly by dragging; false when no connect board is in play.
    bool solveBoard();
    // Links every row of a two-column board, the first two crossed: the board fails.
    bool failBoard();
    // Links one row: right (wrong = false) or with another row's partner.
    bool linkOneRow(bool wrong, std::mt19937& rng);
    // Taps (press and release on the same spot, one frame each) an object by path; false when it is not there.
    bool tap(const std::string& path);
    // The same tap `times` times in one frame.
    bool tapBurst(const std::string& path, int times);
    bool shown(const std::string& path) const;

private:
    Harness& h_;
};

} // namespace testing_support
