#!/usr/bin/env bash
# python/bench/instructions.sh [CORPUS]: the instructions of vorek.decompress
# and of VorekFile's 64 KiB reads on 10 MB of text, beside those of the C
# library's one-shot call, counted by callgrind; unlike times, the counts do
# not change with the load of the machine.  Builds as python/bench/run.sh
# does (build-pybench/); needs valgrind.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${VOREK_PYBENCH_BUILD_DIR:-$repo/build-pybench}
"$repo/python/bench/run.sh" "$@" >/dev/null  # the builds (and the timed ratios, unused here)
export PYTHONPATH=$build/lib
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${1:-${VOREK_CORPUS_DIR:-}}
if [[ -z $corpus && -d $repo/../shared/corpus/calgary ]]; then corpus=$repo/../shared/corpus; fi
# The text of ratios.py, as a stream.
/usr/bin/python3 - "$repo/python/bench" "$work/text.vk" "${corpus:-}" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import ratios
import vorek
with open(sys.argv[2], "wb") as f:
    f.write(vorek.compress(ratios.text(sys.argv[3] or None, ratios.TEN_MB)))
PY
count() {
    valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" /usr/bin/python3 "$repo/python/bench/instructions.py" \
        "$build/cmake/libvorek.so" "$work/text.vk" 10000000 "$1" 2>"$work/log.$1" ||
        { cat "$work/log.$1" >&2; exit 1; }
    sed -n 's/^summary: \([0-9]*\).*/\1/p' "$work/cg.$1"
}
setup=$(count setup)
c=$(( $(count c) - setup ))
py=$(( $(count decompress) - setup ))
file=$(( $(count file) - setup ))
awk -v c="$c" -v py="$py" -v file="$file" 'BEGIN {
    printf "instructions on 10 MB of text (callgrind, less the setup):\n"
    printf "  C vorek_decompress, one call   %13d\n", c
    printf "  vorek.decompress               %13d  ratio %.4f\n", py, py / c
    printf "  VorekFile, read(65536) calls   %13d  ratio %.4f\n", file, file / c
}'
