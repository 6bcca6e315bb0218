#!/bin/sh
# The launcher as the release ships it (unsigned), version resource and
# manifest included, stays within LIMIT bytes.
#   shipped_size.sh SHIP-EXECUTABLE OBJCOPY LAUNCHER LIMIT
set -eu
ship=$1 objcopy=$2 launcher=$3 limit=$4
shipped=$(mktemp)
trap 'rm -f "$shipped"' EXIT
sh "$ship" "$objcopy" "$launcher" "$shipped"
size=$(wc -c <"$shipped")
echo "shipped: $size bytes, limit $limit"
[ "$size" -le "$limit" ]
