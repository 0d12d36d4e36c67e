/*
 * Activates one random entry and deactivates none, so the boards must begin inactive.
 */
#include "modes/BoardPicker.h"

void BoardPicker::start() {
    if (boards.empty()) return;
    const auto& board = boards[static_cast<size_t>(engine::Random::range(0, static_cast<int>(boards.size())))];
    if (board) board->setActive(true);
}
