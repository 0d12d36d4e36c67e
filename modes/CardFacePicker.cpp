/*
 * Draws distinct pool entries at random and hands them to the manager as its card faces.
 */
#include "modes/CardFacePicker.h"

#include "modes/memoryGameManager.h"

void CardFacePicker::start() {
    if (!manager) return;
    std::vector<std::string> left = pool;
    std::vector<std::string> faces;
    while (static_cast<int>(faces.size()) < count && !left.empty()) {
        size_t r = static_cast<size_t>(engine::Random::range(0, static_cast<int>(left.size())));
        faces.push_back(left[r]);
        // Removing the drawn entry prevents repeats; a pool of 3 with count 4 gives 3 faces.
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(r));
    }
    manager->cardFace = faces;
}
