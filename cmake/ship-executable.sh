#!/bin/sh
# Makes the executable as it ships from the one built with debug information:
# stripped of all symbols and debug sections. With DEBUG, the debug
# information goes to that file first, for resolving a report's call stack
# (the shipped file does not name it: a debug link would cost the file a
# section of its own, 512 bytes).
#   ship-executable.sh OBJCOPY BUILT SHIPPED [DEBUG]
set -eu
objcopy=$1 built=$2 shipped=$3
if [ $# -ge 4 ]; then
  "$objcopy" --only-keep-debug "$built" "$4"
fi
"$objcopy" --strip-all "$built" "$shipped"
