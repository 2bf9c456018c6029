# Sourced by the server tests: a Firebird 3 server of the test's own
# (firebird3.0-server) in a private root folder on a free local port, with the
# module installed into a temporary prefix by cmake --install as the README says.
# The system's own server and /etc are left alone; the server is stopped and the
# folder removed however the test ends.
#   fb_setup <cmake> <build folder>   the module and the root folder
#   fb_start [VAR=value...]           the server, with that environment added
#   fb_stop                           ends it (fb_start may follow)
#   fb_database                       a UTF8 database $DB over TCP, the functions
#                                     declared in it as the README says
#   fb_rounds ...                     one attachment that runs SQL in a loop (below)
# Afterwards: $ROOT, $PREFIX, $PORT, $PASSWORD, $SERVER_PID, isql (as SYSDBA).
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
PORT=

fb_stop() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$SERVER_PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=
  fi
}
fb_cleanup() {
  fb_stop
  rm -rf "$ROOT"
}
trap fb_cleanup EXIT
trap 'exit 1' INT TERM

fail() {
  echo "FAIL: $*" >&2
  for log in "$ROOT"/firebird.log "$ROOT"/server.out; do
    [ -f "$log" ] && { echo "--- $log" >&2; tail -n 40 "$log" >&2; }
  done
  exit 1
}

isql() { isql-fb -q -b -user SYSDBA -password "$PASSWORD" "$@"; }

fb_setup() {
  local cmake=$1 build=$2
  PREFIX=$ROOT/prefix
  PASSWORD=$(head -c 12 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 12)

  # The module, installed as the README says.
  "$cmake" --install "$build" --component udf --prefix "$PREFIX" > "$ROOT/install.log" || fail "cmake --install"
  [ -f "$PREFIX/lib/zorvena/udf/xml.so" ] || fail "xml.so not installed"
  [ -f "$PREFIX/share/zorvena/udf/xml.sql" ] || fail "xml.sql not installed"

  # The root folder: its own configuration, security database and lock folder;
  # the stock messages and plugins; real copies of the character sets.
  for f in firebird.msg plugins lib plugins.conf; do ln -s "$STOCK/$f" "$ROOT/$f"; done
  mkdir "$ROOT/intl" "$ROOT/lock"
  cp "$(readlink -f "$STOCK/intl/libfbintl.so")" "$(readlink -f "$STOCK/intl/fbintl.conf")" "$ROOT/intl/"
  export FIREBIRD=$ROOT FIREBIRD_LOCK=$ROOT/lock FIREBIRD_TMP=$ROOT
  unset ISC_USER ISC_PASSWORD
  fb_configure 0

  # The security database, made embedded before the server runs.
  printf "create database '%s';\n" "$ROOT/security3.fdb" > "$ROOT/sec.sql"
  ISC_USER=SYSDBA isql-fb -q -b -i "$ROOT/sec.sql" > "$ROOT/sec.log" 2>&1 || fail "security database: $(cat "$ROOT/sec.log")"
  printf "create user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$PASSWORD" > "$ROOT/user.sql"
  ISC_USER=SYSDBA isql-fb -q -b -i "$ROOT/user.sql" "$ROOT/security3.fdb" > "$ROOT/user.log" 2>&1 ||
    fail "SYSDBA: $(cat "$ROOT/user.log")"
  rm -f "$ROOT/user.sql"
}

fb_configure() {
  cat > "$ROOT/firebird.conf" <<CONF
RemoteServicePort = $1
RemoteBindAddress = localhost
UdfAccess = Restrict $PREFIX/lib/zorvena/udf
SecurityDatabase = $ROOT/security3.fdb
ServerMode = Super
CONF
}

# Whether the process listens on the TCP port: the port may have been taken by
# another program between choosing it and the server's bind.
fb_listens() {
  ss -Htlnp "sport = :$2" 2>/dev/null | grep -q "pid=$1,"
}

fb_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

fb_start() {
  local attempt
  command -v ss > /dev/null || fail "ss missing; scripts/install-deps.sh installs iproute2"
  for attempt in $(seq 10); do
    # A port free at this moment; should another program take it before the
    # server binds, the server gives up and the next port is tried.
    PORT=$(fb_free_port)
    fb_configure "$PORT"
    env "$@" "$SERVER" > "$ROOT/server.out" 2>&1 &
    SERVER_PID=$!
    for _ in $(seq 75); do
      fb_listens "$SERVER_PID" "$PORT" && return 0
      kill -0 "$SERVER_PID" 2>/dev/null || break
      sleep 0.2
    done
    echo "port $PORT: the server did not listen (attempt $attempt)" >&2
    fb_stop
  done
  fail "the server does not listen on any port"
}

