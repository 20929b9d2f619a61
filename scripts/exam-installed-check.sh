#!/bin/sh
# The exam mode as the installed .deb sets it up, on the system it is installed on (run as root
# there: scripts/fresh-system.sh runs it in a brand-new Debian 12 after installing the package).
# Checks the group, the store's and the helper's owners and modes, makes a teacher account in
# the group and a pupil account outside it, has the teacher store a test and make a class with
# the launcher, has the pupil take the quiz through the installed helper with a protocol written
# by hand (no window, no display), and checks that the pupil reaches neither the test nor the
# result, that a seed in the environment changes nothing, and that the teacher's journal names
# the pupil's account. One line for what failed; status 0 when everything held.
#
#   scripts/exam-installed-check.sh EXAMPLE-TEST
set -eu

test_file=$1
helper=/usr/libexec/znanimetr/znanimetr-exam
store=/var/lib/znanimetr
teacher=znanimetr-check-teacher
pupil=znanimetr-check-pupil
class=7B
work=$(mktemp -d)
chmod 0755 "$work"

fail()
{
    echo "exam check: $*" >&2
    exit 1
}

# "owner:group mode" of a path, as stat prints them.
owned()
{
    stat -c '%U:%G %a' "$1"
}

getent group znanimetr >/dev/null || fail "the package made no group znanimetr"
[ "$(owned "$helper")" = "root:znanimetr 2755" ] || fail "the helper is $(owned "$helper"), not root:znanimetr 2755"
[ "$(owned "$store")" = "root:root 755" ] || fail "the store is $(owned "$store")"
for folder in tests results running; do
    [ "$(owned "$store/$folder")" = "root:znanimetr 2770" ] || fail "$store/$folder is $(owned "$store/$folder")"
done

id "$teacher" >/dev/null 2>&1 || useradd --create-home --groups znanimetr "$teacher"
id "$pupil" >/dev/null 2>&1 || useradd --create-home "$pupil"
as()
{
    account=$1
    shift
    setpriv --reuid="$account" --regid="$account" --init-groups --reset-env -- "$@"
}

install -o "$teacher" -m 0644 "$test_file" "/home/$teacher/test.txt"
(cd "/home/$teacher" && as "$teacher" znanimetr --launcher test.txt "$class" --exam --title check) >"$work/launcher" 2>&1 \
    || fail "the teacher's exam launcher failed: $(cat "$work/launcher")"
[ -f "$store/tests/test.txt" ] || fail "the launcher stored no test.txt"
[ "$(stat -c '%G %a' "$store/results/$class")" = "znanimetr 3770" ] || fail "the class folder is $(owned "$store/results/$class")"

# The pupil reaches nothing in the store.
for command in "cat $store/tests/test.txt" "ls $store/tests" "ls $store/results/$class" "touch $store/results/$class/forged"; do
    if as "$pupil" sh -c "$command" >/dev/null 2>&1; then
        fail "the pupil could: $command"
    fi
done

# The pupil's quiz through the installed helper, answering the first position every time.
quiz()
{
    name=$1
    asked=$(sed -n 2p "$test_file" | tr -dc 0-9)
    {
        printf 'class %s\ntest test.txt\ndraw\nresults %s\nnext 0\n' "$class" "$name"
        i=0
        while [ "$i" -lt "$asked" ]; do
            printf 'next 1\n'
            i=$((i + 1))
        done
        printf 'grade\nsummary\nclose\n'
    } | as "$pupil" env ZNANIMETR_EXAM_SEED=7 LD_PRELOAD=/nonexistent.so "$helper"
}
quiz "Petrov Petr" >"$work/first" || fail "the helper ended with $? on a whole quiz: $(tail -c 300 "$work/first")"
grep -q '^grade [1-5]$' "$work/first" || fail "no grade from the helper: $(tail -c 300 "$work/first")"
result="$store/results/$class/Petrov Petr"
[ "$(owned "$result")" = "$pupil:znanimetr 640" ] || fail "the results file is $(owned "$result")"
if as "$pupil" cat "$result" >/dev/null 2>&1; then
    fail "the pupil can read his results file"
fi
[ "$(head -n 1 "$result" | tr -d '\r')" = "$(sed -n 2p "$test_file" | tr -dc 0-9)" ] || fail "the results file's first line is wrong"

# A seed in the environment is not taken by the setgid helper: two runs with one seed draw
# differently (over ten tries, the same draw every time would be a taken seed).
differs=no
for i in 1 2 3 4 5 6 7 8 9 10; do
    quiz "Sidorov Ivan" >"$work/again" || true
    if ! cmp -s "$work/first" "$work/again"; then
        differs=yes
        break
    fi
done
[ "$differs" = yes ] || fail "ZNANIMETR_EXAM_SEED was taken by the setgid helper"

# The teacher reads the result through the group; the journal names the pupil's account.
(cd "/home/$teacher" && as "$teacher" znanimetr --journal "$store/results/$class" --test "$store/tests/test.txt" \
    --output "/home/$teacher/journal") >"$work/journal" 2>&1 || fail "the teacher's journal failed: $(cat "$work/journal")"
head -n 1 "/home/$teacher/journal.csv" | grep -q 'Учётная запись' || fail "the journal has no account column"
grep -q "$pupil" "/home/$teacher/journal.csv" || fail "the journal does not name the pupil's account"

rm -rf "$work"
echo "exam check: the installed helper, store and accounts hold"
