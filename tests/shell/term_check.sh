#!/usr/bin/env bash
# A termination signal ends DocForge at once with status 0: once while it idles, once while
# the start-up connection error box is open (no database beside the program). The signal is
# sent only when DocForge reports that it is in that state.
set -u
bin=$1; template=$2; work=$3

run_case() {
  local name=$1 with_db=$2 want=$3
  local dir="$work/$name"
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$bin/DocForge" "$dir/"
  for l in "$bin"/lib*.so; do ln -s "$l" "$dir/"; done
  [ "$with_db" = 1 ] && cp "$template" "$dir/ZORVENA.FDB"
  printf '[Database]\nUser=sysdba\nPassword=plumbcorn\n' > "$dir/DocForge.ini"
  coproc DF { QT_QPA_PLATFORM=offscreen exec "$dir/DocForge" --report-state; }
  local pid=$DF_PID out=${DF[0]} line state=
  # Its states as it reaches them; a slow machine only makes this take longer.
  while IFS= read -r -t 90 line <&"$out"; do
    echo "$name: $line"
    case $line in
      "state: $want"*) state=$line; break ;;
      "state: "*) echo "$name: DocForge is in another state than \"$want\""; kill -9 "$pid"; return 1 ;;
    esac
  done
  if [ -z "$state" ]; then
    echo "$name: DocForge never reported \"$want\""; kill -9 "$pid" 2>/dev/null; return 1
  fi
  kill -TERM "$pid"
  # At once: well within five seconds, whatever is open.
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name: DocForge did not end on SIGTERM"; kill -9 "$pid"; return 1
  fi
  wait "$pid"; local rc=$?
  echo "$name: DocForge ended with status $rc"
  [ "$rc" -eq 0 ]
}

rm -rf "$work"; mkdir -p "$work"
run_case idle 1 idle && run_case error-box-open 0 "box "
