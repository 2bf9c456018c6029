#!/usr/bin/env bash
# The settings file's database account through `DocForge --check-start`: a value the
# connection's parameter block cannot carry is refused with its key named, and the database
# file is left byte for byte as it was; a value it can carry goes through.
set -u
bin=$1; template=$2; work=$3

rm -rf "$work"; mkdir -p "$work"
cp "$bin/DocForge" "$work/"
for l in "$bin"/lib*.so; do ln -s "$l" "$work/"; done

repeat() { printf "%${2}s" '' | tr ' ' "$1"; }
# Three bytes of password, then bytes the engine would read as parameters of their own, the
# last one making the database read-only.
spill="ppp$(printf '\x2f\x78')$(repeat m 120)$(printf '\x2f\x78')$(repeat m 120)$(printf '\x2f\x07')$(repeat m 7)$(printf '\x40\x01\x01')"

refused() {
  echo "message: Значение ключа $1 в разделе [Database] файла настроек DocForge.ini слишком длинное: $2 байт, допустимо не больше 255. Подключение к базе данных не выполнено."
}

failures=0
# name | user | password | expected line
check() {
  local name=$1 user=$2 password=$3 expected=$4
  cp "$template" "$work/ZORVENA.FDB"
  printf '[Database]\nUser=%s\nPassword=%s\n' "$user" "$password" > "$work/DocForge.ini"
  local out
  out=$(cd "$work" && QT_QPA_PLATFORM=offscreen timeout 60 ./DocForge --check-start 2>&1)
  if ! grep -qxF -- "$expected" <<<"$out"; then
    echo "$name: expected \"$expected\" in:"; echo "$out"; failures=$((failures + 1)); return
  fi
  if [[ $expected != "connected: 1" ]] && ! cmp -s "$template" "$work/ZORVENA.FDB"; then
    echo "$name: the database file changed"; failures=$((failures + 1)); return
  fi
  echo "$name: ok"
}

[ ${#spill} -eq 259 ] || { echo "the crafted value is ${#spill} bytes"; exit 1; }
check "password 255" sysdba "$(repeat p 255)" "connected: 1"
check "password 256" sysdba "$(repeat p 256)" "$(refused Password 256)"
check "password 300" sysdba "$(repeat p 300)" "$(refused Password 300)"
check "password of parameter bytes" sysdba "$spill" "$(refused Password 259)"
check "user 256" "$(repeat u 256)" plumbcorn "$(refused User 256)"
check "user 300" "$(repeat u 300)" plumbcorn "$(refused User 300)"
# After all that, the database still takes the account it should.
check "plain account" sysdba plumbcorn "connected: 1"
[ "$failures" -eq 0 ]
