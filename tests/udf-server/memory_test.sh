#!/usr/bin/env bash
# The memory of a real server under the heaviest calls: on a Firebird 3 server
# of its own (fbserver.sh), with the module's default budget, first a 16 MiB
# document of one element per field alone (get, count, set and cut out must
# work), then 16 attachments at once each set, count, get, cut out, insert into
# itself and zip a 16 MiB document of its own, and read one of tiny elements
# that no call may take. Every sound call must be answered with its result
# (calls wait for each other's memory, none is refused), the tiny document is
# refused by every call, no stored document may be lost, and the server's peak
# resident memory must stay at 1.5 GiB or below.
#   memory_test.sh <cmake> <build folder>
set -euo pipefail
source "$(dirname "$0")/fbserver.sh"
fb_setup "$1" "$2"
fb_start

ATTACHMENTS=16
ROUNDS=3
fb_database

# A document of exactly 16 MiB: rows of four attributes and a text, one <p>
# that fills it up, then <last>. It goes to the server packed (about 20 KB of
# base64 in four pieces, each within a text parameter) and is unpacked there.
read -r CHILDREN PACKED < <(python3 - <<'PY'
import base64, zlib
row = b'<row id="1234567" film="Film" hall="2" price="250,00">sold</row>'
head, tail = b'<r>', b'<last>end</last></r>'
limit = 16 << 20
rows = (limit - len(head) - len(tail) - 7) // len(row)
fill = b'<p>' + b'x' * (limit - len(head) - len(tail) - 7 - rows * len(row)) + b'</p>'
doc = head + row * rows + fill + tail
assert len(doc) == limit
quarter = limit // 4
pieces = [base64.b64encode(zlib.compress(doc[i:i + quarter], 9)).decode() for i in range(0, limit, quarter)]
assert all(len(p) < 32000 for p in pieces)
print(rows + 2, " || ".join("sunzipb('%s')" % p for p in pieces))
PY
)
# And one of some 3.3 million tiny elements: its tree would take about a
# gigabyte, far over the bound of one call.
TINY=$(fb_tiny_document)
# A 16 MiB document of one element per field, 16,777,056 bytes.
FIELDS=$(fb_fields_document 16777056)
FIELD_CHILDREN=${FIELDS%% *}
FIELDS=${FIELDS#* }
fb_store_documents $(((16 << 20) - 7)) $((ATTACHMENTS + 1)) < <(
  for id in $(seq "$ATTACHMENTS"); do echo "$id $PACKED"; done
  echo "0 $TINY"
  echo "-1 $FIELDS"
)

# The document of one element per field, alone on the idle server.
cat > "$ROOT/fields.sql" <<SQL
set list on;
select xmlbgets(DOC, 'doc/last') as GOT, xmlbncnt(DOC, 'doc') as CHILDREN,
       octet_length(xmlbssetb(DOC, 'doc/last', 'v')) as SET_BYTES,
       octet_length(xmlbsubb(DOC, 'doc')) as SUB_BYTES, octet_length(DOC) as BYTES
  from DOCS where ID = -1;
SQL
isql "$DB" -i "$ROOT/fields.sql" > "$ROOT/fields.out" 2>&1 || fail "fields: $(cat "$ROOT/fields.out")"
grep -Eq '^GOT +end$' "$ROOT/fields.out" && grep -Eq "^CHILDREN +$FIELD_CHILDREN$" "$ROOT/fields.out" &&
  grep -Eq '^SET_BYTES +16777054$' "$ROOT/fields.out" && grep -Eq '^SUB_BYTES +16777056$' "$ROOT/fields.out" ||
  fail "the 16 MiB document of one element per field: $(cat "$ROOT/fields.out")"
echo "16 MiB document of one element per field alone: get, count, set and cut out answered;" \
  "server peak resident memory $(awk '$1 == "VmHWM:" {print int($2 / 1024)}' "/proc/$SERVER_PID/status") MiB"

# Each attachment on its own row. A sound call must be answered with its
# result (DONE); one on the tiny document with its failure result (NULL, 0,
# the message: REFUSED); anything else is BAD.
client() {
  local id=$1
  fb_rounds "$ROOT/client$id" "$ROUNDS" "DONE REFUSED BAD" \
    "declare n integer; declare m integer; declare t varchar(100);" "
    update DOCS set DOC = coalesce(xmlbssetb(DOC, 'r/last', 'v' || :i), DOC) where ID = $id;
    select xmlbncnt(DOC, 'r') from DOCS where ID = $id into :n;
    if (n = $CHILDREN) then DONE = DONE + 1; else BAD = BAD + 1;
    select xmlbgets(DOC, 'r/last') from DOCS where ID = $id into :t;
    -- The set before it was answered too.
    if (t = 'v' || :i) then DONE = DONE + 1; else BAD = BAD + 1;
    select octet_length(xmlbsubb(DOC, 'r')), octet_length(DOC) from DOCS where ID = $id into :n, :m;
    if (n = m) then DONE = DONE + 1; else BAD = BAD + 1;
    -- Twice 16 MiB is more than a blob result may hold: always NULL.
    select octet_length(xmlbbinsb(DOC, DOC, 'r')) from DOCS where ID = $id into :n;
    if (n is null) then DONE = DONE + 1; else BAD = BAD + 1;
    select octet_length(bunzipb(bzipb(DOC))), octet_length(DOC) from DOCS where ID = $id into :n, :m;
    if (n = m) then DONE = DONE + 1; else BAD = BAD + 1;
    -- The document of tiny elements is refused by every call.
    select xmlbncnt(DOC, 'r') from DOCS where ID = 0 into :n;
    if (n = 0) then REFUSED = REFUSED + 1; else BAD = BAD + 1;
    select xmlbgets(DOC, 'r/a') from DOCS where ID = 0 into :t;
    if (t = 'XML document is too large') then REFUSED = REFUSED + 1; else BAD = BAD + 1;" -ch UTF8
}
PIDS=()
for id in $(seq "$ATTACHMENTS"); do
  client "$id" &
  PIDS+=($!)
done
for id in $(seq "$ATTACHMENTS"); do
  wait "${PIDS[$((id - 1))]}" || fail "attachment $id: $(cat "$ROOT/client$id.out")"
done

done_total=0
refused_total=0
for id in $(seq "$ATTACHMENTS"); do
  out=$ROOT/client$id.out
  grep -Eq '^BAD +0$' "$out" || fail "attachment $id: $(cat "$out")"
  d=$(awk '$1 == "DONE" {print $2}' "$out")
  r=$(awk '$1 == "REFUSED" {print $2}' "$out")
  [ "$d" -eq $((ROUNDS * 5)) ] && [ "$r" -eq $((ROUNDS * 2)) ] ||
    fail "attachment $id: not every call answered: $(cat "$out")"
  done_total=$((done_total + d))
  refused_total=$((refused_total + r))
done

# Every document is still whole: all its rows, the last set value or the first.
cat > "$ROOT/check.sql" <<SQL
set list on;
select count(*) as WHOLE from DOCS
 where ID > 0 and xmlbncnt(DOC, 'r') = $CHILDREN
   and xmlbgets(DOC, 'r/last') = 'v$((ROUNDS - 1))'
   and octet_length(DOC) between $((16 << 20)) - 1 and $((16 << 20));
SQL
isql "$DB" -i "$ROOT/check.sql" > "$ROOT/check.out" 2>&1 || fail "check: $(cat "$ROOT/check.out")"
grep -Eq "^WHOLE +$ATTACHMENTS$" "$ROOT/check.out" || fail "documents lost: $(cat "$ROOT/check.out")"

peak_kib=$(awk '$1 == "VmHWM:" {print $2}' "/proc/$SERVER_PID/status")
peak_mib=$((peak_kib / 1024))
echo "server peak resident memory: $peak_mib MiB; sound calls answered: $done_total of" \
  "$((ATTACHMENTS * ROUNDS * 5)), calls on the tiny document refused as too large: $refused_total"
[ "$peak_mib" -le 1536 ] || fail "server peak resident memory $peak_mib MiB is over 1536 MiB"
echo "PASS: $ATTACHMENTS attachments on 16 MiB documents"
