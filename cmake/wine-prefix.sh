#!/bin/sh
# Makes a Wine prefix ready: created once, its server running, and each
# given file copied to its place, an absolute Windows path.
#   wine-prefix.sh PREFIX WINE WINESERVER [FILE WINDOWS-PATH]...
set -eu
prefix=$1 wine=$2 wineserver=$3
shift 3
WINEPREFIX=$prefix WINELOADER=$wine WINEDEBUG=-all
export WINEPREFIX WINELOADER WINEDEBUG

mkdir -p "$prefix"
# Whoever starts the server hands it their standard streams, and a test
# runner waits for the end of a test's output until the server lets go: so
# it is started here, with none, and kept running until the tests end.
# The same goes for the services that the first Windows program of a prefix
# starts, so booting the prefix comes first as well.
"$wineserver" -p </dev/null >/dev/null 2>&1 || true
if [ ! -d "$prefix/drive_c/windows" ]; then
  "$wine" wineboot -i </dev/null >/dev/null 2>&1
else
  "$wine" wineboot </dev/null >/dev/null 2>&1
fi
while [ $# -ge 2 ]; do
  # C:\tools\nvim.exe lives at dosdevices/c:/tools/nvim.exe in the prefix.
  drive=$(printf '%s' "$2" | cut -c1 | tr 'A-Z' 'a-z')
  place=$prefix/dosdevices/$drive:$(printf '%s' "$2" | cut -c3- | tr '\\' '/')
  mkdir -p "$(dirname "$place")"
  cp "$1" "$place"
  shift 2
done
