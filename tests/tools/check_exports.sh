#!/usr/bin/env bash
# The shared library exports exactly the host interface and nothing else.
set -euo pipefail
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
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | grep -vE '^(__asan|__ubsan|__sanitizer|__lsan|_init$|_fini$)' | sort)
if [ "$actual" != "$expected" ]; then
  echo "unexpected exported symbols:"
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
