#pragma once
// The game's colours, held once: the screens, the house ads and the test scenes
// all draw from here, so an ad or a new screen looks like part of the game.
#include "engine/Math.h"

namespace ui::palette {

using engine::Color;

inline constexpr Color ink = Color::rgb255(61, 52, 89);        // text on light cards
inline constexpr Color softInk = Color::rgb255(110, 100, 140); // quieter text on light backgrounds
inline constexpr Color card = Color::rgb255(255, 252, 245);    // panels
inline constexpr Color cardEdge = Color::rgb255(234, 224, 210);
inline constexpr Color shade = {0.10f, 0.07f, 0.20f, 0.55f}; // behind modal panels
inline constexpr Color orange = Color::rgb255(255, 146, 56);
inline constexpr Color orangeDark = Color::rgb255(214, 102, 28);
inline constexpr Color green = Color::rgb255(88, 196, 112);
inline constexpr Color greenDark = Color::rgb255(52, 150, 78);
inline constexpr Color blue = Color::rgb255(72, 160, 240);
inline constexpr Color blueDark = Color::rgb255(40, 110, 196);
inline constexpr Color purple = Color::rgb255(156, 108, 232);
inline constexpr Color purpleDark = Color::rgb255(110, 70, 186);
inline constexpr Color pink = Color::rgb255(255, 112, 150);
inline constexpr Color pinkDark = Color::rgb255(208, 70, 112);
inline constexpr Color coral = Color::rgb255(255, 128, 112);
inline constexpr Color coralDark = Color::rgb255(214, 86, 78);
inline constexpr Color grey = Color::rgb255(150, 142, 170);
inline constexpr Color greyDark = Color::rgb255(110, 102, 132);
inline constexpr Color gold = Color::rgb255(255, 201, 40);
inline constexpr Color red = Color::rgb255(236, 72, 72);
inline constexpr Color redDark = Color::rgb255(180, 40, 40);
inline constexpr Color white = Color::white();
inline constexpr Color sky = Color::rgb255(206, 228, 255);   // a plain daytime backdrop
inline constexpr Color track = Color::rgb255(222, 214, 236); // empty part of bars
inline constexpr Color halo = Color::rgb255(255, 238, 208);  // the soft disc behind a featured picture

// A full-screen ad: a night backdrop, and a deeper shade than a panel's, since
// nothing of the game shows through it.
inline constexpr Color adBackdrop = Color::rgb255(34, 24, 62);
inline constexpr Color adShade = {0.06f, 0.04f, 0.12f, 0.7f};

// The same colour with another opacity (0 to 255, as rgb255 takes it).
constexpr Color withAlpha(Color c, int alpha) { return {c.r, c.g, c.b, alpha / 255.0f}; }

} // namespace ui::palette
