#!/bin/sh
# Builds Znanimetr for 64-bit ARM in build-arm64/ with Debian's cross compiler and arm64
# libraries (cmake/aarch64-linux-gnu.cmake), then runs under qemu-aarch64 the suites of the
# layers that need no display (runtime, quiz, check, journal), the program's --version and
# --check, and a start of the quiz under the offscreen platform. Installs what is missing
# (scripts/setup.sh's arm64 packages) first. Ends with one line, "N passed, M failed", and a
# non-zero status when anything failed.
set -eu
cd "$(dirname "$0")/.."
. ./scripts/test-counts.sh

# The tests take this many times longer under the emulator than natively: every limit on a
# test's time is multiplied by it.
scale=10
# Debian's arm64 loader and libraries, as in cmake/aarch64-linux-gnu.cmake.
emulator=qemu-aarch64
build=build-arm64
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
root=$(pwd)

packages=$(sed -n '/^arm64_test_packages="/,/"$/p' scripts/setup.sh | sed 's/^arm64_test_packages=//; s/["\\]//g')
./scripts/install-packages.sh $packages

# The suites run here, each a GoogleTest executable labelled with its name (the checker's
# runs of the built program among them); the program itself, and the quiz that the quiz's
# suite takes as a second user.
suites="runtime_tests quiz_tests check_tests checker_program_tests journal_tests journal_quiz_tests"

logs=$(mktemp -d)
folder=$(mktemp -d)
trap 'rm -rf "$logs" "$folder"' EXIT

if ! cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DZNANIMETR_TEST_TIME_SCALE="$scale" -DZNANIMETR_BUILD_BENCHMARKS=OFF \
    || ! cmake --build "$build" -j "$jobs" --target znanimetr $suites pupil_quiz; then
    count_step 1
    closing_line
    exit 1
fi

{ ctest --test-dir "$build" -L "^($(echo $suites | tr ' ' '|'))\$" --output-on-failure -j "$jobs"; } 2>&1 \
    | tee "$logs/suites.log"
count_ctest "$logs/suites.log"

# The program: its version, a check of the sample tests, and the quiz's window under the
# offscreen platform up to its first prompt, then ended as a logout ends it (SIGTERM, exit 0).
version=$($emulator "$build/znanimetr" --version 2>&1) || version=""
echo "arm64 znanimetr --version: ${version:-failed}"
case "$version" in
*[0-9].[0-9]*) count_step 0 ;;
*) count_step 1 ;;
esac

if (cd examples && $emulator "../$build/znanimetr" --check geografiya.txt matematika.txt); then
    echo "arm64 znanimetr --check: the sample tests pass"
    count_step 0
else
    echo "arm64 znanimetr --check: failed"
    count_step 1
fi

cp examples/geografiya.txt "$folder/test.txt"
(cd "$folder" && exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen \
    ZNANIMETR_INPUT_LOG="$folder/input.log" $emulator "$root/$build/znanimetr" >"$folder/out" 2>&1) &
program=$!
prompted=1
for _ in $(seq $((20 * scale))); do
    if grep -q "dialog QDialog shown" "$folder/input.log" 2>/dev/null; then
        prompted=0
        break
    fi
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
kill -TERM "$program" 2>/dev/null || true
status=0
wait "$program" || status=$?
if [ "$prompted" -eq 0 ] && [ "$status" -eq 0 ] && grep -q "platform offscreen" "$folder/input.log"; then
    echo "arm64 znanimetr under offscreen: the first prompt came up; ended by SIGTERM with status 0"
    count_step 0
else
    echo "arm64 znanimetr under offscreen: prompt seen: $([ "$prompted" -eq 0 ] && echo yes || echo no)," \
        "exit status $status; its output:"
    cat "$folder/out" "$folder/input.log" 2>/dev/null || true
    count_step 1
fi

closing_line
