#!/usr/bin/env bash
# scripts/check-huge.sh [BYTES]: round-trips BYTES of input (default 4 GiB
# and 1 MiB) through vorek and vorex and compares the result, with the peak
# resident memory of each tool.  The data never touches the disk: the tools
# read and write named pipes, so the check needs constant memory and space.
# Not part of the test run; it takes several minutes.
set -euo pipefail

bytes=${1:-$((4 * 1024 * 1024 * 1024 + 1024 * 1024))}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOREK_HUGE_BUILD_DIR:-$root/build-huge}
corpus=${VOREK_CORPUS_DIR:-$root/../shared/corpus}
[ -x /usr/bin/time ] || { echo "check-huge.sh needs GNU time (/usr/bin/time)" >&2; exit 2; }

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOREK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorek vorex >/dev/null

# The input: the corpus files over and over (text and binaries, every byte
# value), cut to length; a fixed byte pattern where the corpus is absent.
mapfile -t files < <(find "$corpus" -type f ! -name '*.md' 2>/dev/null | LC_ALL=C sort)
generate() {
    if [ ${#files[@]} -gt 0 ]; then
        while cat "${files[@]}"; do :; done 2>/dev/null | head -c "$bytes"
    else
        while printf 'pattern %08d \x00\x01\xfe\xff\n' {1..1000}; do :; done 2>/dev/null | head -c "$bytes"
    fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/vorek-huge.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkfifo "$work/in" "$work/vk" "$work/vk2" "$work/out"
echo "round trip of $bytes bytes (corpus files: ${#files[@]})"
start=$(date +%s)

generate >"$work/in" &
/usr/bin/time -f '%M %e' -o "$work/vorek.time" "$build/vorek" "$work/in" "$work/vk" >"$work/vorek.log" 2>&1 &
vorek_pid=$!
tee "$work/vk2" <"$work/vk" | wc -c >"$work/vk.size" &
/usr/bin/time -f '%M %e' -o "$work/vorex.time" "$build/vorex" "$work/vk2" "$work/out" >"$work/vorex.log" 2>&1 &
vorex_pid=$!
same=yes
cmp <(generate) "$work/out" || same=no
vorek_status=0; wait $vorek_pid || vorek_status=$?
vorex_status=0; wait $vorex_pid || vorex_status=$?
wait

read -r vorek_kb vorek_s <<<"$(tail -n 1 "$work/vorek.time")"
read -r vorex_kb vorex_s <<<"$(tail -n 1 "$work/vorex.time")"
echo "vorek: status $vorek_status, $vorek_s s, peak RSS $vorek_kb KiB, stream $(cat "$work/vk.size") bytes"
echo "vorex: status $vorex_status, $vorex_s s, peak RSS $vorex_kb KiB"
echo "wall time $(($(date +%s) - start)) s, output identical: $same"
# The tools report success with status 7 (they print their banners to the logs).
[ "$same" = yes ] && [ "$vorek_status" -eq 7 ] && [ "$vorex_status" -eq 7 ]
