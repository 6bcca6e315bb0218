#!/bin/sh
# Runs the launcher in a directory whose Windows path is longer than 260
# characters. Where the editor then starts is the platform's business (Wine
# starts a process whose directory it cannot open in C:\windows); the
# launcher must either end well, with the editor run, or end with its report
# and exit status 2 — never crash or hang.
# The stand-in editor is put at EDITOR, where the launcher, built for this
# case alone, looks for its editor.
#   deep_directory.sh WINE-RUN LAUNCHER EDITOR STAND-IN PREFIX
set -eu
wine_run=$1 launcher=$2 editor=$3 stand_in=$4 prefix=$5
# C:\x\y in the prefix.
editor_file=$prefix/drive_c/$(printf '%s\n' "${editor#C:\\}" | sed 's|\\|/|g')
mkdir -p "$(dirname "$editor_file")"
cp "$stand_in" "$editor_file"
deep=$prefix/drive_c/nvim-here-deep
while [ ${#deep} -lt $((${#prefix} + 320)) ]; do
  deep=$deep/a-rather-long-directory-name-é
done
mkdir -p "$deep"
cd "$deep"
status=0
"$wine_run" "$launcher" >stdout.txt 2>stderr.txt </dev/null || status=$?
# fail WHY: says why, and all the launcher wrote.
fail() {
  echo "$1; exit status $status"
  echo "standard output:"
  cat stdout.txt
  echo "standard error:"
  cat stderr.txt
  exit 1
}
case $status in
  0)
    # The stand-in writes each backslash twice.
    tr -d '\r' <stdout.txt | grep -qxF "cmdline=$(printf '%s\n' "$editor" | sed 's/\\/\\\\/g') ." ||
      fail "the editor did not run"
    echo "ended well; the editor ran in $(grep '^cwd=' stdout.txt)"
    ;;
  2)
    head -n 1 stderr.txt | grep -q '^panic: ' || fail "exit status 2 without a report"
    echo "reported: $(head -n 1 stderr.txt)"
    ;;
  *)
    fail "neither the editor run nor a report"
    ;;
esac
