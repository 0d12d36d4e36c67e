// Files and texts read without the iostreams: whole files, bytes at offsets, and
// the two ways a text is split, each as the standard stream readers did it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/FileText.h"

namespace {

using Pieces = std::vector<std::string>;

std::string scratchFile(const std::string& name, const std::string& bytes) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

} // namespace

TEST(FileText, SplitsAsTheStreamReadersDid) {
    struct Case {
        std::string text;
        Pieces fields, words;
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"a:b", {"a", "b"}, {"a:b"}},
        {"a:", {"a"}, {"a:"}},
        {":a", {"", "a"}, {":a"}},
        {"a::b", {"a", "", "b"}, {"a::b"}},
        {":", {""}, {":"}},
        {"  x\t y\n", {"  x\t y\n"}, {"x", "y"}},
        {"1.5:2:3", {"1.5", "2", "3"}, {"1.5:2:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(engine::splitFields(c.text, ':'), c.fields);
        EXPECT_EQ(engine::splitWords(c.text), c.words);
    }
}

TEST(FileText, ReadsWholeFilesAndBytesAtOffsets) {
    const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(20000, 'x') + std::string("\0end", 4);
    const std::string path = scratchFile("pictolink_file_text_test.bin", bytes);
    EXPECT_EQ(engine::readWholeFile(path), bytes); // longer than one read, nulls kept
    engine::FileReader in(path);
    ASSERT_TRUE(in);
    EXPECT_EQ(in.readAt(0, 8), bytes.substr(0, 8));
    EXPECT_EQ(in.readAt(bytes.size() - 4, 100), std::string("\0end", 4)); // fewer where the file ends
    EXPECT_EQ(in.readAt(3, 2), bytes.substr(3, 2));                       // backwards again
    EXPECT_EQ(in.readAt(bytes.size() + 10, 4), "");
    std::filesystem::remove(path);

    const std::string missing = (std::filesystem::temp_directory_path() / "pictolink_no_such_file").string();
    EXPECT_FALSE(engine::readWholeFile(missing));
    engine::FileReader none(missing);
    EXPECT_FALSE(none);
    EXPECT_EQ(none.readAt(0, 4), "");
    EXPECT_FALSE(engine::readWholeFile(std::filesystem::temp_directory_path().string())); // a folder
}
