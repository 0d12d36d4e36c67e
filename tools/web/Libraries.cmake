# Imported targets under the names the desktop build's find_package calls give,
# made from the libraries that tools/web/build_libs.sh built with emscripten.
set(PICTOLINK_WEB_LIBS "" CACHE PATH "Install prefix printed by tools/web/build_libs.sh")
set(lib ${PICTOLINK_WEB_LIBS}/lib)
foreach(file libSDL2.a libSDL2_image.a libSDL2_ttf.a libSDL2_mixer.a libfreetype.a libsqlite3.a)
  if(NOT EXISTS ${lib}/${file})
    message(FATAL_ERROR "web build: ${lib}/${file} is missing; run tools/web/build_libs.sh "
                        "and pass its prefix as -DPICTOLINK_WEB_LIBS")
  endif()
endforeach()

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${PICTOLINK_WEB_LIBS}/include/SDL2 ${PICTOLINK_WEB_LIBS}/include)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${lib}/libSDL2_image.a ${lib}/libSDL2_ttf.a ${lib}/libfreetype.a
                                                ${lib}/libSDL2_mixer.a ${lib}/libSDL2.a)

add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE ${PICTOLINK_WEB_LIBS}/include)
target_link_libraries(SQLite::SQLite3 INTERFACE ${lib}/libsqlite3.a)

# nlohmann/json is headers only: Debian's own, without the rest of /usr/include.
find_path(PICTOLINK_JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(json_root ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${json_root})
file(CREATE_LINK ${PICTOLINK_JSON_HEADERS}/nlohmann ${json_root}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${json_root})

# C++ exceptions are off by default in emscripten and would abort the game. The
# WebAssembly's own (browsers since 2021-2022; one without them refuses the module,
# and the page says the game could not start): no JavaScript trampoline around
# every call that may throw, so a smaller and faster module than emscripten's.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# Its libc++ offers coroutines only as std::experimental, which clang marks deprecated.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# EM_ASM's JavaScript names its arguments $0, $1, ...
add_compile_options(-Wno-dollar-in-identifier-extension)
