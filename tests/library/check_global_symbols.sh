#!/usr/bin/env bash
# check_global_symbols.sh NM LIBRARY: every global symbol that the static
# library defines is the C API's (vorek_*) or lies in the library's own
# namespace (vorek::), so a program that links it can use any other name.
# Exits 77 (skipped) where no nm is found.
set -euo pipefail
nm=${1:-}
lib=$2
if [ -z "$nm" ] || ! command -v "$nm" >/dev/null; then
    echo "no nm found: global symbols not checked"
    exit 77
fi
# Global (upper-case type) defined symbols, one name a line, as mangled:
# a C++ name in namespace vorek is _Z, any special prefix, then N5vorek.
names=$("$nm" --defined-only -g "$lib" | awk 'NF >= 3 && $2 ~ /^[A-Z]$/ { print $3 }')
[ -n "$names" ] || { echo "no global symbols found in $lib"; exit 1; }
stray=$(grep -v -E -e '^vorek_' -e '^_Z[A-Z]*N5vorek' <<<"$names" || true)
if [ -n "$stray" ]; then
    echo "global symbols of $(basename "$lib") outside vorek_* and vorek::"
    if command -v c++filt >/dev/null; then c++filt <<<"$stray"; else echo "$stray"; fi
    exit 1
fi
echo "$(wc -l <<<"$names") global symbols in $(basename "$lib"), all vorek_* or vorek::"
