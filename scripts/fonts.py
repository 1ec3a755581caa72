#!/usr/bin/env python3
"""The fonts the set-up installs, and a font configuration that sees only them.

    python3 scripts/fonts.py files      the font files of the Debian packages of
                                        scripts/deps.txt and of the npm packages of
                                        package.json, one a line
    python3 scripts/fonts.py conf DIR   writes DIR/fonts.conf, Vexa's font configuration
                                        (src/render/text/fonts.conf) reading no font
                                        folder but DIR/files, links to those files,
                                        and prints its path

The second is how results are shown not to depend on other fonts of the machine:
the layout corpus recorder starts the browser with it, and the whole suite runs
with it as a fresh machine would:

    conf=$(python3 scripts/fonts.py conf /tmp/vexa-setup-fonts)
    VEXA_FONTCONFIG_FILE=$conf FONTCONFIG_FILE=$conf make test

(VEXA_FONTCONFIG_FILE replaces the text module's configuration, FONTCONFIG_FILE
that of everything else, such as the window's own fonts and the browser.)
"""
import json
import os
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FONT_SUFFIXES = {".ttf", ".otf", ".ttc", ".otc", ".pfb", ".pfa", ".woff", ".woff2"}


def debian_packages():
    packages = []
    for line in (ROOT / "scripts" / "deps.txt").read_text().splitlines():
        line = line.split("#", 1)[0].strip()
        if line and line not in packages:
            packages.append(line)
    return packages


def package_fonts(package):
    try:
        listing = subprocess.run(["dpkg-query", "-L", package], check=True,
                                 capture_output=True, text=True).stdout
    except FileNotFoundError:
        sys.exit("fonts.py: dpkg-query is missing; the set-up is that of Debian 12")
    except subprocess.CalledProcessError:
        sys.exit(f"fonts.py: {package} is not installed; run bash scripts/setup.sh")
    files = []
    for line in listing.splitlines():
        path = Path(line)
        if path.suffix.lower() in FONT_SUFFIXES and path.is_file():
            files.append(path)
    return files


def npm_fonts():
    manifest = json.loads((ROOT / "package.json").read_text())
    files = []
    for name in manifest.get("dependencies", {}):
        folder = ROOT / "node_modules" / name
        if not folder.is_dir():
            sys.exit(f"fonts.py: node_modules/{name} is missing; run bash scripts/setup.sh")
        for path in sorted(folder.rglob("*")):
            if path.suffix.lower() in FONT_SUFFIXES and path.is_file():
                files.append(path)
    return files


def setup_fonts():
    """(label, path) of every font file the set-up installs."""
    fonts = []
    for package in debian_packages():
        fonts += [(package, f) for f in package_fonts(package)]
    fonts += [("npm", f) for f in npm_fonts()]
    return fonts


def write_conf(folder):
    folder = Path(folder).resolve()
    files = folder / "files"
    files.mkdir(parents=True, exist_ok=True)
    for old in files.iterdir():
        old.unlink()
    for label, path in setup_fonts():
        if label == "npm":
            continue  # the text module loads the icon fonts itself; nothing else uses them
        (files / f"{label}--{path.name}").symlink_to(path)
    own = ROOT / "src" / "render" / "text" / "fonts.conf"
    conf = folder / "fonts.conf"
    conf.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<!-- Written by scripts/fonts.py: Vexa's font configuration with only the fonts the set-up installs. -->
<fontconfig>
  <include>{own}</include>
  <reset-dirs/>
  <dir>{files}</dir>
  <cachedir>{folder / "cache"}</cachedir>
</fontconfig>
""")
    return conf


def main(argv):
    if len(argv) == 2 and argv[1] == "files":
        for _, path in setup_fonts():
            print(path)
    elif len(argv) == 3 and argv[1] == "conf":
        print(write_conf(argv[2]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
