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
# Global (upper-case type) defined symbols, demangled, one name a line.
names=$("$nm" --defined-only -g -C "$lib" | awk 'NF >= 3 && $2 ~ /^[A-Z]$/ { $1 = ""; $2 = ""; sub(/^  /, ""); print }')
[ -n "$names" ] || { echo "no global symbols found in $lib"; exit 1; }
stray=$(grep -v -e '^vorek_' -e '^vorek::' <<<"$names" || true)
if [ -n "$stray" ]; then
    echo "global symbols of $(basename "$lib") outside vorek_* and vorek::"
    echo "$stray"
    exit 1
fi
echo "$(wc -l <<<"$names") global symbols in $(basename "$lib"), all vorek_* or vorek::"
