#!/bin/sh
# Copies the Twemoji pictures that the game's content names into assets/pictures/.
# Safe to rerun: it installs the npm package when missing, copies only what changed
# and drops pictures that no content file uses any more.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
pkg="$here/node_modules/@twemoji/svg"

if [ ! -f "$pkg/package.json" ]; then
  echo "installing @twemoji/svg (npm ci)"
  (cd "$here" && npm ci --no-audit --no-fund)
fi

exec node - "$root/content" "$pkg" "$root/assets/pictures" <<'JS'
const fs = require("fs");
const path = require("path");
const [contentDir, pkgDir, destDir] = process.argv.slice(2);

// Pictures are the values under keys named "picture" or "pictures" (a string, an
// array of strings or an object of strings), so new content files only need to
// follow that naming to get their pictures installed.
const NAME = /^[0-9a-f]{2,6}(-[0-9a-f]{2,6})*$/;
const UI_NAME = /^ui\/[a-z0-9_]+$/;
const used = new Map(); // picture -> first place that names it

function fail(msg) {
  console.error("install_pictures: " + msg);
  process.exit(1);
}

function addPicture(value, where) {
  if (typeof value !== "string") fail(`${where}: expected a picture name, found ${JSON.stringify(value)}`);
  // The game's own pictures ("ui/coin") ship in assets/ui and need no installing.
  if (UI_NAME.test(value)) return;
  // Checked before it becomes part of a path, so content cannot point outside the package.
  if (!NAME.test(value)) fail(`${where}: "${value}" is not a picture name (lowercase hex code points joined by '-')`);
  if (!used.has(value)) used.set(value, where);
}

function collect(value, where) {
  if (Array.isArray(value)) {
    value.forEach((v, i) => collect(v, `${where}[${i}]`));
  } else if (value !== null && typeof value === "object") {
    for (const [key, v] of Object.entries(value)) {
      const at = where.endsWith(": ") ? where + key : `${where}.${key}`;
      if (key === "picture" || key === "pictures") pictures(v, at);
      else collect(v, at);
    }
  }
}

function pictures(value, where) {
  if (Array.isArray(value)) value.forEach((v, i) => addPicture(v, `${where}[${i}]`));
  else if (value !== null && typeof value === "object")
    for (const [key, v] of Object.entries(value)) addPicture(v, `${where}.${key}`);
  else addPicture(value, where);
}

for (const file of fs.readdirSync(contentDir).filter((f) => f.endsWith(".json")).sort()) {
  const shown = `content/${file}`;
  let doc;
  try {
    doc = JSON.parse(fs.readFileSync(path.join(contentDir, file), "utf8"));
  } catch (e) {
    fail(`${shown}: ${e.message}`);
  }
  collect(doc, shown + ": ");
}

for (const [name, where] of used) {
  if (!fs.existsSync(path.join(pkgDir, name + ".svg")))
    fail(`${where}: picture "${name}" does not exist in @twemoji/svg`);
}

fs.mkdirSync(destDir, { recursive: true });
let copied = 0, removed = 0;
for (const name of used.keys()) {
  const from = path.join(pkgDir, name + ".svg");
  const to = path.join(destDir, name + ".svg");
  const data = fs.readFileSync(from);
  if (!fs.existsSync(to) || !fs.readFileSync(to).equals(data)) {
    fs.writeFileSync(to, data);
    copied++;
  }
}
// The folder holds only installed pictures (plus CREDITS.md), so any other SVG is stale.
for (const file of fs.readdirSync(destDir)) {
  if (file.endsWith(".svg") && !used.has(file.slice(0, -4))) {
    fs.unlinkSync(path.join(destDir, file));
    removed++;
  }
}
console.log(`pictures: ${used.size} in use, ${copied} copied, ${removed} removed`);
JS
