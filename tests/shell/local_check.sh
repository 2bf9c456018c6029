#!/usr/bin/env bash
# DocForge never reaches a database server over the network. Inside a network namespace of
# its own (so no real server and no parallel run shares the port), a listener takes
# connections on 127.0.0.1:3050, the port a client would try, and never answers. Without a
# database file `DocForge --check-start` must end at once with the engine's file error, a
# termination signal must end DocForge during start-up, a backup of a missing database must
# fail the same way, and the listener must have seen no connection at all.
# Arguments: the program folder, the database template, a work folder, the termination
# check script, and the backup test program.
set -u
if [ "${1:-}" != "--inside" ]; then
  # As root, or else as root of a user namespace of its own.
  for how in -n -rn; do
    unshare "$how" true 2>/dev/null && exec unshare "$how" bash "$0" --inside "$@"
  done
  echo "cannot make a network namespace (needs root or user namespaces)"
  # Under CI this check must run; elsewhere it is skipped.
  [ "${CI:-}" = "true" ] && exit 1
  exit 77
fi
shift
bin=$1; template=$2; work=$3; term_check=$4; backup_tests=$5

ip link set lo up || exit 1
rm -rf "$work"; mkdir -p "$work"
stats="$work/listener.txt"
python3 - "$stats" <<'PY' &
import socket, sys, threading
stats = sys.argv[1]
lock = threading.Lock()
seen = {"connections": 0, "bytes": 0}
def save():
    with open(stats + ".part", "w") as f:
        f.write("connections=%d bytes=%d\n" % (seen["connections"], seen["bytes"]))
    import os
    os.replace(stats + ".part", stats)
def serve(c):
    while True:
        d = c.recv(65536)
        if not d:
            return
        with lock:
            seen["bytes"] += len(d)
            save()
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 3050))
s.listen(16)
save()
while True:
    c, _ = s.accept()
    with lock:
        seen["connections"] += 1
        save()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
PY
listener=$!
trap 'kill $listener 2>/dev/null' EXIT
for _ in $(seq 100); do [ -f "$stats" ] && break; sleep 0.1; done
[ -f "$stats" ] || { echo "the listener did not start"; exit 1; }

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

# Start-up without a database file.
dir="$work/no-database"; mkdir -p "$dir"
cp "$bin/DocForge" "$dir/"
for l in "$bin"/lib*.so; do ln -s "$l" "$dir/"; done
printf '[Database]\nUser=sysdba\nPassword=plumbcorn\n' > "$dir/DocForge.ini"
out=$(cd "$dir" && QT_QPA_PLATFORM=offscreen timeout 60 ./DocForge --check-start 2>&1); rc=$?
echo "$out"
[ "$rc" -eq 124 ] && fail "DocForge --check-start did not end"
grep -qx "connected: 0" <<<"$out" || fail "expected no connection"
grep -qF "I/O error during \"open\" operation for file \"$dir/ZORVENA.FDB\"" <<<"$out" ||
  fail "expected the engine's file error"
grep -qF "No such file or directory" <<<"$out" || fail "expected the missing file named"

# A termination signal while idle and while the start-up error box is open.
bash "$term_check" "$bin" "$template" "$work/term" || fail "the termination check failed"

# The service manager: a backup of a missing database.
out=$(QT_QPA_PLATFORM=offscreen timeout 120 "$backup_tests" \
  --gtest_filter='Services.BackupOfAMissingDatabaseReportsTheFile' 2>&1); rc=$?
echo "$out"
[ "$rc" -eq 0 ] && grep -qF "[  PASSED  ] 1 test." <<<"$out" || fail "the backup check failed"

echo "listener: $(cat "$stats")"
grep -qx "connections=0 bytes=0" "$stats" || fail "something was sent to 127.0.0.1:3050"
[ "$failures" -eq 0 ]
