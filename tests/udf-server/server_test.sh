#!/usr/bin/env bash
# On a Firebird 3 server of its own (fbserver.sh), declares the functions over
# TCP and calls them from two attachments at once.
#   server_test.sh <cmake> <build folder>
set -euo pipefail
source "$(dirname "$0")/fbserver.sh"
fb_setup "$1" "$2"
fb_start

fb_database
cat > "$ROOT/table.sql" <<'SQL'
create table DOCS (ID integer not null primary key, DOC blob sub_type text character set win1251);
commit;
insert into DOCS values (1, '<seans><n>0</n></seans>');
insert into DOCS values (2, '<seans><n>0</n></seans>');
commit;
SQL
isql "$DB" -i "$ROOT/table.sql" > "$ROOT/table.log" 2>&1 || fail "table: $(cat "$ROOT/table.log")"

# The server keeps the module, with its settings and memory budget, for its whole run, also
# once every attachment that called it has detached.
printf "set list on;\nselect xmlsgets('<a>1</a>', 'a') as V from rdb\$database;\n" > "$ROOT/one.sql"
isql "$DB" -i "$ROOT/one.sql" > "$ROOT/one.out" 2>&1 || fail "one call: $(cat "$ROOT/one.out")"
sleep 1
grep -q 'zorvena/udf/xml.so' "/proc/$SERVER_PID/maps" ||
  fail "the server unloaded xml.so when its last attachment detached"

# Two attachments at once, each on its own row: a getter, the blob setter in
#  the update form that keeps the document, szips/sunzips; every result checked.
client() {
  local id=$1
  cat > "$ROOT/client$id.sql" <<SQL
set list on;
set term ^;
execute block returns (BAD integer, LAST varchar(100)) as
  declare i integer = 0;
begin
  BAD = 0;
  while (i < 300) do begin
    if (xmlsgets('<seans><film>F' || i || '</film></seans>', 'seans/film') is distinct from 'F' || i) then BAD = BAD + 1;
    if (sunzips(szips('text ' || i)) is distinct from 'text ' || i) then BAD = BAD + 1;
    update DOCS set DOC = coalesce(xmlbssetb(DOC, 'seans/n', :i), DOC) where ID = $id;
    -- A failing set gives NULL: the document stays.
    update DOCS set DOC = coalesce(xmlbssetb(DOC, 'seans/n[1x]', 'lost'), DOC) where ID = $id;
    i = i + 1;
  end
  select xmlbgets(DOC, 'seans/n') from DOCS where ID = $id into :LAST;
  suspend;
end^
set term ;^
select cast(xmlsssetb('', 'seans/film', 'Фильм') as blob sub_type text character set win1251) as DOC_TEXT
  from rdb\$database;
update DOCS set DOC = coalesce(xmlbssetb(DOC, 'seans/film', 'Фильм'), DOC) where ID = $id;
select xmlbgets(DOC, 'seans/film') as FILM,
       cast(xmlbssetb(DOC, 'seans/n', 'x') as blob sub_type text character set win1251) as CHANGED
  from DOCS where ID = $id;
select xmlsgets('<a>Привет</a>', 'a') as CYR from rdb\$database;
SQL
  isql -ch UTF8 "$DB" -i "$ROOT/client$id.sql" > "$ROOT/client$id.out" 2>&1
}
client 1 & C1=$!
client 2 & C2=$!
wait "$C1" || fail "attachment 1: $(cat "$ROOT/client1.out")"
wait "$C2" || fail "attachment 2: $(cat "$ROOT/client2.out")"

for id in 1 2; do
  out=$ROOT/client$id.out
  grep -Eq '^BAD +0$' "$out" || fail "attachment $id: $(cat "$out")"
  grep -Eq '^LAST +299$' "$out" || fail "attachment $id: $(cat "$out")"
  grep -q '<seans><film>Фильм</film></seans>' "$out" || fail "attachment $id: $(cat "$out")"
  grep -Eq '^CYR +Привет$' "$out" || fail "attachment $id: $(cat "$out")"
  grep -Eq '^FILM +Фильм$' "$out" || fail "attachment $id: $(cat "$out")"
  grep -q '^<seans><n>x</n><film>Фильм</film></seans>$' "$out" || fail "attachment $id: $(cat "$out")"
done

# The checked update the README shows, through isql as written there: a set
# that fails raises and stores nothing; one that works is stored.
checked() {
  cat <<SQL
set term ^ ;
execute block as
  declare doc blob sub_type text character set win1251;
begin
  select xmlbssetb(DOC, '$1', 'Фильм') from DOCS where ID = 1 into :doc;
  if (doc is null) then exception XML_NOT_SET;
  update DOCS set DOC = :doc where ID = 1;
end^
set term ; ^
SQL
}
printf "create exception XML_NOT_SET 'XML value not set';\ncommit;\n" > "$ROOT/exception.sql"
isql "$DB" -i "$ROOT/exception.sql" > "$ROOT/exception.log" 2>&1 || fail "exception: $(cat "$ROOT/exception.log")"
checked 'seans/film[1x]' > "$ROOT/refused.sql"
if isql -ch UTF8 "$DB" -i "$ROOT/refused.sql" > "$ROOT/refused.out" 2>&1; then
  fail "a failing set was not refused: $(cat "$ROOT/refused.out")"
fi
grep -q 'XML_NOT_SET' "$ROOT/refused.out" || fail "refused set: $(cat "$ROOT/refused.out")"
printf "set list on;\nselect xmlbgets(DOC, 'seans/n') as N from DOCS where ID = 1;\n" > "$ROOT/n.sql"
isql -ch UTF8 "$DB" -i "$ROOT/n.sql" > "$ROOT/n.out" 2>&1 || fail "read: $(cat "$ROOT/n.out")"
grep -Eq '^N +299$' "$ROOT/n.out" || fail "a refused set changed the document: $(cat "$ROOT/n.out")"
checked 'seans/n' > "$ROOT/stored.sql"
isql -ch UTF8 "$DB" -i "$ROOT/stored.sql" > "$ROOT/stored.out" 2>&1 || fail "checked set: $(cat "$ROOT/stored.out")"
isql -ch UTF8 "$DB" -i "$ROOT/n.sql" > "$ROOT/n.out" 2>&1 || fail "read: $(cat "$ROOT/n.out")"
grep -Eq '^N +Фильм$' "$ROOT/n.out" || fail "checked set not stored: $(cat "$ROOT/n.out")"

echo "PASS: server on port $PORT, module from $PREFIX/lib/zorvena/udf, two attachments"
