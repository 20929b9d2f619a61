#!/usr/bin/env python3
"""Checks that every #include of the program's own headers follows an arrow of the layers
(docs/ARCHITECTURE.md): a layer includes itself and the layers it may depend on, nothing else.
Prints one line per include that breaks an arrow and exits 1; silent and 0 when all hold.

Usage: scripts/check-layers.py [FILE...]   (default: every C++ file git holds)"""

import os
import re
import subprocess
import sys

# Each layer, by its folder, and the layers it may include. A file belongs to the layer of the
# longest folder that holds it; folders not named here (tests/, bench/, fuzz/) may include any.
ARROWS = {
    "runtime": set(),
    "vcl": {"runtime"},
    "quiz/core": {"runtime"},
    "quiz": {"quiz/core", "vcl", "runtime"},
    "window": {"quiz", "quiz/core", "vcl", "runtime"},
    "check": {"window", "quiz/core", "vcl", "runtime"},
    "journal": {"quiz/core", "runtime"},
    "exam": {"quiz/core", "runtime"},
    "exam/protocol": {"runtime"},
    "exam/helper": {"exam", "exam/protocol", "quiz/core", "runtime"},
    "exam/client": {"exam", "exam/protocol", "quiz/core", "runtime"},
    "launcher": {"check", "exam", "runtime"},
    "app": {"window", "quiz", "quiz/core", "check", "launcher", "journal", "exam", "exam/client", "vcl",
            "runtime"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    """The layer whose folder holds `path` most closely, or None."""
    folder = os.path.dirname(path)
    while folder:
        if folder in ARROWS:
            return folder
        folder = os.path.dirname(folder)
    return None


def broken_arrows(path, lines):
    """(line number, included header, its layer) of each include in `lines` of `path` that
    no arrow allows."""
    source = layer_of(path)
    if source is None:
        return []
    found = []
    for number, line in enumerate(lines, 1):
        match = INCLUDE.match(line)
        if not match:
            continue
        target = layer_of(match.group(1))
        if target is not None and target != source and target not in ARROWS[source]:
            found.append((number, match.group(1), target))
    return found


def main(files):
    if not files:
        files = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], capture_output=True, text=True,
                               check=True).stdout.split()
    status = 0
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as source:
            lines = source.read().splitlines()
        for number, header, target in broken_arrows(path, lines):
            source_layer = layer_of(path)
            allowed = ", ".join(sorted(ARROWS[source_layer])) or "no other layer"
            print(f"{path}:{number}: {source_layer} -> {target} is not an arrow of the layers "
                  f"(\"{header}\"); {source_layer} may include {allowed} (docs/ARCHITECTURE.md)")
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
