// content/gifts.json and content/wallpapers.json through their loaders.
#include "FuzzInput.h"
#include "loaders/GiftContent.h"

// One written file serves both loaders, so each input is tried as gifts and as shop content.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write("content/gifts.json", data, size);
    std::string error;
    content::GiftContent gifts;
    content::loadGiftContent(path, 6, 10, gifts, error);
    content::ShopContent shop;
    // Reads the gifts.json path again; no wallpapers.json is written.
    content::loadShopContent(path, PICTOLINK_SOURCE_DIR, shop, error);
    return 0;
}
