# shellcheck shell=sh
# Sourced by the release's check scripts: every check ends in ok, fail or
# not_checked, and `finish` ends the script non-zero after any failure, so
# no check script can print a failure and still end 0.
#   . "$root/scripts/lib/checks.sh"; ...; finish
failures=0
unchecked=0
ok() {
  printf 'ok: %s\n' "$*"
}
fail() {
  printf 'FAILED: %s\n' "$*" >&2
  failures=$((failures + 1))
}
# What a check could not do here is said, not passed over quietly.
not_checked() {
  printf 'NOT CHECKED: %s\n' "$*"
  unchecked=$((unchecked + 1))
}
finish() {
  name=$(basename "$0")
  if [ "$unchecked" -gt 0 ]; then
    printf '%s: %d thing(s) not checked here\n' "$name" "$unchecked"
  fi
  if [ "$failures" -gt 0 ]; then
    printf '%s: %d check(s) failed\n' "$name" "$failures" >&2
    exit 1
  fi
  exit 0
}

# xpath FILE EXPRESSION: the expression's value in the XML file, nothing when
# it names no node. Whatever else stops xmllint (a file it cannot read or
# parse, an expression it cannot make sense of) is no answer: the call says
# so as a failure and ends non-zero. xmllint ends with the same status (10)
# for an empty node set and a malformed expression, so the empty set is
# known by the line it writes for it. The call runs in a command
# substitution, which keeps no count of failures: take its value in an
# assignment of its own, value=$(xpath ...), so that set -e stops the
# script there.
xpath() {
  xpath_status=0
  { xpath_said=$(xmllint --xpath "$2" "$1" 2>&1 >&3 3>&-) || xpath_status=$?; } 3>&1
  if [ "$xpath_status" -eq 0 ] || printf '%s\n' "$xpath_said" | grep -qx 'XPath set is empty'; then
    return 0
  fi
  fail "xpath: xmllint could not evaluate $2 in $1 (status $xpath_status):" \
    "$(printf '%s\n' "$xpath_said" | tr '\n' ' ')"
  return 1
}

# changelog_entry CHANGELOG NAME: the text under the heading "## [NAME]", up
# to the next heading or the link definitions, without the blank lines
# around it; nothing when there is no such heading.
changelog_entry() {
  awk -v name="[$2]" '
    /^## / { inside = (index($0, "## " name) == 1); next }
    /^\[[^]]*\]: / { inside = 0 }
    inside' "$1" | sed '/./,$!d'
}
