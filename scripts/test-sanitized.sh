#!/usr/bin/env bash
# scripts/test-sanitized.sh: builds the whole test suite in build-asan/ with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it.  The first
# sanitizer report ends the process that made it, so its test fails.  The
# fuzz targets are built too, and replay their seeds and saved regression
# inputs as tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOREK_ASAN_BUILD_DIR:-$root/build-asan}
cores=$(nproc 2>/dev/null || echo 2)

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOREK_BUILD_TESTS=ON -DVOREK_BUILD_FUZZ=ON -DVOREK_HARDENING=OFF "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
cmake --build "$build" -j "$cores" >/dev/null

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
ctest --test-dir "$build" --output-on-failure -j "$cores"
