#!/usr/bin/env bash
# The settings file's account in any script through `DocForge --check-start`, whatever the
# locale: a C one, a Russian one that is not generated (the C library falls back to C), and
# a UTF-8 one; the program in a folder named in ASCII and in one named in Cyrillic. The
# database records who attached (a trigger on connect), so the user is seen as written.
set -u
bin=$1; template=$2; work=$3

rm -rf "$work"; mkdir -p "$work"
# The checks attach without the trigger on connect, which would record them too.
sql() { LANG=C.UTF-8 LC_ALL=C.UTF-8 isql-fb -q -b -nodbtriggers -user SYSDBA -ch UTF8 "$1"; }

seen_db="$work/seen.fdb"
cp "$template" "$seen_db"
sql "$seen_db" <<'SQL' || { echo "cannot prepare the database"; exit 1; }
create table SEEN_USERS (NAME varchar(63));
grant all on SEEN_USERS to public;
set term ^;
create trigger SEEN_ON_CONNECT on connect as
begin
  insert into SEEN_USERS values (current_user);
end^
set term ;^
commit;
SQL

failures=0
# locale | folder | user | password | the user the database must have seen
check() {
  local loc=$1 folder=$2 user=$3 password=$4 expected=$5
  local name="LANG=$loc, $folder, $user/$password"
  local dir="$work/$folder"
  rm -rf "$dir"; mkdir -p "$dir"
  cp "$bin/DocForge" "$dir/"
  for l in "$bin"/lib*.so; do ln -s "$l" "$dir/"; done
  cp "$seen_db" "$dir/ZORVENA.FDB"
  printf '[Database]\nUser=%s\nPassword=%s\n' "$user" "$password" > "$dir/DocForge.ini"
  local out
  out=$(cd "$dir" && env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES LANG="$loc" QT_QPA_PLATFORM=offscreen \
        timeout 60 ./DocForge --check-start 2>&1)
  if ! grep -qx "connected: 1" <<<"$out"; then
    echo "$name: not connected:"; echo "$out"; failures=$((failures + 1)); return
  fi
  local seen
  seen=$(echo "set heading off; select trim(NAME) from SEEN_USERS;" | sql "$dir/ZORVENA.FDB" |
         sed '/^[[:space:]]*$/d; s/^[[:space:]]*//; s/[[:space:]]*$//')
  if [ "$seen" != "$expected" ]; then
    echo "$name: the database saw \"$seen\", expected \"$expected\""; failures=$((failures + 1)); return
  fi
  echo "$name: ok"
}

for loc in C ru_RU.UTF-8 C.UTF-8; do
  for folder in program "Программа кассы"; do
    check "$loc" "$folder" sysdba "пароль" SYSDBA
    check "$loc" "$folder" "Кассир" "пароль кассира" "Кассир"
  done
done
[ "$failures" -eq 0 ]
