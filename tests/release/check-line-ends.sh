#!/bin/sh
# checks/check-line-ends on scratch archives: it names each text entry with
# a bare line feed (also one whose name unzip would read as a pattern), and
# no binary, no CRLF text, no text without any line end.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  printf 'check-line-ends test: %s\n' "$*" >&2
  status=1
}

mkdir -p "$work/good/top" "$work/bad/top" "$work/dist-good" "$work/dist-bad"
printf 'one\r\ntwo\r\n' >"$work/good/top/README.txt"
printf '<a/>' >"$work/good/top/[Content_Types].xml"
printf 'MZ\n\0\n' >"$work/good/top/tool.exe"
cp "$work/good/top/README.txt" "$work/bad/top/README.txt"
printf 'echo one\r\necho two\n' >"$work/bad/top/run.cmd"
printf '<a>\n</a>\n' >"$work/bad/top/[Content_Types].xml"
cp "$work/good/top/tool.exe" "$work/bad/top/tool.exe"
(cd "$work/good" && zip -q -r "$work/dist-good/good.zip" top)
(cd "$work/good" && zip -q -r "$work/dist-bad/good.nupkg" top)
(cd "$work/bad" && zip -q -r "$work/dist-bad/bad.zip" top)

if ! "$root/checks/check-line-ends" "$work/dist-good" >"$work/good.out" 2>&1; then
  fail "a CRLF text, a text with no line end and a binary failed: $(cat "$work/good.out")"
fi
bare=0
"$root/checks/check-line-ends" "$work/dist-bad" >"$work/bad.out" 2>"$work/bad.err" || bare=$?
named=$(sed -n 's/^line ends: NOT CRLF in //p' "$work/bad.err" | LC_ALL=C sort)
expected="bad.zip: top/[Content_Types].xml: 2 bare line feeds
bad.zip: top/run.cmd: 1 bare line feeds"
if [ "$bare" -ne 1 ] || [ "$named" != "$expected" ]; then
  fail "bare line feeds: exit status $bare, named: $named"
fi
if ! grep -qx 'line ends: every text in good.nupkg ends its lines with CRLF' "$work/bad.out"; then
  fail "the good archive beside a bad one was not passed: $(cat "$work/bad.out")"
fi
if "$root/checks/check-line-ends" "$work/good" >/dev/null 2>&1; then
  fail "a folder without archives passed"
fi
[ "$status" -ne 0 ] || echo "check-line-ends test: passed"
exit $status
