#!/usr/bin/env bash
# The termination tests under valgrind: a window closed by the signal while one of its actions
# still runs must leave the action nothing freed to read. Any read, write or free of memory
# that is not the program's fails the check; the database engine's own uninitialised reads do
# not. Skipped (77) without valgrind.
# Arguments: the shell test program, a work folder.
set -u
tests=$1; work=$2
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed"
  exit 77
fi
mkdir -p "$work"
log="$work/valgrind.txt"
QT_QPA_PLATFORM=offscreen valgrind --error-limit=no --log-file="$log" \
  "$tests" --gtest_filter='Termination.*'
rc=$?
if grep -qE "Invalid (read|write|free)|Mismatched free|Source and destination overlap" "$log"; then
  grep -E -A20 "Invalid (read|write|free)|Mismatched free|Source and destination overlap" "$log" | head -80
  echo "memory that is not the program's was touched: $log"
  exit 1
fi
exit $rc
