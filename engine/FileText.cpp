/*
 * Reads files through C stdio and cuts text into pieces. readWholeFile opens, drains and closes in
 * one call, while FileReader holds its handle until its destructor and seeks before each read. The
 * split functions copy their pieces, so the results outlive the text passed in.
 */
#include "engine/FileText.h"

#include <cctype>

namespace engine {

std::optional<std::string> readWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and must be asked
    // before fclose.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

FileReader::FileReader(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}

FileReader::~FileReader() {
    if (file_) std::fclose(file_);
}

std::string FileReader::readAt(std::uint64_t offset, size_t n) {
    // A larger offset does not fit a signed 64-bit position.
    if (!file_ || offset > static_cast<std::uint64_t>(INT64_MAX)) return {};
    if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return {};
    std::string bytes(n, '\0');
    bytes.resize(std::fread(bytes.data(), 1, n, file_));
    return bytes;
}

// With a comma, "a,,b," gives "a", "" and "b": the last separator moves at to 5, the text's size,
// and the loop ends.
std::vector<std::string> splitFields(std::string_view text, char separator) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(separator, at);
        if (end == std::string_view::npos) end = text.size();
        out.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> out;
    size_t at = 0;
    // isspace needs an unsigned char value; a plain char can be negative.
    auto space = [&](size_t i) { return std::isspace(static_cast<unsigned char>(text[i])) != 0; };
    while (at < text.size()) {
        while (at < text.size() && space(at)) ++at;
        size_t end = at;
        while (end < text.size() && !space(end)) ++end;
        if (end > at) out.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return out;
}

} // namespace engine
