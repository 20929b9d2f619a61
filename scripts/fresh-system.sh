#!/bin/sh
# The README's commands on a brand-new Debian 12 (bookworm): a minbase system made with
# debootstrap from this machine's own apt source, a clone of this worktree's HEAD in it, then,
# inside it, `setup.sh build` (run's install and build, without the window), one
# `build/znanimetr --version`, `setup.sh package`, the .deb installed and its exam mode checked
# (scripts/exam-installed-check.sh). One line per step says how long it took;
# each step's whole output is kept in build/fresh-system/logs/.
#
# The pristine system is kept in build/fresh-system/ (or $ZNANIMETR_FRESH_SYSTEM, to keep it
# between clean clones) and reused while setup.sh's package lists and the mirror's release are
# the same. Its package cache holds the .debs of the lists that build and package, downloaded
# when it was made, so a run fetches only the package indexes; each run starts from a new copy
# (an overlay) of it, so nothing a run installs stays.
#
# Status 0 when every step worked, 1 when one failed, 77 when this machine cannot make the
# system (not root, no debootstrap, no mounts, no mirror reachable): skipped, not passed.
set -eu

cd "$(dirname "$0")/.."
top=$(pwd)
state=${ZNANIMETR_FRESH_SYSTEM:-$top/build/fresh-system}
suite=bookworm

skip()
{
    echo "fresh system: skipped: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed (Debian: debootstrap)"

# Every mount lives in a private namespace, so none outlives the script even when it is killed.
if [ -z "${FRESH_SYSTEM_PRIVATE_MOUNTS:-}" ]; then
    unshare --mount --propagation private true 2>/dev/null || skip "no private mount namespace here"
    FRESH_SYSTEM_PRIVATE_MOUNTS=1 exec unshare --mount --propagation private "$0" "$@"
fi

# This machine's own apt source for the suite: deb822 files first, then the one-line format.
mirror=$(awk -v suite="$suite" '
    /^[[:space:]]*$/ { uri = "" }
    tolower($1) == "uris:" { uri = $2 }
    tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == suite && uri != "") { print uri; exit } }
' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    mirror=$(awk -v suite="$suite" '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) while ($i !~ /\]$/) i++; if ($i ~ /\]$/) i++
        if ($(i + 1) == suite) { print $i; exit } }' /etc/apt/sources.list)
fi
[ -n "$mirror" ] || skip "no apt source for $suite in /etc/apt/sources.list.d/*.sources or /etc/apt/sources.list"
# (wget comes with debootstrap.)
released=$(wget -qO- --tries=2 --timeout=30 "$mirror/dists/$suite/InRelease" 2>/dev/null | sed -n 's/^Date: //p') || true
[ -n "$released" ] || skip "this machine's apt source for $suite cannot be reached"

now()
{
    date +%s.%N
}

# "STEP: N s, WHAT" from the start time $2 to $4 (now when not given).
step_line()
{
    awk -v name="$1" -v start="$2" -v end="${4:-$(now)}" -v what="${3:-}" \
        'BEGIN { printf "fresh system: %s: %.1f s%s\n", name, end - start, what == "" ? "" : ", " what }'
}

mkdir -p "$state"
exec 9>"$state/lock"
flock 9

# setup.sh's package lists, as they stand in its assignments.
lists=$(sed -n '/^[a-z_]*_packages="/,/"$/p' scripts/setup.sh)
stamp=$(printf '%s\n%s\n%s\n%s\n' "$lists" "$mirror" "$suite" "$released" | sha256sum | cut -d' ' -f1)
pristine=$state/pristine

scratch=$(mktemp -d "$state/run.XXXXXX")
root=$scratch/root
logs=$state/logs
rm -rf "$logs"
mkdir -p "$root" "$logs" "$scratch/upper" "$scratch/work"
echo "fresh system: the logs are in $logs"

mounted=""
mount_system()
{
    mount -t proc proc "$1/proc"
    mount -t sysfs sysfs "$1/sys"
    mount --bind /dev "$1/dev"
    mount --bind /dev/pts "$1/dev/pts"
    mounted="$1/dev/pts $1/dev $1/sys $1/proc $mounted"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
}
unmount_all()
{
    for point in $mounted; do
        umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true
    done
    mounted=""
}
trap 'unmount_all; rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT TERM

