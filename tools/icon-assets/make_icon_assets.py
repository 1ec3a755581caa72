#!/usr/bin/env python3
"""Regenerates the icon tables in assets/icons/ from the pinned npm packages.

  lucide-codepoints.txt     name, a tab, the code point in hex (current names and
                            the package's older aliases), for drawing lucide glyphs
  material-symbols-names.txt  one ligature name per line: the names the Material
                            Symbols fonts know
  icon-shapes.txt           name, a tab, SVG path data on a 24 by 24 view box (one
                            string per drawn element, joined by "|"): the
                            built-in outlines drawn for icon sets without a font

Run from the repository root after `npm ci`:  python3 tools/icon-assets/make_icon_assets.py
"""
import json
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MODULES = os.path.join(ROOT, "node_modules")
OUT = os.path.join(ROOT, "assets", "icons")


def num(v):
    f = float(v)
    return str(int(f)) if f == int(f) else repr(round(f, 4)).rstrip("0").rstrip(".")


def element_to_path(tag, a):
    if tag == "path":
        return a["d"]
    if tag == "circle":
        cx, cy, r = float(a["cx"]), float(a["cy"]), float(a["r"])
        return (f"M{num(cx - r)} {num(cy)}a{num(r)} {num(r)} 0 1 0 {num(2 * r)} 0"
                f"a{num(r)} {num(r)} 0 1 0 {num(-2 * r)} 0z")
    if tag == "ellipse":
        cx, cy, rx, ry = (float(a[k]) for k in ("cx", "cy", "rx", "ry"))
        return (f"M{num(cx - rx)} {num(cy)}a{num(rx)} {num(ry)} 0 1 0 {num(2 * rx)} 0"
                f"a{num(rx)} {num(ry)} 0 1 0 {num(-2 * rx)} 0z")
    if tag == "line":
        return f"M{num(a['x1'])} {num(a['y1'])}L{num(a['x2'])} {num(a['y2'])}"
    if tag == "polyline":
        pts = re.split(r"[\s,]+", a["points"].strip())
        pairs = [f"{pts[i]} {pts[i + 1]}" for i in range(0, len(pts) - 1, 2)]
        return "M" + "L".join(pairs)
    if tag == "rect":
        x, y, w, h = (float(a[k]) for k in ("x", "y", "width", "height"))
        rx = float(a.get("rx", a.get("ry", 0)))
        ry = float(a.get("ry", rx))
        rx, ry = min(rx, w / 2), min(ry, h / 2)
        if rx <= 0 or ry <= 0:
            return f"M{num(x)} {num(y)}h{num(w)}v{num(h)}h{num(-w)}z"
        return (f"M{num(x + rx)} {num(y)}h{num(w - 2 * rx)}a{num(rx)} {num(ry)} 0 0 1 {num(rx)} {num(ry)}"
                f"v{num(h - 2 * ry)}a{num(rx)} {num(ry)} 0 0 1 {num(-rx)} {num(ry)}"
                f"h{num(-(w - 2 * rx))}a{num(rx)} {num(ry)} 0 0 1 {num(-rx)} {num(-ry)}"
                f"v{num(-(h - 2 * ry))}a{num(rx)} {num(ry)} 0 0 1 {num(rx)} {num(-ry)}z")
    raise ValueError(f"unknown element {tag}")


def main():
    lucide = os.path.join(MODULES, "lucide-static")
    material = os.path.join(MODULES, "material-symbols")
    if not os.path.isdir(lucide) or not os.path.isdir(material):
        sys.exit("node_modules/lucide-static and node_modules/material-symbols are missing: run npm ci")
    os.makedirs(OUT, exist_ok=True)

    with open(os.path.join(lucide, "font", "codepoints.json")) as f:
        codepoints = json.load(f)
    with open(os.path.join(OUT, "lucide-codepoints.txt"), "w") as f:
        for name in sorted(codepoints):
            f.write(f"{name}\t{codepoints[name]:x}\n")

    with open(os.path.join(material, "index.d.ts")) as f:
        names = re.findall(r'^\s*"([^"]+)",?\s*$', f.read(), re.M)
    with open(os.path.join(OUT, "material-symbols-names.txt"), "w") as f:
        for name in sorted(set(names)):
            f.write(name + "\n")

    with open(os.path.join(lucide, "icon-nodes.json")) as f:
        nodes = json.load(f)
    with open(os.path.join(OUT, "icon-shapes.txt"), "w") as f:
        for name in sorted(nodes):
            d = "|".join(element_to_path(tag, attrs) for tag, attrs in nodes[name])
            f.write(f"{name}\t{d}\n")


if __name__ == "__main__":
    main()
