#!/usr/bin/env bash
# Runs a Windows program under Wine as the Windows build's tests run:
#   tools/run-under-wine.sh PREFIX PROGRAM [ARGUMENTS...]
# with the Wine prefix PREFIX, no debugging output and no display;
#   tools/run-under-wine.sh PREFIX --stop
# ends the prefix's Wine server and every program of it.
#
# Wine's services start with the first program of a server's life and keep
# that program's standard streams open, so that whoever reads its output
# (ctest, ninja) would wait for them too. The server is therefore started
# here first, kept for a while after its last program ends, and its services
# with streams of their own (and without the lock, which keeps programs
# started at once from racing to do it).
set -euo pipefail
export WINEPREFIX=$1
shift
export WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
# Wine takes the system's locale from this one: an English Windows, whose
# ANSI code page is 1252, as the Linux build's default is.
export LC_ALL=C.UTF-8
server=wineserver
[ -x /usr/lib/wine/wineserver ] && server=/usr/lib/wine/wineserver
if [ "${1:-}" = --stop ]; then
  "$server" -k 2>/dev/null || true
  exit 0
fi
mkdir -p "$(dirname "$WINEPREFIX")"
{
  flock 9
  # 0: a new server (2: one is running already).
  if "$server" -p30 </dev/null >/dev/null 2>&1 9>&-; then
    setarch "$(uname -m)" -R wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
  fi
} 9>"$WINEPREFIX.lock"
# Without address-space randomisation: Wine maps a few areas at fixed
# addresses as a program starts, and a library placed there at random now
# and then (Debian's Wine has no preloader to keep them free) ends the
# program before it runs.
exec setarch "$(uname -m)" -R wine "$@"
