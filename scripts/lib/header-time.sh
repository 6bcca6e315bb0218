# shellcheck shell=sh
# Sourced by the reproducibility check and its planted faults, after
# scripts/lib/checks.sh: the time a Windows executable's header records.

# header_time EXE: the TimeDateStamp of EXE's PE header, as objdump prints
# it (in UTC, in the C locale); nothing where objdump cannot read EXE.
header_time() {
  TZ=UTC LC_ALL=C x86_64-w64-mingw32-objdump -p "$1" 2>/dev/null |
    sed -n 's/^Time\/Date[[:space:]]*//p'
}

# check_header_time EXE EPOCH: EXE's header records EPOCH (the commit's time,
# in seconds since 1970), which the release gives objcopy, and no other.
check_header_time() {
  stamp=$(header_time "$1")
  want=$(TZ=UTC LC_ALL=C date -d "@$2" '+%a %b %e %H:%M:%S %Y')
  if [ -n "$stamp" ] && [ "$stamp" = "$want" ]; then
    ok "reproducible: the time in the header of $1 is the commit's ($stamp)"
  else
    fail "the time in the header of $1 is not the commit's: it says" \
      "${stamp:-nothing objdump could read}, where the commit's is $want"
  fi
}
