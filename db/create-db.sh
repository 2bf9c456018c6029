#!/usr/bin/env bash
# create-db.sh OUT.FDB FILE.sql... : makes a fresh database from the SQL files, in order.
# The file appears only when every script ran without error.
set -euo pipefail
out=$1; shift
tmp="$out.part"
rm -f "$tmp"
mkdir -p "$(dirname "$out")"
{
  echo "set sql dialect 3;"
  echo "create database '$tmp' page_size 8192 default character set UTF8;"
  for f in "$@"; do echo "input '$f';"; done
  echo "commit;"
} | isql-fb -q -b -m -user SYSDBA -ch UTF8
mv -f "$tmp" "$out"
