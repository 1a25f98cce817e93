#!/usr/bin/env bash
# The shared library exports exactly the host interface and nothing else:
# on Linux the entry points and the global-memory functions for hosts, read
# from the dynamic symbol table; for Windows (a .dll) the three entry points
# alone, read from the PE export table.
set -euo pipefail
case "$1" in
  *.dll)
    expected="GetFilterInfo
QM_Export
QM_Import"
    # The names listed under the export table's "[Ordinal/Name Pointer] Table".
    actual=$(x86_64-w64-mingw32-objdump -p "$1" |
      awk '/^\[Ordinal\/Name Pointer\] Table/ {names = 1; next} names && /^\t\[/ {print $NF; next} {names = 0}' |
      sort)
    ;;
  *)
    expected="GetFilterInfo
QMGlobalAlloc
QMGlobalFlags
QMGlobalFree
QMGlobalLock
QMGlobalSize
QMGlobalUnlock
QM_Export
QM_Import"
    # Sanitizer builds add the runtime's own interface symbols; they are not ours.
    actual=$(nm -D --defined-only "$1" | awk '{print $3}' |
      grep -vE '^(__asan|__ubsan|__sanitizer|__lsan|_init$|_fini$)' | sort)
    ;;
esac
if [ "$actual" != "$expected" ]; then
  echo "unexpected exported symbols:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
