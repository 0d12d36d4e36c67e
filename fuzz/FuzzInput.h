#pragma once
// Shared by the fuzz targets: the input as a file where the loaders look for
// it, in a folder of this process's own, and quiet logging.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Services.h"

namespace fuzz {

// A folder for this process, with assets/ linked to the shipped ones so that
// picture and sound checks see a real install.
inline const std::filesystem::path& root() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / ("pictolink-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d / "content");
        std::error_code ec;
        std::filesystem::create_directory_symlink(std::filesystem::path(PICTOLINK_SOURCE_DIR) / "assets", d / "assets",
                                                  ec);
        engine::Log::setEnabled(false);
        engine::Log::setSink([](const std::string&) {});
        return d;
    }();
    return dir;
}

inline std::string write(const std::string& relative, const uint8_t* data, size_t size) {
    const auto path = root() / relative;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

inline std::string pictures() { return (std::filesystem::path(PICTOLINK_SOURCE_DIR) / "assets" / "pictures").string(); }

} // namespace fuzz
