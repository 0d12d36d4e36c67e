#!/usr/bin/env python3
"""Writes docs/boards.html: every connect board of content/boards.json on one page,
in the order players meet them, each row's pictures side by side, so anyone can
check at a glance that every row reads clearly and belongs together.

  tools/boards/make_review.py           rewrite docs/boards.html
  tools/boards/make_review.py --check   fail if docs/boards.html is out of date
"""
import html
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
CONTENT = ROOT / "content" / "boards.json"
PAGE = ROOT / "docs" / "boards.html"
PICTURES = "../assets/pictures"  # relative to docs/

STYLE = """
body { font: 14px/1.3 sans-serif; margin: 16px; background: #f3f0fa; color: #333; }
h1 { font-size: 20px; margin: 0 0 4px; }
h2 { font-size: 17px; margin: 20px 0 8px; }
p { margin: 0 0 12px; }
.boards { display: flex; flex-wrap: wrap; gap: 10px; }
.board { background: #fff; border-radius: 10px; padding: 8px 10px; box-shadow: 0 1px 3px #0002; }
.board h3 { font-size: 13px; margin: 0 0 6px; font-weight: 600; }
.board h3 span { color: #888; font-weight: 400; margin-right: 4px; }
.row { display: flex; align-items: center; gap: 4px; margin: 3px 0; }
.row img { width: 56px; height: 56px; background: #fff; border: 1px solid #ddd; border-radius: 8px; padding: 3px; }
.row .name { font-size: 11px; color: #777; width: 70px; overflow: hidden; text-overflow: ellipsis; }
"""


def board_html(index, board):
    rows = []
    for row in board["rows"]:
        pictures = "".join(
            f'<img src="{PICTURES}/{html.escape(p)}.svg" alt="{html.escape(row["name"])}" title="{html.escape(p)}">'
            for p in row["pictures"]
        )
        rows.append(f'<div class="row"><span class="name">{html.escape(row["name"])}</span>{pictures}</div>')
    return (
        f'<div class="board"><h3><span>{index + 1}.</span>{html.escape(board["title"])}</h3>'
        + "".join(rows)
        + "</div>"
    )


def render(boards):
    parts = [
        "<!DOCTYPE html>",
        '<html lang="en"><head><meta charset="utf-8"><title>Pictolink boards</title>',
        f"<style>{STYLE}</style></head><body>",
        "<h1>Pictolink connect boards</h1>",
        "<p>Generated from content/boards.json by tools/boards/make_review.py; do not edit by hand. "
        "Boards are listed in the order players meet them; a level shows some of each board's rows.</p>",
    ]
    for key, heading in (("twoColumn", "Two-column boards"), ("threeColumn", "Three-column boards")):
        kind = boards[key]
        pairs = {tuple(r["pictures"]) for b in kind for r in b["rows"]}
        parts.append(f"<h2>{heading}: {len(kind)} boards, {len(pairs)} different rows</h2>")
        parts.append('<div class="boards">' + "".join(board_html(i, b) for i, b in enumerate(kind)) + "</div>")
    parts.append("</body></html>")
    return "\n".join(parts) + "\n"


def main(argv):
    try:
        boards = json.loads(CONTENT.read_text(encoding="utf-8"))
    except (OSError, ValueError) as e:
        print(f"make_review: content/boards.json: {e}", file=sys.stderr)
        return 1
    page = render(boards)
    if "--check" in argv:
        current = PAGE.read_text(encoding="utf-8") if PAGE.exists() else ""
        if current != page:
            print("make_review: docs/boards.html is out of date; run tools/boards/make_review.py", file=sys.stderr)
            return 1
        return 0
    PAGE.write_text(page, encoding="utf-8")
    print(f"make_review: wrote {PAGE.relative_to(ROOT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
