#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2, SDL2_image, SDL2_ttf with
# FreeType, SDL2_mixer, SQLite) with emscripten from Debian's own source
# packages, at pinned versions. The result is kept in a cache folder outside the
# clone, one folder per set of versions, so later builds on the same machine
# reuse it.
#
# Prints the install prefix (include/, lib/) on its last line of standard output.
# The cache folder: $PICTOLINK_WEB_CACHE, else /var/cache/pictolink-web as root,
# else $XDG_CACHE_HOME/pictolink-web (~/.cache/pictolink-web).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/web/env.sh
. "$here/env.sh"

# Debian source package = version. A change here makes a new cache entry.
sources=(
  "libsdl2=2.26.5+dfsg-1"
  "libsdl2-image=2.6.3+dfsg-1"
  "libsdl2-ttf=2.20.1+dfsg-2"
  "libsdl2-mixer=2.6.2+dfsg-2"
  "freetype=2.12.1+dfsg-5+deb12u4"
  "sqlite3=3.40.1-2+deb12u2"
)
# Bump when the build options below change, so old builds are not reused.
# (The save is a rollback-journal database on the web: no WAL, whose shared
# memory the browser's file system cannot offer.)
recipe=10

if [ -n "${PICTOLINK_WEB_CACHE:-}" ]; then
  cache=$PICTOLINK_WEB_CACHE
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache/pictolink-web
else
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/pictolink-web
fi

key=$( (printf '%s\n' "${sources[@]}" "recipe $recipe" "$(emcc --version | head -n 1)") | sha256sum | cut -c1-16)
prefix=$cache/libs-$key
if [ -f "$prefix/.complete" ]; then
  echo "web libs: using the cached build in $prefix" >&2
  touch "$prefix/.complete" 2>/dev/null || true # when it was last used (see the end)
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then # another build finished while we waited
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
log=$work/log

echo "web libs: fetching Debian sources into $work" >&2
# A private apt configuration that reads deb-src entries for the same archive as
# the machine's own deb entries: the machine's sources and lists stay untouched,
# and the entry disappears with the work folder.
mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
python3 "$here/deb_src_entries.py" >"$work/apt/pictolink-web-src.list"
if ! [ -s "$work/apt/pictolink-web-src.list" ]; then
  echo "web libs: no Debian archive entry found in the apt sources" >&2
  exit 1
fi
apt_opts=(
  -o "Dir::Etc::SourceList=$work/apt/pictolink-web-src.list"
  -o "Dir::Etc::SourceParts=$work/apt/parts"
  -o "Dir::State::Lists=$work/apt/lists"
  -o "Dir::Cache=$work/apt/cache"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_opts[@]}" update -q >"$log" 2>&1 || {
  cat "$log" >&2
  exit 1
}
(cd "$work/src" && apt-get "${apt_opts[@]}" source -q "${sources[@]}") >"$log" 2>&1 || {
  cat "$log" >&2
  echo "web libs: could not fetch the pinned sources (${sources[*]})" >&2
  exit 1
}
src() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

jobs=${NPROC:-$(nproc)}
# Built for size: every byte of them is downloaded before the first frame, and
# their hot paths (the renderer's calls, a glyph, a picture's decode) run a few
# times a scene. The release type's own flags (-O3) would come after these and
# win, so they are replaced too.
flags="-Os"
cmake_common=(
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_C_FLAGS_RELEASE="-DNDEBUG"
  -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG"
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix"
  -DBUILD_SHARED_LIBS=OFF
  -DCMAKE_C_FLAGS="$flags"
  -DCMAKE_CXX_FLAGS="$flags"
)

build_cmake() { # name source-dir options...
  local name=$1 dir=$2
  shift 2
  echo "web libs: building $name" >&2
  if ! {
    emcmake cmake -S "$dir" -B "$work/build-$name" "${cmake_common[@]}" "$@" &&
      cmake --build "$work/build-$name" -j"$jobs" &&
      cmake --install "$work/build-$name"
  } >"$work/$name.log" 2>&1; then
    tail -n 60 "$work/$name.log" >&2
    echo "web libs: $name failed" >&2
    return 1
  fi
}

