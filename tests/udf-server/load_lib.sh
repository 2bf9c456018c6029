# Sourced by the load scripts after fbserver.sh: attachments that call the
# module in bursts, and small calls timed in a loop beside them.
rss_mib() { awk '$1 == "VmRSS:" {print int($2 / 1024)}' "/proc/$SERVER_PID/status"; }
hwm_mib() { awk '$1 == "VmHWM:" {print int($2 / 1024)}' "/proc/$SERVER_PID/status"; }
now_ms() { date +%s%3N; }

# The SQL of a document of one element per field, size bytes (fb_fields_document).
packed_rows() {
  local out
  out=$(fb_fields_document "$1")
  echo "${out#* }"
}

# One attachment: n gets of doc/last (r/a on the tiny one) on document id, or
# with KIND=set n sets of doc/last. ANSWERED counts the right answers, REFUSED
# "XML document is too large" (a set: no result), OTHER anything else.
client() {
  local file=$1 id=$2 n=$3 path=doc/last expect=end decl call answered refused
  [ "$id" -eq 0 ] && path=r/a && expect="XML document is too large"
  if [ "${KIND:-get}" = set ]; then
    decl="declare b blob sub_type text character set win1251;"
    call="select xmlbssetb(DOC, '$path', 'set') from DOCS where ID = $id into :b;"
    answered="b containing '<last>set</last>'"
    refused="b is null"
  else
    decl="declare t varchar(100);"
    call="select xmlbgets(DOC, '$path') from DOCS where ID = $id into :t;"
    answered="t = '$expect'"
    refused="t = 'XML document is too large'"
  fi
  fb_rounds "$file" "$n" "ANSWERED REFUSED OTHER" "$decl" "$call
    if ($answered) then ANSWERED = ANSWERED + 1;
    else if ($refused) then REFUSED = REFUSED + 1;
    else OTHER = OTHER + 1;"
}

# attachments at once, each CALLS gets on document id; more pairs of
# attachments and id run beside them. Sets ANSWERED and BURST_MS; fails when a
# call is not answered as it should be; REFUSED and OTHER count the rest.
burst() {
  local pids=() outs=() a start
  start=$(now_ms)
  while [ $# -gt 0 ]; do
    for a in $(seq "$1"); do
      client "$ROOT/burst$2_$a" "$2" "$CALLS" &
      pids+=($!)
      outs+=("$ROOT/burst$2_$a.out")
    done
    shift 2
  done
  for a in "${!pids[@]}"; do
    wait "${pids[$a]}" || fail "attachment: $(cat "${outs[$a]}")"
  done
  BURST_MS=$(($(now_ms) - start))
  ANSWERED=0 REFUSED=0 OTHER=0
  for out in "${outs[@]}"; do
    grep -Eq '^ANSWERED +[0-9]+$' "$out" || fail "attachment: $(cat "$out")"
    ANSWERED=$((ANSWERED + $(awk '$1 == "ANSWERED" {print $2}' "$out")))
    REFUSED=$((REFUSED + $(awk '$1 == "REFUSED" {print $2}' "$out")))
    OTHER=$((OTHER + $(awk '$1 == "OTHER" {print $2}' "$out")))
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

# A small call in a loop from one attachment until the row of PROBE_STOP is
# committed: the time in ms of each call that took 1 ms or more, one a line
# (TOOK), then the number of calls (CALLS) and of calls not answered as they
# should be (OTHER). what: xml (a get on a 60-byte document) or sql (plain SQL).
probe() {
  local file=$1 what=$2 call expect
  if [ "$what" = xml ]; then
    call="select xmlsgets('<seans><n>12</n><film>Film</film><hall>2</hall></seans>', 'seans/film') from rdb\$database into :t;"
    expect=Film
  else
    call="select upper('film') from rdb\$database into :t;"
    expect=FILM
  fi
  cat > "$file.sql" <<SQL
set list on;
set transaction read committed;
set term ^;
execute block returns (TOOK integer, CALLS integer, OTHER integer) as
  declare t varchar(100);
  declare s timestamp;
  declare ms integer;
begin
  CALLS = 0; OTHER = 0;
  while (not exists (select 1 from PROBE_STOP)) do begin
    s = cast('now' as timestamp);
    $call
    ms = datediff(millisecond from s to cast('now' as timestamp));
    if (t is distinct from '$expect') then OTHER = OTHER + 1;
    CALLS = CALLS + 1;
    if (ms > 0) then begin TOOK = ms; suspend; end
  end
  TOOK = null;
  suspend;
end^
set term ;^
SQL
  isql "$DB" -i "$file.sql" > "$file.out" 2>&1
}

# Starts both probes; probes_end stops them and prints their figures.
probes_start() {
  printf "delete from PROBE_STOP;\ncommit;\n" > "$ROOT/unstop.sql"
  isql "$DB" -i "$ROOT/unstop.sql" > /dev/null 2>&1 || fail "PROBE_STOP"
  probe "$ROOT/probe_xml" xml &
  PROBE_XML=$!
  probe "$ROOT/probe_sql" sql &
  PROBE_SQL=$!
}

# The number of calls, median, p99 and max in ms of the times in a probe's
# output (the calls not listed took under 1 ms), on one line.
probe_stats() {
  local calls
  calls=$(awk '$1 == "CALLS" {n = $2} END {print n + 0}' "$1")
  awk '$1 == "TOOK" && $2 ~ /^[0-9]+$/ {print $2}' "$1" | sort -n | awk -v calls="$calls" '
    {v[NR] = $1}
    function at(rank) { return rank <= calls - NR ? 0 : v[rank - (calls - NR)] }
    END {
      if (calls == 0) { print "0 0 0 0"; exit }
      print calls, at(int((calls + 1) / 2)), at(int(calls * 0.99 + 0.999)), at(calls)
    }'
}

probe_figures() {
  local calls median p99 max
  read -r calls median p99 max < <(probe_stats "$1")
  if [ "$calls" -eq 0 ]; then echo "no calls"; return; fi
  echo "$calls calls, median $median ms, p99 $p99 ms, max $max ms"
}

probes_end() {
  local label=$1 p answered other
  printf "insert into PROBE_STOP values (1);\ncommit;\n" > "$ROOT/stop.sql"
  isql "$DB" -i "$ROOT/stop.sql" > /dev/null 2>&1 || fail "PROBE_STOP"
  wait "$PROBE_XML" || fail "probe: $(tail -5 "$ROOT/probe_xml.out")"
  wait "$PROBE_SQL" || fail "probe: $(tail -5 "$ROOT/probe_sql.out")"
  for p in xml sql; do
    other=$(awk '$1 == "OTHER" {n = $2} END {print n}' "$ROOT/probe_$p.out")
    [ "${other:-1}" = 0 ] || { echo "$label: $p probe: calls not answered (${other:-none counted})"; FAILED=1; }
  done
  echo "$label: small get $(probe_figures "$ROOT/probe_xml.out"); plain SQL $(probe_figures "$ROOT/probe_sql.out")"
}

