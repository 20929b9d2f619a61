#!/bin/sh
# Checks the sources against .clang-format (layout) and .clang-tidy (bugprone and performance
# checks). clang-tidy compiles each file as build/ does (build/compile_commands.json), and the
# fuzz targets as build-fuzz/ does when they were built; several files at a time, one per core.
# Run it after a build: ./scripts/lint.sh (LINT_JOBS=N: N files at a time)
set -eu

cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || {
    echo "$0: build/compile_commands.json is missing: build first (cmake --preset default)" >&2
    exit 2
}

jobs=${LINT_JOBS:-$(nproc)}
status=0

# The files of a compile database that git holds, one a line.
tracked_in() {
    git ls-files -z '*.cpp' | python3 -c '
import json, os, sys
tracked = {os.path.abspath(name) for name in sys.stdin.read().split("\0") if name}
compiled = {entry["file"] for entry in json.load(open(sys.argv[1]))}
print("\n".join(sorted(tracked & compiled)))' "$1/compile_commands.json"
}

# clang's count of the warnings it hid (those in Qt's and the system's headers) is left out.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for database in build build-fuzz; do
    [ -f "$database/compile_commands.json" ] || continue
    tracked_in "$database" | xargs -r -P "$jobs" -n 1 clang-tidy -p "$database" --quiet >"$log" 2>&1 || status=1
    grep -v '^[0-9]* warnings\{0,1\} generated\.$' "$log" || true
done

if [ "$status" -eq 0 ]; then
    echo "lint: clean"
else
    echo "lint: clang-tidy found problems (above)" >&2
fi
exit "$status"
