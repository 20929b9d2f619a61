#!/bin/sh
# Builds the fuzz target with clang and runs it for the given number of seconds (60 by
# default) from the seed corpus; new inputs go to build-fuzz/corpus, findings to build-fuzz/.
set -eu

cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset fuzz >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target load_test_fuzzer
mkdir -p build-fuzz/corpus
# Qt's and the system libraries' own leaks at exit are not the target's.
ASAN_OPTIONS=detect_leaks=0 build-fuzz/fuzz/load_test_fuzzer \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix=build-fuzz/ \
    build-fuzz/corpus fuzz/corpus
