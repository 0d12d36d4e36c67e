#pragma once
// One content file being read and checked: it keeps the first problem found as
// "<file>: <entry>: <message>", so every loader reports bad data the same way.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace content {

class ContentFile {
public:
    // shown: how the file is named in messages; path: where it is read (defaults to shown).
    explicit ContentFile(std::string shown, std::string path = {});

    bool fail(const std::string& entry, const std::string& message);
    const std::string& error() const { return error_; }
    const std::string& file() const { return shown_; }

    // The whole document, or nothing with the problem recorded: a file that cannot
    // be read, malformed JSON with the line and column where it goes wrong, or a
    // number too large for any field (1e999), named by its entry.
    std::optional<nlohmann::json> parse();
    // The same for text already in memory (the fuzz targets use it).
    std::optional<nlohmann::json> parseText(const std::string& text);

private:
    std::string shown_, path_, error_;
};

// The value as a whole number within [lo, hi], or nothing: a fraction, a
// string, or a number that does not fit (4294967304 for a count).
std::optional<int64_t> wholeNumber(const nlohmann::json& value, int64_t lo, int64_t hi);

// Runs a loader's checks; data of an unexpected shape that a check missed ends
// in the loader's usual one-line error naming the file, not in a crash.
template <class Body>
bool guarded(const std::string& file, std::string& error, Body body) {
    try {
        return body();
    } catch (const nlohmann::json::exception& e) {
        error = file + ": unexpected data: " + e.what();
        return false;
    }
}

} // namespace content
