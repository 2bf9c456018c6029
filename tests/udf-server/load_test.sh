#!/usr/bin/env bash
# Many attachments at once on large documents, on a Firebird 3 server of its
# own (fbserver.sh): every sound call is answered, the server's memory goes
# back to where it was after each load, and its peak stays within the budget
# plus 128 MiB. Prints these figures, and the burst's time beside that of the
# same calls one after another (printed only: the machine's load decides it).
# During a burst of gets and one of sets, a small get in a loop and plain SQL
# in a loop print how long their calls took (printed only); each must be
# answered.
#   load_test.sh <cmake> <build folder>
set -euo pipefail
source "$(dirname "$0")/fbserver.sh"
source "$(dirname "$0")/load_lib.sh"
fb_setup "$1" "$2"

CALLS=10
BACK_MIB=32      # how far above its starting point the memory may stay
OVER_MIB=128     # how far above the budget the peak may go

make_table() {
  fb_store_documents $((4 << 20)) 3 < <(
    echo "12 $(packed_rows $((12 << 20)))"
    echo "4 $(packed_rows $((4 << 20)))"
    echo "0 $(fb_tiny_document)"
  )
}

FAILED=0
check() {
  local attachments=$1 id=$2 budget_mib=$3 timed=$4 before after peak total
  before=$(rss_mib)
  burst "$attachments" "$id"
  after=$(rss_mib)
  peak=$(hwm_mib)
  total=$((attachments * CALLS))
  local line="budget $budget_mib MiB, $attachments attachments x $CALLS ${KIND:-get}s, document $id:"
  line+=" answered $ANSWERED of $total; burst $BURST_MS ms"
  if [ "$timed" = yes ]; then
    local serial
    serial=$(serial_ms "$id" "$total")
    line+=", one after another $serial ms ($((BURST_MS * 100 / serial)) %)"
  fi
  line+="; VmRSS $before -> $after MiB, peak $peak MiB"
  [ "$ANSWERED" -eq "$total" ] || { line+=" (CALLS NOT ANSWERED)"; FAILED=1; }
  [ "$after" -le $((before + BACK_MIB)) ] || { line+=" (MEMORY KEPT)"; FAILED=1; }
  [ "$peak" -le $((budget_mib + OVER_MIB)) ] || { line+=" (PEAK OVER BUDGET + $OVER_MIB MiB)"; FAILED=1; }
  echo "$line"
}

# The default budget: bursts on 12 MiB and 4 MiB documents, then calls that
# all fail as too large.
fb_start
fb_database
make_table
printf "create table PROBE_STOP (ID integer);\ncommit;\n" > "$ROOT/probe.sql"
isql "$DB" -i "$ROOT/probe.sql" > /dev/null 2>&1 || fail "PROBE_STOP"
check 16 12 1024 yes
check 32 12 1024 yes
# Gets on the 12 MiB document beside gets on one that can never fit: each
# answered as it should be (the doomed ones refused at once).
before=$(rss_mib)
burst 16 12 8 0
line="budget 1024 MiB, 16 attachments x $CALLS gets on document 12 beside 8 x $CALLS on document 0:"
line+=" answered $ANSWERED of $((24 * CALLS)); burst $BURST_MS ms; VmRSS $before -> $(rss_mib) MiB, peak $(hwm_mib) MiB"
[ "$ANSWERED" -eq $((24 * CALLS)) ] || { line+=" (CALLS NOT ANSWERED)"; FAILED=1; }
echo "$line"
# Small calls alone, then beside a burst of gets and one of sets.
probes_start
sleep 3
probes_end "alone"
probes_start
check 16 12 1024 no
probes_end "beside 16 x $CALLS gets on 12 MiB"
probes_start
CALLS=2 KIND=set check 16 12 1024 no
probes_end "beside 16 x 2 sets on 12 MiB"
check 32 4 1024 yes
check 8 0 1024 no
fb_stop

# The least budget that takes one call on a 16 MiB document.
fb_start ZORVENA_XML_MEMORY=312
DB="localhost/$PORT:$ROOT/zorvena.fdb"
check 16 12 312 no
check 16 0 312 no
fb_stop

# A budget between the two.
fb_start ZORVENA_XML_MEMORY=640
DB="localhost/$PORT:$ROOT/zorvena.fdb"
check 16 12 640 no
fb_stop

[ "$FAILED" -eq 0 ] || fail "see the figures above"
echo "PASS: every call answered in turn; memory back after each load and within the budget"
