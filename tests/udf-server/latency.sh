#!/usr/bin/env bash
# How long small calls take beside bursts of big ones, on a Firebird 3 server
# of its own (fbserver.sh) at each budget given (MiB; 128 312 640 1024 when
# none): a get on a 60-byte document and plain SQL, each in a loop, beside
# 16 x 5 and 16 x 3 sets on a 12 MiB document and 16 x 5 gets on a 16 MiB one,
# all of one element per field. A line a burst: the small get's and plain
# SQL's p99 and max, and whether the small get stays within
# max(50 ms, 2 x plain p99) and max(1 s, 2 x plain max); the big calls
# answered, refused (could never fit) and other. At 1024 MiB it first times
# 16 x 10 gets on the 12 MiB document alone. Fails when a bound is passed, a
# call gets a wrong answer, or a sound big call is refused (budgets of 312
# MiB and more take each of them alone).
#   latency.sh <cmake> <build folder> [budget MiB...]
set -euo pipefail
source "$(dirname "$0")/fbserver.sh"
source "$(dirname "$0")/load_lib.sh"
fb_setup "$1" "$2"
shift 2
BUDGETS=("$@")
[ ${#BUDGETS[@]} -gt 0 ] || BUDGETS=(128 312 640 1024)

FAILED=0
SOUND_FROM_MIB=312

# One burst beside the probes: label, then burst's arguments (CALLS and KIND
# come from the environment).
beside() {
  local budget=$1 label=$2 xml sql verdict="within" total
  shift 2
  probes_start
  sleep 1
  burst "$@"
  printf "insert into PROBE_STOP values (1);\ncommit;\n" > "$ROOT/stop.sql"
  isql "$DB" -i "$ROOT/stop.sql" > /dev/null 2>&1 || fail "PROBE_STOP"
  wait "$PROBE_XML" || fail "probe: $(tail -5 "$ROOT/probe_xml.out")"
  wait "$PROBE_SQL" || fail "probe: $(tail -5 "$ROOT/probe_sql.out")"
  read -r -a xml < <(probe_stats "$ROOT/probe_xml.out")
  read -r -a sql < <(probe_stats "$ROOT/probe_sql.out")
  local p99_bound=$((2 * sql[2] > 50 ? 2 * sql[2] : 50)) max_bound=$((2 * sql[3] > 1000 ? 2 * sql[3] : 1000))
  [ "${xml[2]}" -le "$p99_bound" ] && [ "${xml[3]}" -le "$max_bound" ] || { verdict="OVER"; FAILED=1; }
  for p in xml sql; do
    [ "$(awk '$1 == "OTHER" {n = $2} END {print n}' "$ROOT/probe_$p.out")" = 0 ] ||
      { verdict+=", $p probe answered wrongly"; FAILED=1; }
  done
  total=$((ANSWERED + REFUSED + OTHER))
  [ "$OTHER" -eq 0 ] || { verdict+=", big calls answered wrongly"; FAILED=1; }
  [ "$budget" -lt "$SOUND_FROM_MIB" ] || [ "$ANSWERED" -eq "$total" ] || { verdict+=", sound big calls refused"; FAILED=1; }
  printf "%5s MiB | %-24s | small p99 %4d max %5d ms (%d calls) | plain p99 %4d max %5d ms | %s | big: %d answered, %d refused of %d in %d ms, peak %d MiB\n" \
    "$budget" "$label" "${xml[2]}" "${xml[3]}" "${xml[0]}" "${sql[2]}" "${sql[3]}" "$verdict" \
    "$ANSWERED" "$REFUSED" "$total" "$BURST_MS" "$(hwm_mib)"
}

first=yes
for budget in "${BUDGETS[@]}"; do
  fb_start ZORVENA_XML_MEMORY="$budget"
  if [ $first = yes ]; then
    fb_database
    fb_store_documents $((12 << 20)) 2 < <(
      echo "12 $(packed_rows $((12 << 20)))"
      echo "16 $(packed_rows 16777056)"
    )
    printf "create table PROBE_STOP (ID integer);\ncommit;\n" > "$ROOT/probe.sql"
    isql "$DB" -i "$ROOT/probe.sql" > /dev/null 2>&1 || fail "PROBE_STOP"
    first=no
  fi
  DB="localhost/$PORT:$ROOT/zorvena.fdb"
  if [ "$budget" = 1024 ]; then
    CALLS=10 burst 16 12
    echo " 1024 MiB | 16 x 10 gets on 12 MiB alone: $ANSWERED answered in $BURST_MS ms"
  fi
  CALLS=5 KIND=set beside "$budget" "16 x 5 sets on 12 MiB" 16 12
  CALLS=3 KIND=set beside "$budget" "16 x 3 sets on 12 MiB" 16 12
  CALLS=5 beside "$budget" "16 x 5 gets on 16 MiB" 16 16
  fb_stop
done

[ "$FAILED" -eq 0 ] || fail "see the figures above"
echo "PASS: small calls within their bounds beside every burst"
