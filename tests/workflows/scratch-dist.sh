#!/bin/sh
# Makes in DIR a release folder of small stand-in files that checks/check-dist
# takes for VERSION's release: the assets a release has, the zip's folder
# with what scripts/lib/zip-contents.txt names and its own SHA256SUMS, one
# nvim-here.exe in the zip, the package and the
# test bundle, a bundle whose run-tests.cmd runs a program it holds, and
# release-notes.md, the version's CHANGELOG.md entry, as the build writes it.
# What the release workflow's build job uploads, in small.
#
#   tests/workflows/scratch-dist.sh DIR VERSION
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/checks.sh
. "$root/scripts/lib/checks.sh"
# shellcheck source-path=SCRIPTDIR source=../../scripts/lib/files.sh
. "$root/scripts/lib/files.sh"
if [ "$#" -ne 2 ]; then
  echo "usage: tests/workflows/scratch-dist.sh DIR VERSION" >&2
  exit 64
fi
mkdir -p "$1"
dir=$(cd "$1" && pwd) version=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

printf 'MZ, standing in for nvim-here.exe\r\n' >"$stage/nvim-here.exe"

top=$stage/zip/nvim-here-$version
sed '/^#/d; /^$/d' "$root/scripts/lib/zip-contents.txt" | while IFS= read -r name; do
  mkdir -p "$(dirname "$top/$name")"
  case $name in
    nvim-here.exe) cp "$stage/nvim-here.exe" "$top/$name" ;;
    *) printf 'standing in for %s\r\n' "$name" >"$top/$name" ;;
  esac
done
checksums "$top"
(cd "$stage/zip" && zip -q -r -X "$dir/nvim-here-$version.zip" "nvim-here-$version")

bundle=$stage/bundle/nvim-here-tests-$version
mkdir -p "$bundle"
cp "$stage/nvim-here.exe" "$bundle/"
printf 'call :run unit unit_tests.exe\r\n' >"$bundle/run-tests.cmd"
printf 'MZ, standing in for the unit tests\r\n' >"$bundle/unit_tests.exe"
printf 'the steps\r\n' >"$bundle/README.txt"
(cd "$stage/bundle" && zip -q -r -X "$dir/nvim-here-tests-$version.zip" "nvim-here-tests-$version")

mkdir -p "$stage/package/tools/bin"
cp "$stage/nvim-here.exe" "$stage/package/tools/bin/"
(cd "$stage/package" && zip -q -r -X "$dir/nvim-here.$version.nupkg" tools)

printf 'debug information\n' >"$dir/nvim-here.debug"
# Scoop's and winget's manifests, by the names check-dist wants.
for name in nvim-here.json nvim-here.nvim-here.yaml nvim-here.nvim-here.installer.yaml \
  nvim-here.nvim-here.locale.en-US.yaml; do
  printf 'standing in for %s\n' "$name" >"$dir/$name"
done
printf 'Debian: 12\n' >"$dir/tool-versions.txt"
changelog_entry "$root/CHANGELOG.md" "$version" >"$dir/release-notes.md"
if [ ! -s "$dir/release-notes.md" ]; then
  echo "scratch-dist: CHANGELOG.md has no entry for $version" >&2
  exit 1
fi
checksums "$dir"
