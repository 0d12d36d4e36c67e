# The web build's game: index.js, index.wasm and index.data in PICTOLINK_WEB_OUT.
# tools/web/site.py then makes the served folder from them and platform/web/page/
# (the page, its script and style, the service worker, the manifest, the icons).
set(PICTOLINK_WEB_OUT ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder of the served files")
set(page ${CMAKE_SOURCE_DIR}/platform/web/page)
find_file(PICTOLINK_FONT_REGULAR Comfortaa-Regular.ttf PATHS ${CMAKE_SOURCE_DIR}/assets/fonts /usr/share/fonts/truetype/comfortaa
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
find_file(PICTOLINK_FONT_BOLD Comfortaa-Bold.ttf PATHS ${CMAKE_SOURCE_DIR}/assets/fonts /usr/share/fonts/truetype/comfortaa
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)

# Both fonts cut to the characters the game and its page can draw (fonts.py), which
# fails naming a character that a text uses and the fonts cannot draw. Redone when
# a text may have changed: content/, the code, the page.
set(pictolink_web_fonts ${PICTOLINK_WEB_OUT}/fonts/Comfortaa-Regular.ttf ${PICTOLINK_WEB_OUT}/fonts/Comfortaa-Bold.ttf)
file(GLOB_RECURSE pictolink_web_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*.json ${page}/*.html ${page}/*.js)
foreach(dir ads app connect engine level loaders menu modes platform scenes state ui)
  file(GLOB_RECURSE dir_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  list(APPEND pictolink_web_texts ${dir_texts})
endforeach()
add_custom_command(
  OUTPUT ${pictolink_web_fonts}
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web/fonts.py ${CMAKE_SOURCE_DIR} ${PICTOLINK_WEB_OUT}/fonts
          ${PICTOLINK_FONT_REGULAR} ${PICTOLINK_FONT_BOLD}
  DEPENDS ${pictolink_web_texts} ${PICTOLINK_FONT_REGULAR} ${PICTOLINK_FONT_BOLD} ${CMAKE_SOURCE_DIR}/tools/web/fonts.py
  COMMENT "Cutting the fonts to the characters the game draws"
  VERBATIM)

set_target_properties(pictolink PROPERTIES OUTPUT_NAME index SUFFIX ".js"
                                           RUNTIME_OUTPUT_DIRECTORY ${PICTOLINK_WEB_OUT})
target_link_options(pictolink PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  -lidbfs.js
  # No eval and no new Function: the page's script policy allows neither.
  -sDYNAMIC_EXECUTION=0
  # WebGL's extensions stay off: SDL's renderer uses none, and asking the browser
  # for every one of them held the first frame by a tenth of a second or more.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  # Our own SDL2 build needs these from emscripten's JavaScript library (a file,
  # as the names start with a dollar sign that the build tools would expand).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/library_funcs.json
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency','UTF8ToString']"
  # Options that take a value: SHELL: keeps CMake from merging the repeated ones.
  "SHELL:--pre-js ${page}/pre.js"
  "SHELL:--js-library ${page}/library.js"
  # What the first frames need; the rest streams in after them (split_assets.py).
  # The bold font is the page's own, fetched once for both (pre.js).
  "SHELL:--preload-file ${PICTOLINK_WEB_OUT}/first@/game")
set_property(TARGET pictolink APPEND PROPERTY LINK_DEPENDS ${page}/pre.js ${page}/library.js
                                                           ${PICTOLINK_WEB_OUT}/late.json)

# The split of assets/ and content/ into the first pack and the streamed parts,
# redone whenever a file in them changes.
file(GLOB_RECURSE pictolink_web_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/* ${CMAKE_SOURCE_DIR}/content/*)
add_custom_command(
  OUTPUT ${PICTOLINK_WEB_OUT}/late.json
  COMMAND python3 ${CMAKE_SOURCE_DIR}/tools/web/split_assets.py ${CMAKE_SOURCE_DIR} ${PICTOLINK_WEB_OUT}
          --font ${PICTOLINK_WEB_OUT}/fonts/Comfortaa-Regular.ttf
  DEPENDS ${pictolink_web_inputs} ${pictolink_web_fonts} ${CMAKE_SOURCE_DIR}/tools/web/split_assets.py
  COMMENT "Splitting the assets into the first pack and the streamed parts"
  VERBATIM)
add_custom_target(pictolink_web_split DEPENDS ${PICTOLINK_WEB_OUT}/late.json)
add_dependencies(pictolink pictolink_web_split)

# Every shipped picture decodes within the limits, by the page's own decoders
# (tools/web/asset_check.cpp under node): the page decodes nothing at start,
# and a bad file fails the build.
add_executable(pictolink_asset_check ${CMAKE_SOURCE_DIR}/tools/web/asset_check.cpp)
target_link_libraries(pictolink_asset_check PRIVATE engine platform_sdl)
target_link_options(pictolink_asset_check PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1
                                                  -sEXIT_RUNTIME=1)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/assets-checked
  # Node's own fetch would take the .wasm beside the script for an address.
  COMMAND node --no-experimental-fetch $<TARGET_FILE:pictolink_asset_check> ${CMAKE_SOURCE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/assets-checked
  DEPENDS pictolink_asset_check ${pictolink_web_inputs}
  COMMENT "Checking that every shipped picture decodes"
  VERBATIM)
add_custom_target(pictolink_web_assets_checked DEPENDS ${CMAKE_BINARY_DIR}/assets-checked)
add_dependencies(pictolink pictolink_web_assets_checked)

# Code that runs once at start or now and then, built for size rather than speed
# (-Os; every byte of the module is downloaded before the first frame): the
# content's loaders and checks, the scenes' builders, the save's set-up and the
# services (notifications, the analytics outbox), the program's own start.
# -Oz took only a few hundred bytes more off the loaders.
foreach(target loaders scenes platform_store platform_services pictolink)
  target_compile_options(${target} PRIVATE -Os)
endforeach()
