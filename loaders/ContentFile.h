#pragma once
// One content file being read and checked: it keeps the first problem found as
// "<file>: <entry>: <message>", so every loader reports bad data the same way.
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
    // be read, or malformed JSON with the line and column where it goes wrong.
    std::optional<nlohmann::json> parse();

private:
    std::string shown_, path_, error_;
};

} // namespace content
