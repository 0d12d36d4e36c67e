// Opening a save: any bytes at the save's path must end in a save that can be
// played and written (a damaged one moved aside), never in a crash.
#include <filesystem>

#include "FuzzInput.h"
#include "platform/store/SqliteStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    const fs::path dir = fuzz::root() / "save";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    fuzz::write("save/save.db", data, size);
    std::string note;
    platform::SqliteStore::Options options;
    options.recheckDelayMs = 0; // nothing else touches the file here
    options.busyTimeoutMs = 0;
    auto store = platform::SqliteStore::open((dir / "save.db").string(), &note, options);
    store->getInt("levelNo", 1);
    store->setInts({{"levelNo", 2}, {"Score", 100}});
    if (store->getInt("levelNo", 0) != 2) __builtin_trap(); // the game plays on with what it wrote
    return 0;
}
