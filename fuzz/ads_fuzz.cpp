// content/ads.json through its loader.
#include "FuzzInput.h"
#include "loaders/AdsContent.h"

// Overwrites one file per process with the input and loads it; a rejected input still returns 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write("content/ads.json", data, size);
    std::string error;
    content::AdsContent ads;
    content::loadAdsContent(path, ads, error);
    return 0;
}
