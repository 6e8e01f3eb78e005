#!/usr/bin/env bash
# python/bench/run.sh [CORPUS]: the Python package's speed beside the C
# library's, in ratios from one run (python/bench/ratios.py prints them).
#
# Builds the shared C library (Release, build-pybench/cmake) and the package
# (build-pybench/lib) with /usr/bin/python3, then measures on 10 MB of text:
# the corpus texts repeated when the corpus is found (the argument,
# $VOREK_CORPUS_DIR or ../shared/corpus beside the checkout), else text made
# by ratios.py.  VOREK_BENCH_RUNS sets the runs per measurement (default 7).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${VOREK_PYBENCH_BUILD_DIR:-$repo/build-pybench}
corpus=${1:-${VOREK_CORPUS_DIR:-}}
if [[ -z $corpus && -d $repo/../shared/corpus/calgary ]]; then corpus=$repo/../shared/corpus; fi

mkdir -p "$build"
{ cmake -S "$repo" -B "$build/cmake" -DCMAKE_BUILD_TYPE=Release -DVOREK_BUILD_TESTS=OFF -DVOREK_BUILD_SHARED=ON &&
  cmake --build "$build/cmake" -j 4 --target vorek_shared &&
  (cd "$repo/python" && /usr/bin/python3 setup.py -q build --build-base "$build/setup" --build-lib "$build/lib"); } \
    >"$build/build.log" 2>&1 || { cat "$build/build.log" >&2; exit 1; }
exec env PYTHONPATH="$build/lib" /usr/bin/python3 "$repo/python/bench/ratios.py" \
    --library "$build/cmake/libvorek.so" ${corpus:+--corpus "$corpus"}
