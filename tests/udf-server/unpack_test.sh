#!/usr/bin/env bash
# Unpacking calls on a Firebird 3 server of their own (fbserver.sh), at small
# and large budgets: a few hundred bytes of SQL that unpack packed zeros far
# past the unpacking bound must not take the server's memory past its budget
# plus 128 MiB, and each is answered as before ("Error" from bunzips, NULL
# from bunzipb, the empty text from sunzips of a stream that begins with a
# NUL). Then a sound 15 MiB bunzipb from many attachments at once at a small
# budget: every one answered with the whole document; and packing from 80
# attachments at the default budget. Prints each peak.
#   unpack_test.sh <cmake> <build folder>
set -euo pipefail
source "$(dirname "$0")/fbserver.sh"
fb_setup "$1" "$2"

ROUNDS=3
OVER_MIB=128
SOUND_BYTES=$((15 << 20))

rss_mib() { awk '$1 == "VmRSS:" {print int($2 / 1024)}' "/proc/$SERVER_PID/status"; }
hwm_mib() { awk '$1 == "VmHWM:" {print int($2 / 1024)}' "/proc/$SERVER_PID/status"; }
# Each figure is the peak of its own burst.
reset_peak() { echo 5 > "/proc/$SERVER_PID/clear_refs"; }

# ID 1: the base64 text of one zlib stream of 100 MiB of zeros (about 136 KB),
# put together from pieces that fit a text literal. ID 2: a 15 MiB document of
# one element per field; ID 3: the same packed by bzipb. HOSTILE_TEXT: a text
# parameter's worth of packed zeros (22 MiB unpacked).
make_table() {
  python3 - "$ROOT/table.sql" "$ROOT/hostile.txt" <<'PY'
import base64, sys, zlib
table, text = sys.argv[1:3]
packed = base64.encodebytes(zlib.compress(b'\0' * (100 << 20), 9)).decode().replace('\n', '\r\n')
pieces = [packed[i:i + 30000] for i in range(0, len(packed), 30000)]
with open(table, 'w') as f:
    f.write("create table DOCS (ID integer not null primary key, DOC blob sub_type text character set win1251);\n")
    f.write("commit;\n")
    f.write("insert into DOCS values (1, '%s');\n" % pieces[0])
    for p in pieces[1:]:
        f.write("update DOCS set DOC = DOC || '%s' where ID = 1;\n" % p)
    f.write("commit;\n")
small = base64.b64encode(zlib.compress(b'\0' * (22 << 20), 9)).decode()
assert len(small) < 32000
with open(text, 'w') as f:
    f.write(small)
PY
  local fields
  fields=$(fb_fields_document "$SOUND_BYTES")
  {
    echo "insert into DOCS values (2, ${fields#* });"
    echo "commit;"
    echo "insert into DOCS select 3, bzipb(DOC) from DOCS where ID = 2;"
    echo "commit;"
    echo "set list on;"
    echo "select octet_length(DOC) as HOSTILE from DOCS where ID = 1;"
    echo "select octet_length(DOC) as SOUND from DOCS where ID = 2;"
  } >> "$ROOT/table.sql"
  isql -ch WIN1251 "$DB" -i "$ROOT/table.sql" > "$ROOT/table.log" 2>&1 || fail "table: $(cat "$ROOT/table.log")"
  grep -Eq '^HOSTILE +1[0-9]{5}$' "$ROOT/table.log" && grep -Eq "^SOUND +$SOUND_BYTES$" "$ROOT/table.log" ||
    fail "documents not stored: $(cat "$ROOT/table.log")"
}

