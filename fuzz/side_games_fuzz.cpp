// content/sidegames.json through its loader (which also reads the colour
// pictures' region files of the shipped assets).
#include "FuzzInput.h"
#include "loaders/SideGameContent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write("content/sidegames.json", data, size);
    std::string error;
    content::SideGameContent games;
    content::loadSideGameContent(fuzz::root().string(), games, error);
    return 0;
}
