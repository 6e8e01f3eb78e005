#!/usr/bin/env bash
# check_no_writable_data.sh NM LIBRARY: the library keeps no mutable state
# of its own, so no object of it defines a symbol in a writable data or BSS
# section (nm types b, d, g, s and their global forms, V/v/u for weak and
# unique objects).
set -euo pipefail
nm=$1
lib=$2
found=$("$nm" --defined-only "$lib" | awk 'NF >= 3 && $2 ~ /^[bBdDgGsSvVu]$/ { print }')
if [ -n "$found" ]; then
    echo "writable symbols in $lib:"
    echo "$found"
    exit 1
fi
echo "no writable data or BSS symbols in $(basename "$lib")"
