#!/usr/bin/env bash
# Runs scripts/build.sh, test.sh and sanitize.sh on a copy of the scripts with stand-ins for
# cmake, ctest, nproc, python3 and dpkg-query on PATH, and checks the -j they pass on:
# every core (the stand-in nproc says 7) unless ZV_JOBS says otherwise; a ZV_JOBS that is
# not a whole number above 0 stops the script before it builds anything.
set -uo pipefail
src=${1:?source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/tree/build" "$work/tree/build-asan" "$work/bin"
cp "$src"/scripts/*.sh "$work/tree/scripts/"
log=$work/calls.log
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$log" > "$work/bin/$tool"
done
printf '#!/bin/sh\necho 7\n' > "$work/bin/nproc"
# every package counts as installed, so install-deps.sh never reaches apt-get
printf '#!/bin/sh\necho "install ok installed"\n' > "$work/bin/dpkg-query"
# sanitize.sh sorts the tests with python3; the stand-in puts one test on the first list
printf '#!/bin/sh\ncat > /dev/null\necho 0,0,0,1 > sanitize-leaks.txt\n' > "$work/bin/python3"
chmod +x "$work/bin/"*
fails=0
check() { # name, ZV_JOBS (or "-" for unset), script and args..., expected -j per line
  local name=$1 jobs=$2 script=$3 want=$4 got rc
  : > "$log"
  if [ "$jobs" = "-" ]; then
    (cd "$work/tree" && env -u ZV_JOBS PATH="$work/bin:$PATH" bash "scripts/$script" > /dev/null 2>&1)
  else
    (cd "$work/tree" && ZV_JOBS=$jobs PATH="$work/bin:$PATH" bash "scripts/$script" > /dev/null 2>&1)
  fi
  rc=$?
  got=$(grep -o -- ' -j[^ ]*' "$log" | tr -d ' ' | tr '\n' ' ')
  if [ "$want" = "refused" ]; then
    if [ "$rc" -eq 0 ] || [ -s "$log" ]; then
      echo "FAIL $name: ZV_JOBS=$jobs ran (exit $rc, calls: $(tr '\n' ';' < "$log"))"; fails=1
    else
      echo "ok   $name"
    fi
  elif [ "$got" != "$want" ]; then
    echo "FAIL $name: wanted '$want', got '$got' (exit $rc)"; fails=1
  else
    echo "ok   $name"
  fi
}
check "build every core"      -   build.sh    "-j7 "
check "build ZV_JOBS=3"       3   build.sh    "-j3 "
check "test every core"       -   test.sh     "-j7 -j7 "
check "test ZV_JOBS=2"        2   test.sh     "-j2 -j2 "
check "sanitize every core"   -   sanitize.sh "-j7 -j7 "
check "sanitize ZV_JOBS=5"    5   sanitize.sh "-j5 -j5 "
for bad in 0 abc -2 "3 4"; do
  check "build ZV_JOBS='$bad'"    "$bad" build.sh    refused
  check "test ZV_JOBS='$bad'"     "$bad" test.sh     refused
  check "sanitize ZV_JOBS='$bad'" "$bad" sanitize.sh refused
done
exit "$fails"