# What the game's store never asks of SQLite, left out of the web build (the
# parser is generated without it too): it only keeps tables of keys and events.
# Kept: upserts, table-valued pragmas (pragma_table_info) and so virtual
# tables, ALTER TABLE ... ADD COLUMN, LIKE ... ESCAPE, quick_check.
sqlite_options=(
  -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 -DSQLITE_DEFAULT_MEMSTATUS=0
  -DSQLITE_OMIT_DEPRECATED -DSQLITE_DQS=0 -DSQLITE_OMIT_WAL
  -DSQLITE_OMIT_ANALYZE -DSQLITE_OMIT_AUTHORIZATION -DSQLITE_OMIT_AUTOVACUUM
  -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_CTE -DSQLITE_OMIT_DATETIME_FUNCS -DSQLITE_OMIT_DECLTYPE
  -DSQLITE_OMIT_EXPLAIN -DSQLITE_OMIT_FOREIGN_KEY -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_INCRBLOB
  -DSQLITE_OMIT_JSON -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_REINDEX -DSQLITE_OMIT_SHARED_CACHE
  -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_OMIT_TRACE -DSQLITE_OMIT_TRIGGER -DSQLITE_OMIT_UTF16
  -DSQLITE_OMIT_VIEW -DSQLITE_OMIT_WINDOWFUNC
  -DSQLITE_MAX_EXPR_DEPTH=0 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS
  # Nor UNION and the other compound selects, blob and hex
  # literals, localtime, the compile-option and case_sensitive_like pragmas,
  # sqlite3_deserialize; nor the planner's automatic indexes, OR, BETWEEN and
  # LIKE rewrites and the copy of one table into another (the store's tables are small).
  # (ATTACH and VACUUM stay: the amalgamation does not link without them.)
  -DSQLITE_OMIT_COMPOUND_SELECT -DSQLITE_OMIT_BLOB_LITERAL
  -DSQLITE_OMIT_HEX_INTEGER -DSQLITE_OMIT_LOCALTIME -DSQLITE_OMIT_COMPILEOPTION_DIAGS
  -DSQLITE_OMIT_CASE_SENSITIVE_LIKE_PRAGMA -DSQLITE_OMIT_DESERIALIZE -DSQLITE_OMIT_AUTOMATIC_INDEX
  -DSQLITE_OMIT_OR_OPTIMIZATION -DSQLITE_OMIT_BETWEEN_OPTIMIZATION -DSQLITE_OMIT_LIKE_OPTIMIZATION
  -DSQLITE_OMIT_XFER_OPT
)

build_sqlite() {
  local dir
  dir=$(src sqlite3)
  echo "web libs: building sqlite3" >&2
  # The source tree generates its single-file form with host tools (tclsh);
  # the options given to configure shape the generated parser and keywords.
  # Its speed does not matter to the game (a few small writes a step): built for size.
  if ! {
    mkdir -p "$work/build-sqlite" &&
      (cd "$work/build-sqlite" && CFLAGS="-O2 ${sqlite_options[*]}" "$dir/configure" --disable-tcl --disable-readline \
        >/dev/null && make -j"$jobs" sqlite3.c) &&
      emcc -Oz -c "$work/build-sqlite/sqlite3.c" -o "$work/build-sqlite/sqlite3.o" "${sqlite_options[@]}" &&
      mkdir -p "$prefix/lib" "$prefix/include" &&
      emar rcs "$prefix/lib/libsqlite3.a" "$work/build-sqlite/sqlite3.o" &&
      cp "$work/build-sqlite/sqlite3.h" "$prefix/include/"
  } >"$work/sqlite.log" 2>&1; then
    tail -n 60 "$work/sqlite.log" >&2
    echo "web libs: sqlite3 failed" >&2
    return 1
  fi
}

