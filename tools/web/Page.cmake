# The web build's game: index.js, index.wasm and index.data in PICTOLINK_WEB_OUT.
# tools/web/site.py then makes the served folder from them and platform/web/page/
# (the page, its script and style, the service worker, the manifest, the icons).
set(PICTOLINK_WEB_OUT ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder of the served files")
set(page ${CMAKE_SOURCE_DIR}/platform/web/page)
find_file(PICTOLINK_FONT_REGULAR Comfortaa-Regular.ttf PATHS ${CMAKE_SOURCE_DIR}/assets/fonts /usr/share/fonts/truetype/comfortaa
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)
find_file(PICTOLINK_FONT_BOLD Comfortaa-Bold.ttf PATHS ${CMAKE_SOURCE_DIR}/assets/fonts /usr/share/fonts/truetype/comfortaa
          NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH REQUIRED)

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
  # Our own SDL2 build needs these from emscripten's JavaScript library (a file,
  # as the names start with a dollar sign that the build tools would expand).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/library_funcs.json
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency','UTF8ToString']"
  # Options that take a value: SHELL: keeps CMake from merging the repeated ones.
  "SHELL:--pre-js ${page}/pre.js"
  "SHELL:--js-library ${page}/library.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/game/assets"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/game/content"
  "SHELL:--preload-file ${PICTOLINK_FONT_REGULAR}@/game/assets/fonts/Comfortaa-Regular.ttf"
  "SHELL:--preload-file ${PICTOLINK_FONT_BOLD}@/game/assets/fonts/Comfortaa-Bold.ttf"
  "SHELL:--exclude-file *.md")
set_property(TARGET pictolink APPEND PROPERTY LINK_DEPENDS ${page}/pre.js ${page}/library.js)
