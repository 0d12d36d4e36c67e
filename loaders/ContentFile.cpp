#include "loaders/ContentFile.h"

#include <vector>

#include "engine/FileText.h"

namespace content {

using nlohmann::json;

ContentFile::ContentFile(std::string shown, std::string path)
    : shown_(std::move(shown)), path_(path.empty() ? shown_ : std::move(path)) {}

bool ContentFile::fail(const std::string& entry, const std::string& message) {
    error_ = shown_ + ": " + (entry.empty() ? "" : entry + ": ") + message;
    return false;
}

std::optional<json> ContentFile::parse() {
    const std::optional<std::string> text = engine::readWholeFile(path_);
    if (!text) {
        fail("", "cannot read the file");
        return std::nullopt;
    }
    return parseText(*text);
}

namespace {

// Where the parser is, as an entry name ("musicGifts[0].levelsToUnlock"), so
// that a number the library cannot hold is reported like any other bad value.
class PathTracker {
public:
    bool event(int /*depth*/, json::parse_event_t e, json& parsed) {
        switch (e) {
        case json::parse_event_t::object_start: frames_.push_back({false, 0, {}}); break;
        case json::parse_event_t::array_start: frames_.push_back({true, 0, {}}); break;
        case json::parse_event_t::key:
            if (!frames_.empty()) frames_.back().key = parsed.is_string() ? parsed.get<std::string>() : "";
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            if (!frames_.empty()) frames_.pop_back();
            elementDone();
            break;
        case json::parse_event_t::value: elementDone(); break;
        }
        return true;
    }
    std::string path() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.array)
                out += "[" + std::to_string(f.count) + "]";
            else
                out += (out.empty() ? "" : ".") + f.key;
        }
        return out;
    }

private:
    struct Frame {
        bool array;
        size_t count;
        std::string key;
    };
    void elementDone() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
    }
    std::vector<Frame> frames_;
};

} // namespace

std::optional<json> ContentFile::parseText(const std::string& text) {
    PathTracker where;
    try {
        return json::parse(
            text, [&where](int depth, json::parse_event_t e, json& parsed) { return where.event(depth, e, parsed); });
    } catch (const json::parse_error& e) {
        // The library's text carries the line and column; keep it from "line" on.
        const std::string what = e.what();
        const auto at = what.find("line ");
        fail("", "invalid JSON at " + (at == std::string::npos ? "byte " + std::to_string(e.byte) : what.substr(at)));
    } catch (const json::out_of_range& e) {
        // Only a number too large for a double gets here (1e999).
        const std::string what = e.what();
        const auto quote = what.find('\'');
        const std::string number = quote == std::string::npos ? "" : what.substr(quote);
        fail(where.path(), "number out of range" + (number.empty() ? "" : ": " + number));
    } catch (const json::exception& e) {
        fail(where.path(), std::string("cannot be read: ") + e.what());
    }
    return std::nullopt;
}

std::optional<int64_t> wholeNumber(const json& value, int64_t lo, int64_t hi) {
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(INT64_MAX) || static_cast<int64_t>(v) < lo || static_cast<int64_t>(v) > hi)
            return std::nullopt;
        return static_cast<int64_t>(v);
    }
    if (!value.is_number_integer()) return std::nullopt;
    const int64_t v = value.get<int64_t>();
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

} // namespace content
