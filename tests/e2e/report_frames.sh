#!/bin/sh
# Reads the report's call stack back as a developer would: the first frame,
# resolved with addr2line in the launcher as built (with its debug
# information), must be the function the report says the failure was raised
# in and the source line its "at" line names; every frame must lie in a
# module that is there, as an offset into it, and the stack must end in
# ntdll.dll, where every thread starts.
# The launcher is built for this script alone; the stand-in is laid where it
# looks for its editor, and taken away for the second case.
#   report_frames.sh WINE-RUN LAUNCHER EDITOR STAND-IN PREFIX ADDR2LINE OBJDUMP SOURCE-DIR
set -eu
wine_run=$1 launcher=$2 editor=$3 stand_in=$4 prefix=$5 addr2line=$6 objdump=$7 source=$8
# C:\x\y in the prefix.
editor_file=$prefix/drive_c/$(printf '%s\n' "${editor#C:\\}" | sed 's|\\|/|g')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
module=$(basename "$launcher")
image_base=$("$objdump" -p "$launcher" | awk '$1 == "ImageBase" { print $2 }')
image_size=$("$objdump" -p "$launcher" | awk '$1 == "SizeOfImage" { print $2 }')
failures=0
fail() {
  echo "$case: $*"
  failures=$((failures + 1))
}

# check CASE RAISED-IN: runs the launcher and checks its report.
check() {
  case=$1 raised_in=$2
  status=0
  (cd "$work" && "$wine_run" "$launcher" >stdout.txt 2>stderr.txt </dev/null) || status=$?
  echo "--- $case: exit status $status; standard error:"
  cat "$work/stderr.txt"
  echo "--- $case: standard output:"
  cat "$work/stdout.txt"
  [ "$status" -eq 2 ] || fail "exit status $status"
  sed -n 3p "$work/stderr.txt" | grep -qx "raised in $raised_in" || fail "not raised in $raised_in"
  site=$(sed -n 4p "$work/stderr.txt" | sed -n 's/^\tat \([A-Za-z0-9_.]*:[0-9]*\)$/\1/p')
  [ -n "$site" ] || fail "no source line on the report's fourth line"
  sed -n 5p "$work/stderr.txt" | grep -qx 'call stack:' || fail "no call stack on the fifth line"
  sed -n '6,$p' "$work/stderr.txt" >"$work/frames.txt"
  [ -s "$work/frames.txt" ] || fail "no frames"

  # Every frame is "\tMODULE+0xOFFSET", in a module that exists: the
  # launcher, or a system library of the prefix.
  while IFS= read -r frame; do
    name=$(printf '%s\n' "$frame" | sed -n 's/^\t\([^+]*\)+0x[0-9a-f]*$/\1/p')
    if [ -z "$name" ]; then
      fail "a frame that is no module and offset: $frame"
    elif [ "$name" = "$module" ]; then
      offset=$(printf '%s\n' "$frame" | sed 's/.*+0x//')
      [ $((0x$offset)) -lt $((0x$image_size)) ] || fail "$frame lies beyond the image's $image_size bytes"
    elif [ -z "$(find "$prefix/drive_c/windows/system32" -maxdepth 1 -iname "$name")" ]; then
      fail "$frame: no module $name in the system"
    fi
  done <"$work/frames.txt"
  tail -n 1 "$work/frames.txt" | grep -q '^	ntdll\.dll+0x' || fail "the stack does not end in ntdll.dll"

  # The first frame, resolved at the call (one byte before the return
  # address): its innermost function and line are where the failure was
  # raised.
  first=$(head -n 1 "$work/frames.txt")
  case $first in
    "	$module+0x"*) ;;
    *) fail "the first frame is not the launcher's: $first"; return ;;
  esac
  address=$(printf '0x%x' $((0x$image_base + 0x${first#*+0x} - 1)))
  "$addr2line" -f -i -C -e "$launcher" "$address" >"$work/resolved.txt"
  function=$(sed -n 1p "$work/resolved.txt" | sed 's/(.*//; s/.*:://')
  line=$(sed -n 2p "$work/resolved.txt" | sed 's/ (discriminator [0-9]*)//; s|.*/||')
  file=$(find "$source/src" -name "${line%:*}")
  if [ "$function" = '??' ] && [ -n "$file" ]; then
    # Code inlined from a layer built without debug information has lines
    # but no function names: the function is then the definition, in the
    # source, that the line lies in (definitions start at the line's
    # beginning, as the project's format has them).
    function=$(head -n "${line#*:}" "$file" |
      sed -n 's/^[A-Za-z][^(;]* \**&*\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' | tail -n 1)
  fi
  echo "first frame at $address: $function, $line"
  [ "$function" = "$raised_in" ] || fail "the first frame is in $function, not $raised_in"
  [ "$line" = "$site" ] || fail "the first frame is at $line, the report says $site"
}

mkdir -p "$(dirname "$editor_file")"
cp "$stand_in" "$editor_file"
STANDIN_EXIT_CODE=3 check "the editor's exit code" main
rm -f "$editor_file"
check "no editor" start_child

[ "$failures" -eq 0 ] || { echo "$failures failed checks"; exit 1; }
echo "every report's first frame is where it was raised"
