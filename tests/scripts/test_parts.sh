#!/bin/sh
# What scripts/test runs, held to what is said of it and to the table of
# Debian packages:
# - docs/testing.md's "What scripts/test runs" names each CTest preset and
#   each command of scripts/test, in the order the script runs them;
# - scripts/test asks at its start for every group of
#   scripts/lib/debian-packages.txt that a script it runs asks for, so that
#   one install covers the run; and every group of the table is asked for by
#   some script.
#   test_parts.sh TREE
set -eu
tree=$1
test_script=$tree/scripts/test
doc=$tree/docs/testing.md
table=$tree/scripts/lib/debian-packages.txt
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The section, from its heading to the next one.
section=$(awk '/^## / { inside = ($0 == "## What `scripts/test` runs") } inside' "$doc")
[ -n "$section" ] || fail "docs/testing.md has no section \"What \`scripts/test\` runs\""

# The parts, in the script's order: each preset of its loop, then each line
# that starts with a command of the tree (scripts/..., tests/...), with its
# options (a script run twice, in two modes, is two parts), but the package
# install, which the section names as a part of its own too.
parts=$(awk '
  /^[ \t]*#/ { next }
  /^for preset in / { for (i = 4; $i != "do" && $i != ";"; i++) { p = $i; sub(/;$/, "", p); if (p != "") print p } next }
  /^(scripts|tests)\/[^ ]+/ { line = $1; for (i = 2; i <= NF && $i ~ /^--/; i++) line = line " " $i; print line }
' "$test_script")
[ -n "$parts" ] || fail "no part found in scripts/test"
last=0
previous=""
newline='
'
IFS=$newline
for part in $parts; do
  # Where the section first names the part in backquotes.
  at=$(printf '%s\n' "$section" | awk -v part="\`$part\`" '{ i = index($0, part); if (i) { print NR * 1000 + i; exit } }')
  if [ -z "$at" ]; then
    fail "docs/testing.md's \"What scripts/test runs\" does not name \`$part\`, which scripts/test runs"
  elif [ "$at" -lt "$last" ]; then
    fail "docs/testing.md's \"What scripts/test runs\" names \`$part\` before \`$previous\`, which scripts/test runs earlier"
  else
    last=$at
    previous=$part
  fi
done
unset IFS

# The table's groups, and those that a script asks for: the words of a line
# that calls ensure-packages or gathers its groups (group=... or groups=...).
groups=$(awk '!/^#/ && NF > 1 { for (i = 2; i <= NF; i++) if ($i !~ /^if-no-command:/) print $i }' "$table" | sort -u)
asked_by() {
  grep -v '^[ \t]*#' "$1" | awk '
    /ensure-packages|^[ \t]*groups?=/ { line = $0; while (line ~ /\\$/ && (getline more) > 0) line = line " " more; print line }
  ' | tr -c 'a-z0-9-\n' ' ' | tr ' ' '\n' | grep -Fx "$groups" | sort -u || true
}
# The scripts scripts/test does not run.
not_run=" run bench debian13 test "
at_start=$(asked_by "$test_script")
asked_anywhere=$at_start
for script in "$tree"/scripts/* "$tree"/checks/check-*; do
  [ -f "$script" ] || continue
  name=${script##*/}
  path=${script#"$tree"/}
  mine=$(asked_by "$script")
  asked_anywhere=$(printf '%s\n%s\n' "$asked_anywhere" "$mine")
  case $not_run in *" $name "*) continue ;; esac
  for group in $mine; do
    printf '%s\n' "$at_start" | grep -qx "$group" ||
      fail "$path asks for the group $group, which scripts/test does not ask for at its start"
  done
done
for group in $groups; do
  printf '%s\n' "$asked_anywhere" | grep -qx "$group" || fail "no script asks for the group $group of the table"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "scripts/test's $(printf '%s\n' "$parts" | wc -l) parts named in order; its packages asked for at once"
