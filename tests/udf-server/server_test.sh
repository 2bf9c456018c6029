#!/usr/bin/env bash
# Starts a Firebird 3 server of its own (firebird3.0-server) in a private root
# folder on a free local port, installs the module into a temporary prefix with
# cmake --install as the README says, declares the functions over TCP and calls
# them from two attachments at once. The system's own server and /etc are left
# alone; the server is stopped and the folder removed however the test ends.
#   server_test.sh <cmake> <build folder>
set -euo pipefail
CMAKE=$1
BUILD=$2
SERVER=/usr/sbin/firebird
STOCK=/usr/lib/x86_64-linux-gnu/firebird/3.0

if [ ! -x "$SERVER" ]; then
  if [ -n "${CI:-}" ]; then
    echo "FAIL: $SERVER missing; scripts/install-deps.sh installs firebird3.0-server" >&2
    exit 1
  fi
  echo "SKIP: $SERVER missing (package firebird3.0-server not installed)"
  exit 77
fi

ROOT=$(mktemp -d /tmp/zv-fbserver-XXXXXX)
SERVER_PID=
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$SERVER_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$ROOT"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  for log in "$ROOT"/firebird.log "$ROOT"/server.out; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

# A free port on this machine.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()')
PREFIX=$ROOT/prefix
PASSWORD=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)

# 1. The module, installed as the README says.
"$CMAKE" --install "$BUILD" --component udf --prefix "$PREFIX" > "$ROOT/install.log" || fail "cmake --install"
[ -f "$PREFIX/lib/zorvena/udf/xml.so" ] || fail "xml.so not installed"
[ -f "$PREFIX/share/zorvena/udf/xml.sql" ] || fail "xml.sql not installed"

# 2. The server's root folder: its own configuration, security database and lock
#    folder; the stock messages and plugins; real copies of the character sets.
for f in firebird.msg plugins lib plugins.conf; do ln -s "$STOCK/$f" "$ROOT/$f"; done
mkdir "$ROOT/intl" "$ROOT/lock"
cp "$(readlink -f "$STOCK/intl/libfbintl.so")" "$(readlink -f "$STOCK/intl/fbintl.conf")" "$ROOT/intl/"
cat > "$ROOT/firebird.conf" <<CONF
RemoteServicePort = $PORT
RemoteBindAddress = localhost
UdfAccess = Restrict $PREFIX/lib/zorvena/udf
SecurityDatabase = $ROOT/security3.fdb
ServerMode = Super
CONF
export FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock FIREBIRD_TMP=$ROOT
unset ISC_USER ISC_PASSWORD

# The security database, made embedded before the server runs.
printf "create database '%s';\n" "$ROOT/security3.fdb" > "$ROOT/sec.sql"
ISC_USER=SYSDBA isql-fb -q -b -i "$ROOT/sec.sql" > "$ROOT/sec.log" 2>&1 || fail "security database: $(cat "$ROOT/sec.log")"
printf "create user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$PASSWORD" > "$ROOT/user.sql"
ISC_USER=SYSDBA isql-fb -q -b -i "$ROOT/user.sql" "$ROOT/security3.fdb" > "$ROOT/user.log" 2>&1 ||
  fail "SYSDBA: $(cat "$ROOT/user.log")"
rm -f "$ROOT/user.sql"

# 3. The server, on its port.
"$SERVER" > "$ROOT/server.out" 2>&1 &
SERVER_PID=$!
for _ in $(seq 100); do
  kill -0 "$SERVER_PID" 2>/dev/null || fail "the server ended at start"
  if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then break; fi
  sleep 0.2
done
(exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null || fail "the server does not listen on $PORT"

DB="localhost/$PORT:$ROOT/zorvena.fdb"
isql() { isql-fb -q -b -user SYSDBA -password "$PASSWORD" "$@"; }

# 4. A UTF8 database, the functions declared over TCP as the README says.
printf "create database '%s' default character set UTF8;\n" "$DB" > "$ROOT/create.sql"
isql -i "$ROOT/create.sql" > "$ROOT/create.log" 2>&1 || fail "create database: $(cat "$ROOT/create.log")"
isql "$DB" -i "$PREFIX/share/zorvena/udf/xml.sql" > "$ROOT/declare.log" 2>&1 ||
  fail "declaring the functions: $(cat "$ROOT/declare.log")"
cat > "$ROOT/table.sql" <<'SQL'
create table DOCS (ID integer not null primary key, DOC blob sub_type text character set win1251);
commit;
insert into DOCS values (1, '<seans><n>0</n></seans>');
insert into DOCS values (2, '<seans><n>0</n></seans>');
commit;
SQL
isql "$DB" -i "$ROOT/table.sql" > "$ROOT/table.log" 2>&1 || fail "table: $(cat "$ROOT/table.log")"

# 5. Two attachments at once, each on its own row: a getter, the blob setter in
#    the update form that keeps the document, szips/sunzips; every result checked.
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
echo "PASS: server on port $PORT, module from $PREFIX/lib/zorvena/udf, two attachments"
