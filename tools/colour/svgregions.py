"""Splits a Twemoji SVG into paintable regions: every filled shape, grouped by fill colour."""
import re
import xml.etree.ElementTree as ET

SVG_NS = "http://www.w3.org/2000/svg"
SHAPES = {"path", "circle", "ellipse", "rect", "polygon", "polyline"}
# Presentation attributes the region drawing sets itself.
DROPPED = {"fill", "stroke", "stroke-width", "opacity", "fill-opacity", "style", "class", "id"}


def local(tag):
    return tag.split("}", 1)[-1]


def style_fill(el):
    style = el.get("style", "")
    m = re.search(r"fill\s*:\s*([^;]+)", style)
    return m.group(1).strip() if m else None


def norm_colour(value):
    """#abc / #aabbcc to lowercase #aabbcc; None for no paint."""
    if value is None:
        return None
    v = value.strip().lower()
    if v in ("none", "transparent"):
        return None
    if re.fullmatch(r"#[0-9a-f]{3}", v):
        return "#" + "".join(c * 2 for c in v[1:])
    if re.fullmatch(r"#[0-9a-f]{6}", v):
        return v
    if v == "black":
        return "#000000"
    if v == "white":
        return "#ffffff"
    raise ValueError("unsupported fill " + value)


def regions(svg_text):
    """Returns (viewBox, [(colour, [shape xml strings])]) in the picture's drawing order."""
    root = ET.fromstring(svg_text)
    view_box = root.get("viewBox", "0 0 36 36")
    groups = {}
    order = []

    def walk(el, fill, transforms):
        name = local(el.tag)
        if name in ("defs", "clipPath", "mask", "title"):
            return
        own = style_fill(el) or el.get("fill")
        if own is not None:
            fill = own
        if el.get("transform"):
            transforms = transforms + [el.get("transform")]
        if name in SHAPES:
            colour = norm_colour(fill if fill is not None else "#000000")
            if colour is None:
                return
            attrs = " ".join(
                f'{k}="{v}"' for k, v in el.attrib.items() if k not in DROPPED and k != "transform")
            shape = f"<{name} {attrs}/>"
            for t in reversed(transforms):
                shape = f'<g transform="{t}">{shape}</g>'
            if colour not in groups:
                groups[colour] = []
                order.append(colour)
            groups[colour].append(shape)
        for child in el:
            walk(child, fill, transforms)

    walk(root, None, [])
    return view_box, [(c, groups[c]) for c in order]


def region_svg(view_box, shapes, outline="#3d3459", width=0.55, fill="#ffffff"):
    body = "".join(shapes)
    return (f'<svg xmlns="{SVG_NS}" viewBox="{view_box}">'
            f'<g fill="{fill}" stroke="{outline}" stroke-width="{width}" stroke-linejoin="round">'
            f"{body}</g></svg>\n")


def cropped_svg(svg_text, box):
    """The same picture showing only box = (x, y, w, h) of its viewBox."""
    root = ET.fromstring(svg_text)
    inner = "".join(ET.tostring(ch, encoding="unicode") for ch in root)
    inner = re.sub(r"\s?xmlns:ns0=\"[^\"]+\"", "", inner).replace("ns0:", "")
    x, y, w, h = box
    return f'<svg xmlns="{SVG_NS}" viewBox="{x:g} {y:g} {w:g} {h:g}">{inner}</svg>\n'
