/*
 * Each call starts its own delayed pass, so quick repeats add up.
 */
#include "connect/ItemsFader.h"

void ItemsFader::fade() { startRoutine(fading()); }

engine::Routine ItemsFader::fading() {
    co_await wait(0.1);
    for (auto& img : items) {
        if (!img || img->color.a <= 0) continue;
        img->color.a -= 0.03f;
    }
}