build_freetype() {
  local dir
  dir=$(src freetype)
  # Only the modules the game's TrueType fonts go through (SDL_ttf renders them
  # smooth, hinted by their own instructions or the auto-hinter): no Type 1,
  # CFF, bitmap or SDF fonts, which the game never loads.
  printf 'FT_USE_MODULE( %s )\n' "FT_Module_Class, autofit_module_class" "FT_Driver_ClassRec, tt_driver_class" \
    "FT_Module_Class, psnames_module_class" "FT_Module_Class, sfnt_module_class" \
    "FT_Renderer_Class, ft_smooth_renderer_class" >"$dir/include/freetype/config/ftmodule.h"
  # No gzip streams or WOFF fonts either (FT_DISABLE_ZLIB alone keeps the bundled
  # zlib's inflate in): the game's fonts are plain TrueType files.
  local options=$dir/include/freetype/config/ftoption.h
  sed -i 's|^#define FT_CONFIG_OPTION_USE_ZLIB|/* #undef FT_CONFIG_OPTION_USE_ZLIB */|' "$options"
  # Nor the Adobe glyph list (55 KB), which makes a Unicode map from glyph names for
  # fonts that have none: the game's fonts carry their own.
  sed -i 's|^#define FT_CONFIG_OPTION_ADOBE_GLYPH_LIST|/* #undef FT_CONFIG_OPTION_ADOBE_GLYPH_LIST */|' "$options"
  local option
  for option in FT_CONFIG_OPTION_USE_ZLIB FT_CONFIG_OPTION_ADOBE_GLYPH_LIST; do
    if grep -q "^#define $option" "$options"; then
      echo "web libs: $option is still set in $options" >&2
      return 1
    fi
  done
  build_cmake freetype "$dir" \
    -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# SDL's own blitters that the game never reaches: the generated ones for
# blending, colour mods and scaling between surfaces (the software renderer's,
# which falls back to SDL's general blitter), run-length colour keys, 1-bit and
# RGB565 sources, YUV video. The conversions the pictures and texts go through
# (SDL_blit_N, SDL_blit_A, SDL_blit_1) stay.
sdl_lean="-DSDL_HAVE_BLIT_AUTO=0 -DSDL_HAVE_RLE=0 -DSDL_HAVE_YUV=0 -DSDL_HAVE_BLIT_0=0 -DSDL_HAVE_BLIT_N_RGB565=0"

# SDL's own text conversions (UTF-8, UTF-16, UTF-32, ASCII, Latin-1), not the C
# library's iconv: that one brings its tables for every Chinese, Japanese and
# Korean encoding (190 KB, 125 KB as sent), and the game converts none of them.
build_sdl() {
  build_cmake sdl2 "$(src libsdl2)" -DCMAKE_C_FLAGS="$flags $sdl_lean" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
    -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_LOCALE=OFF \
    -DSDL_SYSTEM_ICONV=OFF -DSDL_LIBICONV=OFF -DICONV_IN_LIBC=OFF -DHAVE_LIBICONV=OFF || return 1
  if grep -q '^#define HAVE_ICONV ' "$prefix/include/SDL2/SDL_config.h"; then
    echo "web libs: SDL was still built with the C library's iconv" >&2
    return 1
  fi
}

# FreeType and SQLite do not need SDL: build them beside it.
build_freetype &
ft=$!
build_sqlite &
sq=$!
build_sdl
wait "$ft"
wait "$sq"

sdl_dir=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")
# Only the formats the game ships (PNG and SVG; the build's picture check decodes
# every file with these same libraries, so a file of another kind fails the build),
# and without the PNG and JPEG writers: the page takes no screenshots of its own (a
# --screenshot given to it fails with SDL_image's message).
build_cmake sdl2_image "$(src libsdl2-image)" "${sdl_dir[@]}" \
  -DSDL2IMAGE_PNG_SAVE=OFF -DSDL2IMAGE_JPG_SAVE=OFF \
  -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
  -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
  -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF &
im=$!
build_cmake sdl2_ttf "$(src libsdl2-ttf)" "${sdl_dir[@]}" \
  -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" &
tt=$!
build_cmake sdl2_mixer "$(src libsdl2-mixer)" "${sdl_dir[@]}" \
  -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_OGG=ON -DSDL2MIXER_OGG_STB=ON -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_CMD=OFF &
mx=$!
wait "$im"
wait "$tt"
wait "$mx"

printf '%s\n' "${sources[@]}" >"$prefix/VERSIONS"
touch "$prefix/.complete"
# Other sets go once unused for a week, and at once when a build of them never
# finished (none runs now: this one holds the lock). Clones on other branches
# build other sets into the same cache, so a set being older is no reason.
prune_cache() {
  local dir
  for dir in "$cache"/libs-*; do
    [ -d "$dir" ] && [ "$dir" != "$prefix" ] || continue
    if [ ! -f "$dir/.complete" ] || [ -n "$(find "$dir/.complete" -mtime +7)" ]; then
      rm -rf "$dir"
    fi
  done
}
prune_cache
echo "web libs: built into $prefix" >&2
echo "$prefix"
