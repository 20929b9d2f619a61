#!/bin/sh
# Installs what is missing (Debian packages), builds Znanimetr in build/, then either
# starts it in build/run/ with copies of the sample tests ("run"), runs every test ("test":
# the suite, the suite again built with AddressSanitizer and UndefinedBehaviorSanitizer,
# and a minute of fuzzing), or makes the .deb in build/ ("package").
set -eu

cd "$(dirname "$0")/.."
mode=${1:-run}
case "$mode" in
run | test | package) ;;
*)
    echo "usage: $0 [run|test|package]" >&2
    exit 2
    ;;
esac

if [ "$mode" = run ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "$0 run: no display (DISPLAY and WAYLAND_DISPLAY are unset): run it in a desktop session" >&2
    exit 1
fi

packages="cmake g++ make pkg-config qt6-base-dev libgl-dev libxcb1-dev libxcb-xinput-dev libgtest-dev libgmock-dev \
libbenchmark-dev fonts-liberation fonts-urw-base35 fonts-texgyre xvfb xauth xdotool x11-utils imagemagick python3 \
openbox wmctrl python3-xlib chromium appstream desktop-file-utils dpkg-dev file man-db clang libclang-rt-dev \
xclip libglib2.0-bin lintian libxlsxwriter-dev python3-openpyxl libreoffice-calc-nogui"

missing=""
for package in $packages; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $package"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
fi

cmake --preset default
cmake --build build -j "$(nproc)"

case "$mode" in
run)
    # Results files land beside the copies, never in the source tree.
    mkdir -p build/run
    cp examples/*.txt build/run/
    cd build/run
    exec ../znanimetr
    ;;
test)
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    cmake --preset asan
    cmake --build build-asan -j "$(nproc)"
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
    ./scripts/fuzz.sh 60
    ;;
package)
    (cd build && cpack)
    ls build/*.deb
    ;;
esac
