# Sourced by scripts/setup.sh and .ci/run: the counts of a test command's suites, summed into
# its one closing line, "N passed, M failed" (", K skipped" when some were).
passed=0
failed=0
skipped=0

# A ctest run's counts, from the output it left in the file $1 (its closing summary and the
# list of tests that did not run). A run that printed no summary counts as one failure, and so
# does one that found no tests, unless $2 is "may-find-none".
count_ctest()
{
    summary=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$1" | tail -n 1)
    if [ -z "$summary" ]; then
        if [ "${2:-}" = may-find-none ] && grep -q "No tests were found" "$1"; then
            return
        fi
        failed=$((failed + 1))
        return
    fi
    set -- "$1" $summary
    not_run=$(grep -c '^[[:space:]]*[0-9]* - .* (Skipped)$' "$1" || true)
    failed=$((failed + $2))
    skipped=$((skipped + not_run))
    passed=$((passed + $3 - $2 - not_run))
}

# One step that either works or not (a build, the fuzzing): its exit status is $1.
count_step()
{
    if [ "$1" -eq 0 ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
    fi
}

# A step that may be unable to run on this machine: its exit status $1, 77 when it could not
# run, which counts as skipped.
count_step_or_skip()
{
    if [ "$1" -eq 77 ]; then
        skipped=$((skipped + 1))
    else
        count_step "$1"
    fi
}

# The counts of an earlier closing line, the last line of the file $1.
count_closing_line()
{
    line=$(tail -n 1 "$1")
    numbers=$(printf '%s\n' "$line" | sed -n 's/^\([0-9]*\) passed, \([0-9]*\) failed\(, \([0-9]*\) skipped\)\{0,1\}$/\1 \2 \4/p')
    if [ -z "$numbers" ]; then
        failed=$((failed + 1))
        return
    fi
    set -- $numbers
    passed=$((passed + $1))
    failed=$((failed + $2))
    skipped=$((skipped + ${3:-0}))
}

# The closing line; the status is 1 when anything failed.
closing_line()
{
    if [ "$skipped" -gt 0 ]; then
        echo "$passed passed, $failed failed, $skipped skipped"
    else
        echo "$passed passed, $failed failed"
    fi
    [ "$failed" -eq 0 ]
}
