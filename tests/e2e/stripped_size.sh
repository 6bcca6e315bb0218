#!/bin/sh
# The launcher as shipped, stripped, version resource and manifest included,
# stays within LIMIT bytes.
#   stripped_size.sh STRIP LAUNCHER LIMIT
set -eu
strip=$1 launcher=$2 limit=$3
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
"$strip" -o "$stripped" "$launcher"
size=$(wc -c <"$stripped")
echo "stripped: $size bytes, limit $limit"
[ "$size" -le "$limit" ]
