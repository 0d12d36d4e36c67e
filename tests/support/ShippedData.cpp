/*
 * Loads the shipped content on the first call and hands the same read-only object to later
 * callers.
 */
#include "tests/support/ShippedData.h"

#include <stdexcept>
#include <string>

#include "scenes/BuildList.h"

namespace testing_support {

std::shared_ptr<const content::GameData> shippedData() {
    // A throw leaves the static unset, so the next call loads again.
    static const std::shared_ptr<const content::GameData> data = [] {
        std::string error;
        auto loaded = content::loadGameData(PICTOLINK_SOURCE_DIR, scenes::installNeeds(), error);
        if (!loaded) throw std::runtime_error(error);
        return loaded;
    }();
    return data;
}

} // namespace testing_support
