#!/usr/bin/env bash
# Builds everything once more with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole ctest suite there; any report fails the run.
# Usually started as `bash scripts/test.sh --sanitize`; ZV_JOBS=n limits the parallel jobs
# (default: every core).
#
# Left out of this pass:
#  - the fuzz targets: the plain build already runs them instrumented (ASan + UBSan);
#  - the benchmarks, and with them their ctest runs of one case each (label bench);
#  - the `server` label (udf_server_real): a real Firebird server, which is not
#    instrumented, would have to load the instrumented xml.so, and an instrumented module
#    only loads into a process that starts with the sanitizer runtime;
#  - shell_TerminationTouchesNoFreedMemory: it runs the termination tests under valgrind,
#    which cannot run an instrumented program; here AddressSanitizer runs those tests itself;
#  - tests that bound the process's own memory (listed in `measured` below): the
#    sanitizers' shadow memory and freed-block quarantine count against the bound, which
#    holds for the program as it is built and shipped.
# Leak detection is on for every test program that never loads the Firebird client. Where
# the client and its embedded engine are loaded it is off: they keep their own state until
# the process ends, and their threads make the leak checker's scan at exit crash now and then.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh

bash scripts/install-deps.sh
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZV_BUILD_FUZZ=OFF -DZV_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$san" "-DCMAKE_CXX_FLAGS=$san" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined" \
  "-DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address,undefined"
cmake --build build-asan -j"$jobs"

cd build-asan
# Sorts the tests into three lists of ctest numbers (files for `ctest -I`):
#  leaks   - programs that never load the Firebird client: leak detection on;
#  engine  - programs that load it, and scripts that start DocForge: leak detection off;
#  preload - the `sql` label: the tests run isql-fb, which loads the instrumented xml.so
#            into its embedded engine, so it gets the sanitizer runtime preloaded.
ctest --show-only=json-v1 | python3 -c '
import json, subprocess, sys
tests = json.load(sys.stdin)["tests"]
groups = {"leaks": [], "engine": [], "preload": []}
measured = {"Sql.SixteenMiBDocumentsKeepTheProcessUnder600MiB", "MemoryBack.CallsOnManyThreadsGiveTheirBuffersBack",
            "Sql.CallsThatFitAloneAreAllAnsweredWhateverRunsBeside"}
seen = {}
def loads_client(exe):
    if exe not in seen:
        try:
            linked = subprocess.run(["ldd", exe], capture_output=True, text=True).stdout
            with open(exe, "rb") as f:
                opened = b"libfbclient" in f.read()
            seen[exe] = "libfbclient" in linked or opened
        except OSError:
            seen[exe] = True
    return seen[exe]
for number, test in enumerate(tests, 1):
    props = {p["name"]: p["value"] for p in test.get("properties", [])}
    labels = props.get("LABELS", [])
    command = test.get("command") or [""]
    if "server" in labels or test["name"] in measured or test["name"] == "shell_TerminationTouchesNoFreedMemory":
        continue
    if "sql" in labels:
        groups["preload"].append(number)
    elif command[0].startswith(sys.argv[1]) and not loads_client(command[0]):
        groups["leaks"].append(number)
    else:
        groups["engine"].append(number)
for name, numbers in groups.items():
    with open("sanitize-" + name + ".txt", "w") as f:
        f.write("0,0,0," + ",".join(map(str, numbers)) + "\n" if numbers else "")
    print("%s: %d tests" % (name, len(numbers)))
' "$PWD/"

export QT_QPA_PLATFORM=offscreen
# Nothing is suppressed: every report fails the run.
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
run() {
  local list=$1; shift
  [ -s "$list" ] || return 0
  echo "== $list"
  env "$@" ctest --output-on-failure -j"$jobs" --timeout 1200 -I "$list" || failed=1
}
run sanitize-leaks.txt ASAN_OPTIONS=detect_leaks=1
run sanitize-engine.txt ASAN_OPTIONS=detect_leaks=0
run sanitize-preload.txt ASAN_OPTIONS=detect_leaks=0 \
  LD_PRELOAD="$(gcc -print-file-name=libasan.so)"
exit "$failed"
