#include "loaders/ContentFile.h"

#include <fstream>
#include <sstream>

namespace content {

ContentFile::ContentFile(std::string shown, std::string path)
    : shown_(std::move(shown)), path_(path.empty() ? shown_ : std::move(path)) {}

bool ContentFile::fail(const std::string& entry, const std::string& message) {
    error_ = shown_ + ": " + (entry.empty() ? "" : entry + ": ") + message;
    return false;
}

std::optional<nlohmann::json> ContentFile::parse() {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        fail("", "cannot read the file");
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        // The library's text carries the line and column; keep it from "line" on.
        const std::string what = e.what();
        const auto at = what.find("line ");
        fail("", "invalid JSON at " + (at == std::string::npos ? "byte " + std::to_string(e.byte) : what.substr(at)));
        return std::nullopt;
    }
}

} // namespace content
