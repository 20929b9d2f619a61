#!/bin/sh
# Installs those of the Debian packages given that are missing, through apt-get (with sudo when
# not root); a package of another processor (NAME:ARCH) brings that architecture's lists first.
#   scripts/install-packages.sh PACKAGE...
set -eu

missing=""
for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
for architecture in $(printf '%s\n' $missing | sed -n 's/.*:\(.*\)/\1/p' | sort -u); do
    { [ "$architecture" = "$(dpkg --print-architecture)" ] \
        || dpkg --print-foreign-architectures | grep -qx "$architecture"; } \
        || $sudo dpkg --add-architecture "$architecture"
done
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
