#!/bin/sh
# The launcher as the release ships it (stripped, unsigned), version
# resource and manifest included, stays within LIMIT bytes.
#   shipped_size.sh SHIPPED LIMIT
set -eu
shipped=$1 limit=$2
size=$(wc -c <"$shipped")
echo "shipped: $size bytes, limit $limit"
[ "$size" -le "$limit" ]
