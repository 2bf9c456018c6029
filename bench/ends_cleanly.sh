#!/usr/bin/env bash
# ends_cleanly.sh BENCHMARK CASE: runs one case of a benchmark with the least work it allows,
# its fixture built and torn down all the same, and checks that the case ran without an
# error and that the program then ended with status 0 (no crash at exit).
set -u
bin=$1; case=$2
out=$(QT_QPA_PLATFORM=offscreen "$bin" --benchmark_filter="^$case(/|\$)" --benchmark_min_time=0.01 2>&1)
rc=$?
echo "$out"
[ "$rc" -eq 0 ] || { echo "$(basename "$bin") ended with status $rc"; exit 1; }
grep -q "^$case" <<<"$out" || { echo "$case did not run"; exit 1; }
if grep -q "ERROR OCCURRED" <<<"$out"; then echo "$case reported an error"; exit 1; fi
