#pragma once
// The side games' content: drop boards, theme boards, split and place boards,
// colour pictures with their regions, and the memory faces. Loaded and checked
// once at start so that every board shipped can be won.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace content {

// Drop the one item that fits the target; items[0] fits, the rest are decoys.
struct DropRound {
    std::string target;
    std::vector<std::string> items;
    bool operator==(const DropRound&) const = default;
};
struct DropBoard {
    std::string title;
    std::vector<DropRound> rounds;
    bool operator==(const DropBoard&) const = default;
};

// Sort the items into the baskets of two or three themes.
struct ThemeGroup {
    std::string name; // letters only: it becomes the object tag name + "Theme"
    std::string icon;
    std::vector<std::string> items;
    bool operator==(const ThemeGroup&) const = default;
};
struct ThemeBoard {
    std::vector<ThemeGroup> themes;
    bool operator==(const ThemeBoard&) const = default;
};

// A picture with a piece missing; the piece of `picture` fits, the pieces of `decoys` do not.
struct PieceRound {
    std::string picture;
    std::vector<std::string> decoys;
    bool operator==(const PieceRound&) const = default;
};
struct PieceBoard {
    std::vector<PieceRound> rounds;
    bool operator==(const PieceBoard&) const = default;
};

// One paintable region: its colour and a coarse hit mask, rows bottom-up, bit
// (size - 1 - x) of row y set where the region is drawn.
struct ColourRegion {
    engine::Color color;
    int size = 0;
    std::vector<uint64_t> rows;
    bool hit(engine::Vec2 uv) const; // uv in 0..1, y upward
    bool operator==(const ColourRegion&) const = default;
};
struct ColourPicture {
    std::string picture;               // the Twemoji picture it is made from
    std::vector<ColourRegion> regions; // in drawing order; region i draws "colour/<picture>/r<i>"
    std::string regionPicture(size_t i) const { return "colour/" + picture + "/r" + std::to_string(i); }
    bool operator==(const ColourPicture&) const = default;
};

struct SideGameContent {
    std::string cross;
    std::vector<DropBoard> drop;
    std::vector<ThemeBoard> theme;
    std::vector<PieceBoard> split, place;
    std::vector<ColourPicture> colour;
    std::vector<std::string> memoryFaces;
    int memoryCards = 8;
    bool operator==(const SideGameContent&) const = default;
};

// Pictures of the pieces, drawn by name ("colour/pieces/<picture>/<piece>").
std::string piecePicture(const std::string& picture, const std::string& piece);
inline const char* kCardBackPicture = "colour/card_back";

inline constexpr int kMinColourRegions = 4, kMaxColourRegions = 15;

// Loads <root>/content/sidegames.json and the colour regions under
// <root>/assets/colour. On bad data returns false, leaves out untouched and sets
// error to one line naming the file, the entry and the field, e.g.
// "content/sidegames.json: colour[3].regions: expected 4 to 15 regions, found 2".
bool loadSideGameContent(const std::string& root, SideGameContent& out, std::string& error);

} // namespace content