# One attachment, ROUNDS times: KIND=hostile, the three unpacking calls on
# packed zeros; KIND=sound, bunzipb of the 15 MiB document; KIND=pack, szips
# of a short text and bzipb of the 15 MiB document. ANSWERED counts the
# answers as they should be, OTHER the rest.
client() {
  local file=$1 calls
  if [ "$KIND" = hostile ]; then
    calls="select bunzips(DOC) from DOCS where ID = 1 into :t;
    if (t = 'Error') then ANSWERED = ANSWERED + 1; else OTHER = OTHER + 1;
    select octet_length(bunzipb(DOC)) from DOCS where ID = 1 into :n;
    if (n is null) then ANSWERED = ANSWERED + 1; else OTHER = OTHER + 1;
    t = sunzips('$(cat "$ROOT/hostile.txt")');
    if (t = '') then ANSWERED = ANSWERED + 1; else OTHER = OTHER + 1;"
  elif [ "$KIND" = sound ]; then
    calls="select octet_length(bunzipb(DOC)) from DOCS where ID = 3 into :n;
    if (n = $SOUND_BYTES) then ANSWERED = ANSWERED + 1; else OTHER = OTHER + 1;"
  else
    calls="t = szips('<seans><n>12</n><film>Film</film></seans>');
    if (t = 'eJyzKU5NzCu2s8mzMzSy0c+zs0nLzMm1cwMSNvpgpo0+RAUAGy4NtQ==') then ANSWERED = ANSWERED + 1; else OTHER = OTHER + 1;
    select octet_length(bzipb(DOC)) from DOCS where ID = 2 into :n;
    if (n = (select octet_length(DOC) from DOCS where ID = 3)) then ANSWERED = ANSWERED + 1; else OTHER = OTHER + 1;"
  fi
  fb_rounds "$file" "$ROUNDS" "ANSWERED OTHER" "declare n integer; declare t varchar(100);" "$calls" -ch WIN1251
}

FAILED=0
# burst <attachments> <budget MiB> <calls a round>: the attachments at once.
burst() {
  local attachments=$1 budget=$2 per=$3 pids=() a answered=0 peak before
  before=$(rss_mib)
  reset_peak
  for a in $(seq "$attachments"); do
    client "$ROOT/c$a" &
    pids+=($!)
  done
  for a in $(seq "$attachments"); do
    wait "${pids[$((a - 1))]}" || fail "attachment $a: $(cat "$ROOT/c$a.out")"
    grep -Eq '^OTHER +0$' "$ROOT/c$a.out" || fail "attachment $a: $(cat "$ROOT/c$a.out")"
    answered=$((answered + $(awk '$1 == "ANSWERED" {print $2}' "$ROOT/c$a.out")))
  done
  peak=$(hwm_mib)
  local total=$((attachments * ROUNDS * per))
  local line="budget $budget MiB, $attachments attachments x $ROUNDS rounds of $KIND calls:"
  line+=" answered $answered of $total; server peak $peak MiB, VmRSS $before -> $(rss_mib) MiB"
  [ "$answered" -eq "$total" ] || { line+=" (CALLS NOT ANSWERED)"; FAILED=1; }
  [ "$peak" -le $((budget + OVER_MIB)) ] || { line+=" (PEAK OVER BUDGET + $OVER_MIB MiB)"; FAILED=1; }
  echo "$line"
}

fb_start ZORVENA_XML_MEMORY=128
fb_database
make_table
KIND=hostile burst 16 128 3
fb_stop

fb_start ZORVENA_XML_MEMORY=312
DB="localhost/$PORT:$ROOT/zorvena.fdb"
KIND=hostile burst 16 312 3
KIND=sound burst 16 312 1
fb_stop

fb_start ZORVENA_XML_MEMORY=1024
DB="localhost/$PORT:$ROOT/zorvena.fdb"
KIND=hostile burst 32 1024 3
# Every attachment's thread packs: the states kept between calls are few.
KIND=pack burst 80 1024 2
fb_stop

[ "$FAILED" -eq 0 ] || fail "see the figures above"
echo "PASS: unpacking calls answered, the server's peak within the budget plus $OVER_MIB MiB"
