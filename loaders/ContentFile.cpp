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

// The library's document builder, which also keeps where the parser is as an
// entry name ("musicGifts[0].levelsToUnlock"), so that a number the library
// cannot hold is reported like any other bad value. Driving the parser with it
// alone, rather than through json::parse with a callback, keeps one copy of the
// parser in the program instead of one for each of the library's two builders
// (and none of the binary formats' readers that json::sax_parse brings along).
class TrackingBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
    using Base = nlohmann::detail::json_sax_dom_parser<json>;

public:
    explicit TrackingBuilder(json& root) : Base(root) {}

    bool null() { return Base::null() && elementDone(); }
    bool boolean(bool v) { return Base::boolean(v) && elementDone(); }
    bool number_integer(number_integer_t v) { return Base::number_integer(v) && elementDone(); }
    bool number_unsigned(number_unsigned_t v) { return Base::number_unsigned(v) && elementDone(); }
    bool number_float(number_float_t v, const string_t& text) { return Base::number_float(v, text) && elementDone(); }
    bool string(string_t& v) { return Base::string(v) && elementDone(); }
    bool binary(binary_t& v) { return Base::binary(v) && elementDone(); }
    bool start_object(std::size_t n) {
        frames_.push_back({false, 0, {}});
        return Base::start_object(n);
    }
    bool start_array(std::size_t n) {
        frames_.push_back({true, 0, {}});
        return Base::start_array(n);
    }
    bool key(string_t& k) {
        if (!frames_.empty()) frames_.back().key = k;
        return Base::key(k);
    }
    bool end_object() { return Base::end_object() && closed(); }
    bool end_array() { return Base::end_array() && closed(); }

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
    bool elementDone() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
        return true;
    }
    bool closed() {
        if (!frames_.empty()) frames_.pop_back();
        return elementDone();
    }
    std::vector<Frame> frames_;
};

} // namespace

std::optional<json> ContentFile::parseText(const std::string& text) {
    json doc;
    TrackingBuilder where(doc);
    try {
        using Parser = nlohmann::detail::parser<json, decltype(nlohmann::detail::input_adapter(text))>;
        Parser(nlohmann::detail::input_adapter(text), nullptr, /*allow_exceptions=*/true, /*skip_comments=*/false)
            .sax_parse(&where, /*strict=*/true);
        return doc;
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
