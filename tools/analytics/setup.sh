#!/bin/sh
# What the analytics stack and its browser test need beyond tools/setup.sh:
# the dashboard's chart library and the browser driver (npm), and Chromium.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/tools/setup.sh"
if ! command -v chromium >/dev/null 2>&1; then
  if [ "$(id -u)" -eq 0 ]; then as_root=""; else as_root="sudo"; fi
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends chromium
fi
if [ ! -f "$here/dashboard/node_modules/chart.js/package.json" ]; then
  (cd "$here/dashboard" && npm ci --no-audit --no-fund)
fi
if [ ! -f "$here/test/node_modules/puppeteer-core/package.json" ]; then
  (cd "$here/test" && npm ci --no-audit --no-fund)
fi
