# Sourced by the web build scripts: the environment Debian's emscripten needs.
# Its tools load Debian's node modules (acorn and friends) from there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if ! command -v emcc >/dev/null 2>&1; then
  echo "web: emcc not found; run tools/web/setup.sh" >&2
  exit 1
fi
