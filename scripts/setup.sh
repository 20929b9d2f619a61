#!/bin/sh
# Installs what is missing (Debian packages) and builds Znanimetr in build/, then:
#   run      starts it in build/run/ with copies of the sample tests; installs only what
#            building and running need;
#   build    the steps of run without the window: installs the same, builds the program,
#            needs no display;
#   test     runs every test: the suite, the suite again built with AddressSanitizer and
#            UndefinedBehaviorSanitizer, and a minute of fuzzing; ends with one line,
#            "N passed, M failed", and a non-zero status when anything failed;
#   package  makes the .deb in build/.
set -eu

cd "$(dirname "$0")/.."
mode=${1:-run}
case "$mode" in
run | build | test | package) ;;
*)
    echo "usage: $0 [run|build|test|package]" >&2
    exit 2
    ;;
esac

if [ "$mode" = run ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$0 run: no display (DISPLAY and WAYLAND_DISPLAY are unset): run it in a desktop session" >&2
    exit 1
fi

# The Debian packages, by what needs them. A new package goes to the first list that fits:
#   build    compiling and linking the program: compilers, build tools, the -dev packages of
#            the libraries it links;
#   run      the built program on a desktop: fonts, Qt's plugins and translations, the
#            desktop's helpers it calls;
#   package  making the .deb, beyond building;
#   test     only the tests, the benchmarks, the sanitizer build, the fuzzing and the checks:
#            test frameworks, X and Wayland servers and the tools that drive the program,
#            validators, linters, readers of what it writes.
build_packages="cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev libxcb-xinput-dev libxlsxwriter-dev \
zlib1g-dev"
run_packages="fonts-liberation fonts-urw-base35 qt6-translations-l10n qt6-wayland xdg-utils"
package_packages="dpkg-dev file"
test_packages="libgtest-dev libgmock-dev libbenchmark-dev python3 python3-xlib xvfb xauth xdotool x11-utils \
imagemagick openbox wmctrl xclip libglib2.0-bin chromium appstream desktop-file-utils man-db lintian clang \
libclang-rt-dev weston at-spi2-core python3-pyatspi dbus orca speech-dispatcher libreoffice-calc-nogui \
python3-openpyxl poppler-utils clang-format clang-tidy locales \
debootstrap"
# Also only for the tests: the build for 64-bit ARM and its run under an emulator
# (scripts/arm64.sh), the cross compiler and the arm64 libraries beside the machine's own.
arm64_test_packages="g++-aarch64-linux-gnu qemu-user qt6-base-dev:arm64 libgl-dev:arm64 libxcb1-dev:arm64 \
libxcb-xinput-dev:arm64 libxlsxwriter-dev:arm64 zlib1g-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64"

case "$mode" in
run | build) packages="$build_packages $run_packages" ;;
package) packages="$build_packages $run_packages $package_packages" ;;
test) packages="$build_packages $run_packages $package_packages $test_packages $arm64_test_packages" ;;
esac

./scripts/install-packages.sh $packages
echo "$0 $mode: the packages are installed"

case "$mode" in
run | build)
    cmake --preset default
    cmake --build build -j "$(nproc)" --target znanimetr
    [ "$mode" = run ] || exit 0
    # Results files land beside the copies, never in the source tree.
    mkdir -p build/run
    cp examples/*.txt build/run/
    cd build/run
    exec ../znanimetr
    ;;
package)
    cmake --preset default
    cmake --build build -j "$(nproc)"
    (cd build && cpack)
    ls build/*.deb
    ;;
test)
    # Each step adds what it ran to the counts; a step that fails does not stop the others.
    . ./scripts/test-counts.sh
    logs=$(mktemp -d)
    trap 'rm -rf "$logs"' EXIT

    # A build's suite, less the tests that load the whole machine (label stress), which
    # .ci/run runs after this command.
    suite()
    {
        { ctest --test-dir "$1" --output-on-failure -j "$(nproc)" -LE stress; } 2>&1 | tee "$logs/$1.log"
        count_ctest "$logs/$1.log"
    }

    if cmake --preset default && cmake --build build -j "$(nproc)"; then
        suite build
    else
        count_step 1
    fi
    if cmake --preset asan && cmake --build build-asan -j "$(nproc)"; then
        suite build-asan
    else
        count_step 1
    fi

    # The fuzzer's own output ends with its statistics: it is kept in a file, and one line
    # says how each target's run ended.
    mkdir -p build
    if ./scripts/fuzz.sh 60 >build/fuzz.log 2>&1; then fuzzed=0; else fuzzed=$?; fi
    targets=$(grep -c '^Done [0-9]* runs in' build/fuzz.log || true)
    if [ "$fuzzed" -eq 0 ] && [ "$targets" -gt 0 ]; then
        echo "fuzzing: $targets target(s), no crash;" \
            "$(sed -n 's/^Done \([0-9]*\) runs in \([0-9]*\) second.*/\1 inputs in \2 s/p' build/fuzz.log \
                | paste -sd, - | sed 's/,/, /g'); the output is in build/fuzz.log"
        passed=$((passed + targets))
    else
        tail -n 30 build/fuzz.log
        echo "fuzzing failed (status $fuzzed); the whole output is in build/fuzz.log"
        failed=$((failed + 1))
    fi

    closing_line
    ;;
esac
