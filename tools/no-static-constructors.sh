#!/bin/sh
# Fails, and removes the launcher, when it holds any static constructor: the
# launcher has no C runtime to run them, so each would silently never run.
# The linker lays out the constructor list between __CTOR_LIST__ and
# __DTOR_LIST__ as two markers of 8 bytes, -1 first and 0 last, with the
# constructors between; 16 bytes apart means none.
#   no-static-constructors.sh NM LAUNCHER
set -eu
nm=$1 launcher=$2
address() {
  "$nm" "$launcher" | sed -n "s/^\([0-9a-f]*\) [A-Za-z] $1\$/\1/p"
}
ctors=$(address __CTOR_LIST__)
dtors=$(address __DTOR_LIST__)
if [ -z "$ctors" ] || [ -z "$dtors" ]; then
  echo "$launcher: no constructor list found" >&2
  rm -f "$launcher"
  exit 1
fi
if [ $((0x$dtors - 0x$ctors)) -ne 16 ]; then
  echo "$launcher: holds static constructors, which nothing would run" >&2
  rm -f "$launcher"
  exit 1
fi
