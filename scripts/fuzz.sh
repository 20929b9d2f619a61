#!/bin/sh
# Builds the fuzz targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# shares the given number of seconds (60 by default) among them, each started from its seed
# corpus. New inputs go to build-fuzz/corpus/TARGET, findings to build-fuzz/TARGET-*. Fails
# when any target finds something.
set -eu

cd "$(dirname "$0")/.."
seconds=${1:-60}

# Each target and its seeds: test files, results files (the first line names the file),
# launcher arguments, the exam protocol's lines and replies. The folder reader makes its
# folders from any bytes: results files do.
targets="load_test_fuzzer:fuzz/corpus/tests
checker_fuzzer:fuzz/corpus/tests examples
results_file_fuzzer:fuzz/corpus/results
folder_reader_fuzzer:fuzz/corpus/results
launcher_quoting_fuzzer:fuzz/corpus/launcher
exam_protocol_fuzzer:fuzz/corpus/exam"
count=$(printf '%s\n' "$targets" | wc -l)
each=$((seconds / count))
[ "$each" -ge 1 ] || each=1

cmake --preset fuzz >/dev/null
# shellcheck disable=SC2046 # one word a target
cmake --build build-fuzz -j "$(nproc)" --target $(printf '%s\n' "$targets" | cut -d: -f1)

failed=""
printf '%s\n' "$targets" | {
    while IFS=: read -r target seeds; do
        mkdir -p "build-fuzz/corpus/$target"
        echo "== $target: $each s"
        # Leaks count, but not the system libraries' own (the tests' suppressions).
        # shellcheck disable=SC2086 # the seed folders are words
        if ! LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" "build-fuzz/fuzz/$target" \
            -max_total_time="$each" -print_final_stats=1 -artifact_prefix="build-fuzz/$target-" \
            "build-fuzz/corpus/$target" $seeds; then
            failed="$failed $target"
        fi
    done
    if [ -n "$failed" ]; then
        echo "fuzzing found faults in:$failed" >&2
        exit 1
    fi
}
