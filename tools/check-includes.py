#!/usr/bin/env python3
"""Checks the #include lines of src/, tests/, bench/ and fuzz/ against the layering.

Two rules:
1. A file includes headers of its own module, or the public headers of a module
   below it (or beside it, earlier in the order). Nothing goes up.
2. Another module's header is included only when it is that module's public
   header: the one named after the folder, or one listed in PUBLIC.

Tests, benches and fuzz targets stand above every module (they may include any
public header). Tests may also include the private headers of the module they
test (tests/<path> mirrors src/<path>), and fuzz targets those of the readers
they drive below the public header.

The order below is the one place that states the layering; docs/architecture.md
shows the same list.
"""
import os
import re
import sys

# Lowest first. A module is a folder under src/; each may include itself and
# anything earlier in this list.
ORDER = [
    "base",
    "document",
    "document/xml",
    "document/vexa_file",
    "render/geometry",
    "render/text",
    "render/layout",
    "render/draw",
    "render/media",
    "render/scene",
    "render",
    "render/export",
    "host/platform",
    "host",
    "host/files",
    "host/bridge",
    "host/mcp_http",
    "host/mcp_stdio",
    "host/stores/history",
    "host/stores/guide",
    "editor/tools",
    "editor/data_checks",
    "editor/codegen",
    "editor/checks",
    "editor/shell",
    "editor/commands",
    "editor/shell/canvas",
    "editor/workspace",
    "editor/script",
    "editor/history",
    "editor/review",
    "ui",
    "app/convert",
    "app/export",
    "app/code",
    "app/run",
    "app/lint",
    "app",
]

# Public headers beyond the one named after the folder.
PUBLIC = {
    "base": {"error.h", "files.h", "js.h", "number_text.h", "random.h", "record_ref.h", "value.h"},
    "document": {"tokens.h", "prototype.h", "layer_references.h", "schema.h", "compare.h"},
    "document/xml": {"design_xml.h", "xml_syntax.h"},
    "document/vexa_file": {"version_history.h"},
    "editor/review": {"activity.h"},
    "render": {"renderer.h"},
    "render/geometry": {"owned.h"},
    "render/draw": {"color.h", "layer.h", "painter.h"},
    "render/layout": {"layout.h"},
    "render/mcp_stdio": set(),
    "host/mcp_stdio": {"stdio_relay.h"},
    "editor/shell": {"front_end.h", "fix_list.h"},
    "editor/commands": {"edits.h"},
    "app/convert": {"convert_tool.h"},
    "app/export": {"export_tool.h"},
    "app/lint": {"lint_tool.h"},
    "app/code": {"code_tool.h"},
    "app/run": {"run_tool.h"},
    "app": {"startup.h"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def is_public(module, header):
    name = os.path.basename(header)
    return name == os.path.basename(module) + ".h" or name in PUBLIC.get(module, set())


def module_of_header(header):
    return os.path.dirname(header)


def check_file(root, path, problems):
    rel = os.path.relpath(path, root)
    top, _, inner = rel.partition(os.sep)
    folder = os.path.dirname(inner)
    in_src = top == "src"
    if in_src and folder not in ORDER:
        problems.append(f"{rel}: the folder {folder} is not in the module order of tools/check-includes.py")
        return
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            header = m.group(1)
            target = os.path.normpath(os.path.join(os.path.dirname(path), header))
            if os.path.exists(target) and not os.path.exists(os.path.join(root, "src", header)):
                # Beside the including file (a test's support header, a private
                # header named without its folder).
                if in_src and os.path.dirname(target) != os.path.dirname(path):
                    problems.append(f"{rel}:{number}: includes \"{header}\" outside its own folder by a relative path")
                continue
            if not in_src and (os.path.exists(os.path.join(root, "tests", header))
                               or os.path.exists(os.path.join(root, "tests", folder.split("/")[0], header))
                               or os.path.exists(os.path.join(root, "src", folder, header))):
                # A test support header on the tests' include path, or a
                # private header of the module under test named bare.
                continue
            if not os.path.exists(os.path.join(root, "src", header)):
                problems.append(f"{rel}:{number}: \"{header}\" is not a header under src/")
                continue
            module = module_of_header(header)
            if module not in ORDER:
                problems.append(f"{rel}:{number}: \"{header}\" belongs to {module}, which is not in the module order")
                continue
            own = folder == module
            if own:
                continue
            if not in_src:
                # Tests mirror src/: tests/<module>/… may use that module's
                # private headers.
                if folder == module or folder.startswith(module + "/") or top == "fuzz":
                    continue
                if not is_public(module, header):
                    problems.append(f"{rel}:{number}: \"{header}\" is private to {module}")
                continue
            if ORDER.index(module) > ORDER.index(folder):
                problems.append(f"{rel}:{number}: {folder} includes \"{header}\" of {module}, which is above it")
            elif not is_public(module, header):
                problems.append(f"{rel}:{number}: \"{header}\" is private to {module}; include its public header")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = []
    for top in ("src", "tests", "bench", "fuzz"):
        for dirpath, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    check_file(root, os.path.join(dirpath, name), problems)
    for p in problems:
        print(p)
    if problems:
        print(f"check-includes: {len(problems)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
