#pragma once
// What a frame shows, as JSON for scripts that drive the page (the browser
// test): every picture and text with its box in drawable pixels, y downward.
#include <string>

#include "engine/Platform.h"

namespace platform::web {

// {"width":W,"height":H,"items":[{"picture":"1f41d","x":..,"y":..,"w":..,"h":..},
//                                 {"text":"Play","px":48,"x":..,"y":..,"w":..,"h":..}, ...]}
// (px: the text's font size in drawable pixels)
// x, y is the box's top-left corner. Items come in drawing order.
std::string screenReport(const engine::DrawList& list);

} // namespace platform::web
