#!/usr/bin/env bash
# make web-test: the web build served by Debian's nginx with the README's
# configuration and played in headless Chromium on a phone's screen, by touch
# (tools/web/test/play.mjs). Screenshots go to build-web-test/.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
site=${WEB_OUT:-$root/build-web}
shots=${WEB_TEST_OUT:-$root/build-web-test}
here=$root/tools/web/test

if [ ! -f "$site/index.html" ]; then
  echo "web-test: $site/index.html is missing; run make web" >&2
  exit 1
fi
# puppeteer-core drives Debian's chromium; it downloads no browser of its own.
if [ ! -f "$here/node_modules/puppeteer-core/package.json" ]; then
  echo "web-test: installing puppeteer-core (npm ci)"
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
cd "$here"
# --bench: the throttled phone's figures (make bench-web) instead of the test.
if [ "${1:-}" = "--bench" ]; then
  exec node bench.mjs "$site"
fi
# --profile [FROM TO]: where a first visit's time goes between two marks (profile.mjs).
if [ "${1:-}" = "--profile" ]; then
  shift
  exec node profile.mjs "$site" "$@"
fi
exec node play.mjs "$site" "$shots"
