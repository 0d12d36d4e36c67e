// content/settings.json and content/store.json through their loaders.
#include <vector>

#include "FuzzInput.h"
#include "loaders/MenuContent.h"

// Loads the same bytes first as settings, then as store bundles; both results are locals, so
// nothing loaded into them carries over to the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write("content/settings.json", data, size);
    std::string error;
    content::MenuSettings settings;
    content::loadMenuSettings(path, settings, error);
    std::vector<content::StoreBundle> bundles;
    content::loadStoreBundles(path, fuzz::pictures(), bundles, error);
    return 0;
}
