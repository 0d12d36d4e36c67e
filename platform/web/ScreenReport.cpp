#include "platform/web/ScreenReport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/services/JsonText.h"

namespace platform::web {

namespace {

void appendBox(std::string& out, float x0, float y0, float x1, float y1, int screenHeight) {
    char buf[128];
    // Rounded to whole pixels; y flipped so the box reads like a page's.
    std::snprintf(buf, sizeof buf, ",\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d}", static_cast<int>(std::lround(x0)),
                  static_cast<int>(std::lround(screenHeight - y1)), static_cast<int>(std::lround(x1 - x0)),
                  static_cast<int>(std::lround(y1 - y0)));
    out += buf;
}

} // namespace

std::string screenReport(const engine::DrawList& list) {
    std::string out = "{\"width\":" + std::to_string(list.screenWidth) +
                      ",\"height\":" + std::to_string(list.screenHeight) + ",\"items\":[";
    bool first = true;
    for (const engine::DrawItem& item : list.items) {
        if (!first) out += ',';
        first = false;
        if (item.kind == engine::DrawItem::Kind::Image) {
            const engine::DrawImage& im = item.image;
            float x0 = im.corners[0].x, x1 = x0, y0 = im.corners[0].y, y1 = y0;
            for (const engine::Vec2& c : im.corners) {
                x0 = std::min(x0, c.x);
                x1 = std::max(x1, c.x);
                y0 = std::min(y0, c.y);
                y1 = std::max(y1, c.y);
            }
            out += "{\"picture\":";
            appendJsonString(out, im.picture);
            char alpha[32];
            std::snprintf(alpha, sizeof alpha, ",\"alpha\":%.2f", im.color.a);
            out += alpha;
            appendBox(out, x0, y0, x1, y1, list.screenHeight);
        } else {
            const engine::DrawText& t = item.text;
            out += "{\"text\":";
            appendJsonString(out, t.text);
            char alpha[64];
            std::snprintf(alpha, sizeof alpha, ",\"alpha\":%.2f,\"px\":%.1f", t.color.a, t.fontPx);
            out += alpha;
            appendBox(out, t.box.x, t.box.y, t.box.x + t.box.w, t.box.y + t.box.h, list.screenHeight);
        }
    }
    out += "]}";
    return out;
}

} // namespace platform::web