# A command in the system $1, with a clean environment and no display.
inside()
{
    system=$1
    shift
    chroot "$system" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# The whole output of a step goes to its log; when the step fails, its last lines are shown.
failed_step()
{
    echo "fresh system: $1 failed; the end of $2:"
    tail -n 40 "$2"
    exit 1
}

start=$(now)
if [ "$(cat "$pristine.stamp" 2>/dev/null || true)" = "$stamp" ] && [ -d "$pristine" ]; then
    first_step="reuse of the pristine system"
else
    first_step="debootstrap --variant=minbase $suite"
    rm -rf "$pristine" "$pristine.stamp" "$pristine.new"
    debootstrap --variant=minbase "$suite" "$pristine.new" "$mirror" >"$logs/debootstrap.log" 2>&1 \
        || failed_step debootstrap "$logs/debootstrap.log"
    # The same apt sources as this machine (updates and security too), as a new install has.
    rm -f "$pristine.new/etc/apt/sources.list"
    cp /etc/apt/sources.list.d/*.sources "$pristine.new/etc/apt/sources.list.d/" 2>/dev/null \
        || cp /etc/apt/sources.list "$pristine.new/etc/apt/sources.list"
    # The .debs that building and packaging install, fetched once; nothing installed.
    eval "$lists"
    mount_system "$pristine.new"
    inside "$pristine.new" sh -c "apt-get update && apt-get install -y --download-only --no-install-recommends \
        $build_packages $run_packages $package_packages" >"$logs/download.log" 2>&1 \
        || failed_step "downloading the packages" "$logs/download.log"
    unmount_all
    rm -f "$pristine.new/etc/resolv.conf"
    mv "$pristine.new" "$pristine"
    echo "$stamp" >"$pristine.stamp"
fi
if ! mount -t overlay overlay -o "lowerdir=$pristine,upperdir=$scratch/upper,workdir=$scratch/work" "$root" 2>/dev/null; then
    cp -a "$pristine/." "$root/"
else
    mounted=$root
fi
end=$(now)
step_line "$first_step" "$start" "$(du -sh "$pristine" | cut -f1) kept in $pristine" "$end"

start=$(now)
git clone -q --no-hardlinks "$top" "$root/root/znanimetr" >"$logs/clone.log" 2>&1 \
    && git -C "$root/root/znanimetr" checkout -q --detach "$(git rev-parse HEAD)" >>"$logs/clone.log" 2>&1 \
    || failed_step clone "$logs/clone.log"
end=$(now)
step_line clone "$start" "$(git log -1 --format='%h %s' | cut -c1-60)" "$end"

mount_system "$root"

# setup.sh MODE in the system, each line of its output timestamped where it says the packages
# are in: the install and the rest are two steps. $1: the mode, $2: what the rest is; prints
# the install's line and leaves the rest's start in $installed.
setup()
{
    log=$logs/setup-$1.log
    start=$(now)
    installed=""
    { inside "$root" sh -c "cd /root/znanimetr && ./scripts/setup.sh $1" 2>&1 || echo "status $?"; } \
        | while IFS= read -r line; do
            case "$line" in
            *": the packages are installed") now >"$scratch/installed" ;;
            esac
            printf '%s\n' "$line"
        done >"$log"
    [ -f "$scratch/installed" ] || failed_step "setup.sh $1 (install)" "$log"
    installed=$(cat "$scratch/installed")
    rm -f "$scratch/installed"
    packages=$(grep -c '^Setting up ' "$log" || true)
    fetched=$(sed -n 's/^Need to get \(.*\) of archives\.$/\1/p' "$log" | tail -n 1)
    disk=$(sed -n 's/^After this operation, \(.*\) of additional disk space will be used\.$/\1/p' "$log" | tail -n 1)
    awk -v name="setup.sh $1: install" -v start="$start" -v end="$installed" \
        -v what="$packages packages${fetched:+, $fetched to get}${disk:+, $disk on disk}" \
        'BEGIN { printf "fresh system: %s: %.1f s, %s\n", name, end - start, what }'
    ! grep -q '^status [0-9]*$' "$log" || failed_step "setup.sh $1 ($2)" "$log"
}

cores=$(inside "$root" nproc)
setup build "building the program"
end=$(now)
step_line "setup.sh build: build the program" "$installed" "$cores cores" "$end"

start=$(now)
inside "$root" /root/znanimetr/build/znanimetr --version >"$logs/version.log" 2>&1 \
    || failed_step "znanimetr --version" "$logs/version.log"
end=$(now)
step_line "build/znanimetr --version" "$start" "$(head -n 1 "$logs/version.log")" "$end"

setup package "building everything and the .deb"
end=$(now)
step_line "setup.sh package: build everything, the .deb" "$installed" \
    "$(cd "$root/root/znanimetr" && ls build/*.deb)" "$end"

# The .deb installed as an administrator would, and the exam mode it sets up checked for real:
# the group, the store, the setgid helper, a teacher's and a pupil's account.
start=$(now)
inside "$root" sh -c "cd /root/znanimetr && DEBIAN_FRONTEND=noninteractive apt-get install -y \
    --no-install-recommends ./build/znanimetr_*.deb" >"$logs/install-deb.log" 2>&1 \
    || failed_step "installing the .deb" "$logs/install-deb.log"
end=$(now)
step_line "apt-get install ./build/znanimetr_*.deb" "$start" "" "$end"

start=$(now)
inside "$root" sh -c "cd /root/znanimetr && ./scripts/exam-installed-check.sh examples/geografiya.txt" \
    >"$logs/exam.log" 2>&1 || failed_step "the exam mode of the installed package" "$logs/exam.log"
end=$(now)
step_line "exam mode of the installed package" "$start" "$(tail -n 1 "$logs/exam.log")" "$end"