fb_database() {
  DB="localhost/$PORT:$ROOT/zorvena.fdb"
  printf "create database '%s' default character set UTF8;\n" "$DB" > "$ROOT/create.sql"
  isql -i "$ROOT/create.sql" > "$ROOT/create.log" 2>&1 || fail "create database: $(cat "$ROOT/create.log")"
  isql "$DB" -i "$PREFIX/share/zorvena/udf/xml.sql" > "$ROOT/declare.log" 2>&1 ||
    fail "declaring the functions: $(cat "$ROOT/declare.log")"
}

# One attachment that runs body `rounds` times in one execute block (its loop
# counter is i) and writes the block's counters, each started at 0, to
# <file>.out; isql's options (a character set) follow.
#   fb_rounds <file> <rounds> "<COUNTER> ..." "<declarations>" "<body>" [isql option...]
fb_rounds() {
  local file=$1 rounds=$2 counters=$3 declarations=$4 body=$5 c returns=() zero=""
  shift 5
  for c in $counters; do
    returns+=("$c integer")
    zero+="$c = 0; "
  done
  cat > "$file.sql" <<SQL
set list on;
set term ^;
execute block returns ($(IFS=,; echo "${returns[*]}")) as
  declare i integer = 0;
  $declarations
begin
  $zero
  while (i < $rounds) do begin
    $body
    i = i + 1;
  end
  suspend;
end^
set term ;^
SQL
  isql "$@" "$DB" -i "$file.sql" > "$file.out" 2>&1
}

# Documents that go to the server packed, in pieces that fit text parameters:
# SQL that unpacks them there (sunzipb('...') || ...).
#   fb_fields_document <size>  one element per field, exactly size bytes:
#     <doc><row><id>..</id><name>..</name><sum>..</sum><date>..</date></row>...<last>end</last></doc>;
#     prints the root's number of children, a blank, then the SQL
#   fb_tiny_document           some 3.3 million tiny elements in 16 MiB, whose
#     tree would take about a gigabyte: no call can take it
fb_fields_document() {
  python3 - "$1" <<'PY'
import base64, sys, zlib
size = int(sys.argv[1])
row = b'<row><id>1234567</id><name>Film name</name><sum>250,00</sum><date>01.02.2026</date></row>'
head, tail = b'<doc>', b'<last>end</last></doc>'
rows = (size - len(head) - len(tail)) // len(row)
doc = head + row * rows + b'<p>' + b'x' * (size - len(head) - len(tail) - rows * len(row) - 7) + b'</p>' + tail
assert len(doc) == size
piece = 1 << 20
print(rows + 2, " || ".join("sunzipb('%s')" % base64.b64encode(zlib.compress(doc[i:i + piece], 9)).decode()
                            for i in range(0, size, piece)))
PY
}
fb_tiny_document() {
  python3 - <<'PY'
import base64, zlib
doc = b'<r>' + b'x<a/>' * (((16 << 20) - 7) // 5) + b'</r>'
piece = 1 << 20
print(" || ".join("sunzipb('%s')" % base64.b64encode(zlib.compress(doc[i:i + piece], 9)).decode()
                  for i in range(0, len(doc), piece)))
PY
}

# fb_store_documents MIN COUNT: the table DOCS (ID, DOC) in $DB with a row for
# each line "ID SQL" of standard input; fails unless COUNT of them hold at
# least MIN bytes.
fb_store_documents() {
  local min=$1 count=$2 id sql
  {
    echo "create table DOCS (ID integer not null primary key, DOC blob sub_type text character set win1251);"
    echo "commit;"
    while read -r id sql; do echo "insert into DOCS values ($id, $sql);"; done
    echo "commit;"
    echo "set list on;"
    echo "select count(*) as STORED from DOCS where octet_length(DOC) >= $min;"
  } > "$ROOT/table.sql"
  isql -ch WIN1251 "$DB" -i "$ROOT/table.sql" > "$ROOT/table.log" 2>&1 || fail "table: $(cat "$ROOT/table.log")"
  grep -Eq "^STORED +$count$" "$ROOT/table.log" || fail "documents not stored: $(cat "$ROOT/table.log")"
}
