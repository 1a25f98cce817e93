#!/usr/bin/env bash
# The Windows build gives what the Linux build gives:
#   compare_builds.sh LINUX_QMHOST WINDOWS_QMHOST_COMMAND...
# For every package of the repository (the sample and the import fixtures)
# both harnesses import it and must print the same and write the same host
# document block, the Windows one from a global block, a file and memory
# alike; the Linux block is then exported by both, to a file and to a global
# block, and the packages must be the same bytes.
set -euo pipefail
linux=$1
shift
windows=("$@")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
  echo "differs: $*"
  failures=$((failures + 1))
}
# Runs a harness, keeping its output and its exit status.
run() {
  local out=$1
  shift
  local status=0
  "$@" > "$out" 2>&1 || status=$?
  echo "exit $status" >> "$out"
}
packages=("$root"/samples/*.docx "$root"/tests/import/fixtures/*/*.docx)
for package in "${packages[@]}"; do
  name=$(basename "$(dirname "$package")")-$(basename "$package" .docx)
  run "$name.linux.out" "$linux" import "$package" "$name.linux.block"
  for from in global file memory; do
    run "$name.$from.out" "${windows[@]}" import --from "$from" "$package" "$name.$from.block"
    cmp -s "$name.linux.out" "$name.$from.out" || fail "$name: what the import prints (--from $from)"
    if [ -f "$name.linux.block" ]; then
      cmp -s "$name.linux.block" "$name.$from.block" || fail "$name: the import block (--from $from)"
    fi
  done
  [ -f "$name.linux.block" ] || continue
  run "$name.export.linux.out" "$linux" export "$name.linux.block" "$name.linux.docx"
  for to in file global; do
    run "$name.export.$to.out" "${windows[@]}" export --to "$to" "$name.linux.block" "$name.$to.docx"
    cmp -s "$name.export.linux.out" "$name.export.$to.out" || fail "$name: what the export prints (--to $to)"
    cmp -s "$name.linux.docx" "$name.$to.docx" || fail "$name: the exported package (--to $to)"
  done
done
echo "${#packages[@]} packages compared, $failures differences"
[ "$failures" -eq 0 ]
