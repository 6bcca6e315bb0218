#!/bin/sh
# Makes the executable as it ships from the one built with debug information:
# its debug information first goes to DEBUG, for resolving a report's call
# stack (the shipped file does not name it: a debug link would cost the file
# a section of its own, 512 bytes); then it is stripped of all symbols and
# debug sections, and signed when SETTINGS name a certificate and its key.
#   ship-executable.sh SETTINGS BUILT SHIPPED DEBUG
# SETTINGS holds NAME=VALUE lines, written when the project is configured.
set -eu
settings=$1 built=$2 shipped=$3 debug=$4
setting() {
  sed -n "s/^$1=//p" "$settings"
}
objcopy=$(setting objcopy)
# objcopy writes the time into the file's header unless it is given one:
# the commit's.
SOURCE_DATE_EPOCH=$(setting epoch)
export SOURCE_DATE_EPOCH
"$objcopy" --only-keep-debug "$built" "$debug"
cert=$(setting cert)
if [ -z "$cert" ]; then
  "$objcopy" --strip-all "$built" "$shipped"
  exit 0
fi
"$objcopy" --strip-all "$built" "$shipped.unsigned"
timestamp=$(setting timestamp)
rm -f "$shipped"
"$(setting osslsigncode)" sign -certs "$cert" -key "$(setting key)" -h sha256 -n nvim-here \
  ${timestamp:+-ts "$timestamp"} -in "$shipped.unsigned" -out "$shipped" >/dev/null
rm -f "$shipped.unsigned"
