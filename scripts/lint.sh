#!/bin/sh
# Checks the includes against the layers' arrows (scripts/check-layers.py), the sources against
# .clang-format (their layout) and .clang-tidy (bugprone and performance checks). clang-tidy compiles each file as build/ does (build/compile_commands.json),
# and the fuzz targets as build-fuzz/ does when they were configured; several files at a time,
# one per core.
# Run it after a build: ./scripts/lint.sh (LINT_JOBS=N: N files at a time)
set -eu

cd "$(dirname "$0")/.."
[ -f build/compile_commands.json ] || {
    echo "$0: build/compile_commands.json is missing: build first (cmake --preset default)" >&2
    exit 2
}
jobs=${LINT_JOBS:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0

# Runs clang-tidy over the files git holds that compile database $1 builds and that of $2,
# if given, does not. clang's count of the warnings it hid (in Qt's and the system's headers)
# is left out.
tidy() {
    git ls-files -z '*.cpp' | python3 -c '
import json, os, sys
def compiled(folder):
    return {entry["file"] for entry in json.load(open(os.path.join(folder, "compile_commands.json")))}
tracked = {os.path.abspath(name) for name in sys.stdin.read().split("\0") if name}
done = compiled(sys.argv[2]) if len(sys.argv) > 2 else set()
print("\n".join(sorted(tracked & compiled(sys.argv[1]) - done)))' "$@" \
        | xargs -r -P "$jobs" -n 1 clang-tidy -p "$1" --quiet >"$log" 2>&1 || status=1
    grep -v '^[0-9]* warnings\{0,1\} generated\.$' "$log" || true
}

# The layers' arrows first: an include no arrow allows is named with the arrow it breaks.
python3 scripts/check-layers.py || status=1

# The layout: it takes seconds. A file laid out otherwise is named at its first difference.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror --ferror-limit=1 || status=1

tidy build
# The libraries in build-fuzz/ are the files of build/ again: only the fuzz targets.
[ ! -f build-fuzz/compile_commands.json ] || tidy build-fuzz build

if [ "$status" -eq 0 ]; then
    echo "lint: clean"
else
    echo "lint: problems (above); git clang-format main lays out what a change touched" >&2
fi
exit "$status"
