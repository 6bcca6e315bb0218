#!/bin/sh
# Makes a Wine prefix ready: created once, and its server running.
#   wine-prefix.sh PREFIX WINE WINESERVER
set -eu
prefix=$1 wine=$2 wineserver=$3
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
