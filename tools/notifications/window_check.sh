#!/usr/bin/env bash
# Plays the real game in a window under a virtual display, with a session bus
# and a stand-in notification daemon, minimises it with the reminders set to
# fire seconds after the pause, and checks what the daemon receives: the
# weekend reminders about 10 s and the custom ones about 15 s after the
# minimise, each with the game's name, its title, its text and the icon.
#
# Usage: tools/notifications/window_check.sh BUILD_DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
for tool in dbus-run-session xvfb-run xdotool twm python3; do
  command -v "$tool" >/dev/null || { echo "window check: $tool is missing (run tools/setup.sh)" >&2; exit 1; }
done
[ -x "$build/notification_sink" ] || { echo "window check: $build/notification_sink not built" >&2; exit 1; }

work=$(mktemp -d /tmp/pictolink-window-check.XXXXXX)
# Kept when the check fails, for the logs of the game, the daemon and the window manager.
trap 'status=$?; if [ $status -eq 0 ]; then rm -rf "$work"; else echo "window check: logs kept in $work" >&2; fi' EXIT

# The game's own assets, with the reminders set to fire seconds after a pause.
mkdir -p "$work/game"
ln -s "$root/assets" "$work/game/assets"
cp -r "$root/content" "$work/game/content"
python3 - "$work/game/content/notifications.json" <<'PY'
import json, sys
path = sys.argv[1]
with open(path) as f:
    doc = json.load(f)
doc["inTesting"] = True
with open(path, "w") as f:
    json.dump(doc, f, ensure_ascii=False, indent=2)
PY

cat > "$work/twmrc" <<'TWM'
RandomPlacement
NoTitle
IconifyByUnmapping
TWM

cat > "$work/inside.sh" <<'INSIDE'
#!/usr/bin/env bash
# Runs with a session bus and a display of its own.
set -euo pipefail
work=$1 build=$2
"$build/notification_sink" --out "$work/received.jsonl" > "$work/sink.out" 2> "$work/sink.err" &
sink=$!
# twm finds no font set for a UTF-8 locale and gives up; the C locale has one.
LC_ALL=C twm -f "$work/twmrc" > "$work/twm.log" 2>&1 &
wm=$!
for _ in $(seq 100); do grep -q ready "$work/sink.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/sink.out" || { echo "window check: the notification daemon did not start" >&2; exit 1; }

"$build/pictolink" --size 540x960 --data-dir "$work/data" --assets "$work/game" --seed 1 \
  > "$work/game.out" 2> "$work/game.err" &
game=$!
cleanup() { kill "$game" "$sink" "$wm" 2>/dev/null || true; }
trap cleanup EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Pictolink$' | head -1)
[ -n "$window" ] || { echo "window check: no game window appeared" >&2; exit 1; }
# Pointer on the window: with twm the focus follows it, as a player's would.
xdotool mousemove --window "$window" 270 480
sleep 2
[ ! -s "$work/received.jsonl" ] || { echo "window check: reminders arrived before the game went to the background" >&2; exit 1; }

date +%s%3N > "$work/minimised_at"
xdotool windowminimize "$window"
for _ in $(seq 250); do
  [ -f "$work/received.jsonl" ] && [ "$(wc -l < "$work/received.jsonl")" -ge 5 ] && break
  sleep 0.1
done
sleep 1 # anything more would be a repeat too many
kill -0 "$game" || { echo "window check: the game ended while minimised" >&2; cat "$work/game.err" >&2; exit 1; }
INSIDE
chmod +x "$work/inside.sh"

echo "window check: game window under Xvfb, session bus, notification daemon; minimising the game"
dbus-run-session -- xvfb-run -a -s "-screen 0 540x960x24" "$work/inside.sh" "$work" "$build"

echo "window check: the schedule the game kept:"
"$build/pictolink" --data-dir "$work/data" --assets "$work/game" --notifications | sed 's/^/  /'

python3 - "$work" "$root" <<'PY'
import json, os, sys
work, root = sys.argv[1], sys.argv[2]
minimised = int(open(os.path.join(work, "minimised_at")).read())
with open(os.path.join(root, "content", "notifications.json")) as f:
    content = json.load(f)
emoji = ["\U0001F600", "\U0001F62E", "\U0001F44D", "\U0001F3CE", "\U0001F916", "\U0001F3C6", "\U0001F40D",
         "\U0001F41D", "\U0001F3CD", "\U0001F52B", "\U0001F6E9", "\U0001F60D", "\U0001F381"]
kinds = ["smilie", "WOW", "ThumbsUp", "Car", "Robot", "Medal", "Snake", "Bee", "Bike", "Gun", "AirPlane", "Heart",
         "GiftBox"]
expected = [("Pictolink", content["repeatNotificationTxt"], 10)] * 2
for e in content["notification"]:
    expected.append((e["titleTxt"], e["notificationTxt"] + emoji[kinds.index(e["smily"])], 15))
path = os.path.join(work, "received.jsonl")
received = [json.loads(l) for l in open(path, encoding="utf-8")] if os.path.exists(path) else []
problems = []
if len(received) != len(expected):
    problems.append("expected %d notifications, the daemon received %d" % (len(expected), len(received)))
for n in received:
    after = (n["time_ms"] - minimised) / 1000.0
    print("  +%5.1f s  [%s] %s: %s  icon %s" % (after, n["app_name"], n["summary"], n["body"], n["image_path"]))
    match = [x for x in expected if x[0] == n["summary"] and x[1] == n["body"]]
    if not match:
        problems.append("unexpected notification %r: %r" % (n["summary"], n["body"]))
        continue
    expected.remove(match[0])
    if not (match[0][2] - 1.5 <= after <= match[0][2] + 3):
        problems.append("%r arrived %.1f s after the minimise, expected about %d s" % (n["summary"], after, match[0][2]))
    if n["app_name"] != "Pictolink":
        problems.append("app name %r" % n["app_name"])
    icon = n["image_path"]
    if os.path.basename(icon) != "icon_0.png" or not os.path.isfile(icon):
        problems.append("icon %r is not the shipped icon_0.png" % icon)
    if n["app_icon"] != "file://" + icon:
        problems.append("app icon %r" % n["app_icon"])
for x in expected:
    problems.append("never received %r: %r" % (x[0], x[1]))
if problems:
    print("window check: FAILED; the game said:")
    for line in open(os.path.join(work, "game.err"), errors="replace"):
        print("  | " + line.rstrip())
    for p in problems:
        print("  - " + p)
    sys.exit(1)
print("window check: every reminder arrived once, on time, with title, text and icon")
PY
