#pragma once
// The command line: what a run is asked to do.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#ifdef __EMSCRIPTEN__
#include "platform/web/WebSave.h"
#endif

namespace app {

extern const char* const kUsage;

struct Options {
    bool headless = false;
    std::string screenshot;
    double at = 2;
    std::optional<double> quitAfter;
#ifdef __EMSCRIPTEN__
    // The page's files: the data bundle and the folder kept in the browser's storage.
    std::string dataDir = platform::web::kSaveDir;
    std::string assets = "/game";
#else
    std::string dataDir;
    std::string assets = PICTOLINK_SOURCE_DIR;
#endif
    std::string scene;
    std::optional<uint64_t> seed;
    int level = 0;
    bool fullscreen = false;
    std::string renderer = "auto";
    std::optional<std::pair<int, int>> size;
    std::optional<int> deviceMemory;
    bool listNotifications = false;
    bool deliverNotifications = false;
    bool logFocus = false;
};

// What reading the command line came to: run with the options, or print `out` and
// `error` and end with `exitCode` (0 after --help, 2 with the usage on a bad line).
struct FlagsRead {
    std::optional<int> exitCode;
    std::string out;
    std::string error;
};

// Reads argv into `options`. A fault (an unknown word, a flag without its value or
// with a bad one) is named as it comes, then the usage, exit code 2; --help stops
// the reading where it stands and shows the usage, exit code 0.
FlagsRead readFlags(int argc, const char* const* argv, Options& options);

} // namespace app
