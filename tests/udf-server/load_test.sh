#!/usr/bin/env bash
# Many attachments at once on large documents, on a Firebird 3 server of its
# own (fbserver.sh): every sound call is answered, the server's memory goes
# back to where it was after each load, and its peak stays within the budget
# plus 128 MiB. Prints these figures, and the burst's time beside that of the
# same calls one after another (printed only: the machine's load decides it).
#   load_test.sh <cmake> <build folder>
set -euo pipefail
source "$(dirname "$0")/fbserver.sh"
fb_setup "$1" "$2"

CALLS=10
BACK_MIB=32      # how far above its starting point the memory may stay
OVER_MIB=128     # how far above the budget the peak may go

rss_mib() { awk '$1 == "VmRSS:" {print int($2 / 1024)}' "/proc/$SERVER_PID/status"; }
hwm_mib() { awk '$1 == "VmHWM:" {print int($2 / 1024)}' "/proc/$SERVER_PID/status"; }
now_ms() { date +%s%3N; }

# The SQL of a document of one element per field, size bytes (fb_fields_document).
packed_rows() {
  local out
  out=$(fb_fields_document "$1")
  echo "${out#* }"
}

make_table() {
  fb_store_documents $((4 << 20)) 3 < <(
    echo "12 $(packed_rows $((12 << 20)))"
    echo "4 $(packed_rows $((4 << 20)))"
    echo "0 $(fb_tiny_document)"
  )
}

# One attachment: n gets of doc/last (r/a on the tiny one) on document id.
# ANSWERED counts the right answers, REFUSED "XML document is too large",
# OTHER anything else.
client() {
  local file=$1 id=$2 n=$3 path=doc/last expect=end
  [ "$id" -eq 0 ] && path=r/a && expect="XML document is too large"
  cat > "$file.sql" <<SQL
set list on;
set term ^;
execute block returns (ANSWERED integer, REFUSED integer, OTHER integer) as
  declare i integer = 0;
  declare t varchar(100);
begin
  ANSWERED = 0; REFUSED = 0; OTHER = 0;
  while (i < $n) do begin
    select xmlbgets(DOC, '$path') from DOCS where ID = $id into :t;
    if (t = '$expect') then ANSWERED = ANSWERED + 1;
    else if (t = 'XML document is too large') then REFUSED = REFUSED + 1;
    else OTHER = OTHER + 1;
    i = i + 1;
  end
  suspend;
end^
set term ;^
SQL
  isql "$DB" -i "$file.sql" > "$file.out" 2>&1
}

# attachments at once, each CALLS gets on document id. Sets ANSWERED and
# BURST_MS; fails when a call is not answered as it should be.
burst() {
  local attachments=$1 id=$2 pids=() a start
  start=$(now_ms)
  for a in $(seq "$attachments"); do
    client "$ROOT/burst$a" "$id" "$CALLS" &
    pids+=($!)
  done
  for a in $(seq "$attachments"); do
    wait "${pids[$((a - 1))]}" || fail "attachment $a: $(cat "$ROOT/burst$a.out")"
  done
  BURST_MS=$(($(now_ms) - start))
  ANSWERED=0
  for a in $(seq "$attachments"); do
    local out=$ROOT/burst$a.out
    grep -Eq '^ANSWERED +[0-9]+$' "$out" || fail "attachment $a: $(cat "$out")"
    ANSWERED=$((ANSWERED + $(awk '$1 == "ANSWERED" {print $2}' "$out")))
  done
}

# The same calls one after another, from one attachment: the time of n calls.
serial_ms() {
  local id=$1 n=$2 start
  start=$(now_ms)
  client "$ROOT/serial" "$id" "$n" || fail "serial: $(cat "$ROOT/serial.out")"
  grep -Eq "^ANSWERED +$n$" "$ROOT/serial.out" || fail "serial calls not answered: $(cat "$ROOT/serial.out")"
  echo $(($(now_ms) - start))
}

FAILED=0
check() {
  local attachments=$1 id=$2 budget_mib=$3 timed=$4 before after peak total
  before=$(rss_mib)
  burst "$attachments" "$id"
  after=$(rss_mib)
  peak=$(hwm_mib)
  total=$((attachments * CALLS))
  local line="budget $budget_mib MiB, $attachments attachments x $CALLS gets, document $id:"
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
check 16 12 1024 yes
check 32 12 1024 yes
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
