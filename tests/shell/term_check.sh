#!/usr/bin/env bash
# A termination signal ends DocForge through its normal close: it must exit, with status 0.
set -u
bin=$1; template=$2; work=$3
rm -rf "$work"; mkdir -p "$work"
cp "$bin/DocForge" "$work/"
for l in "$bin"/lib*.so; do ln -s "$l" "$work/"; done
cp "$template" "$work/ZORVENA.FDB"
printf '[Database]\nUser=sysdba\nPassword=plumbcorn\n' > "$work/DocForge.ini"
QT_QPA_PLATFORM=offscreen "$work/DocForge" & pid=$!
sleep 2
kill -TERM "$pid"
for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$pid" 2>/dev/null; then
  echo "DocForge did not end on SIGTERM"; kill -9 "$pid"; exit 1
fi
wait "$pid"; rc=$?
echo "DocForge ended with status $rc"
[ "$rc" -eq 0 ]
