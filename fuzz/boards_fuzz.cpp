// content/boards.json and content/ui.json through their loaders.
#include <map>

#include "FuzzInput.h"
#include "loaders/BoardContent.h"

// Stores the input once and runs two loaders over that one file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write("content/boards.json", data, size);
    std::string error;
    content::BoardContent boards;
    content::loadBoardContent(path, fuzz::pictures(), boards, error);
    std::map<std::string, std::string> ui;
    // Runs even when the boards were rejected, since nothing checks the first result.
    content::loadUiPictures(path, fuzz::pictures(), ui, error);
    return 0;
}
