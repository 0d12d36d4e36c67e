#pragma once
// Files and texts read without the iostreams: the web build leaves them out of
// its download (tens of kilobytes of code, with the locales they pull in).
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The whole file's bytes, or nothing when it cannot be opened or read through.
std::optional<std::string> readWholeFile(const std::string& path);

// A file opened for reading at offsets; reads nothing when it did not open.
class FileReader {
public:
    explicit FileReader(const std::string& path);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    explicit operator bool() const { return file_ != nullptr; }
    // n bytes at offset; fewer when the file ends first.
    std::string readAt(std::uint64_t offset, size_t n);

private:
    std::FILE* file_ = nullptr;
};

// The pieces between separators, as std::getline gives them: an empty piece
// between two separators or before the first is kept, none after a final one.
std::vector<std::string> splitFields(std::string_view text, char separator);
// The words of a text between runs of white space.
std::vector<std::string> splitWords(std::string_view text);

} // namespace engine
