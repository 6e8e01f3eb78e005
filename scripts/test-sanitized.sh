#!/usr/bin/env bash
# scripts/test-sanitized.sh: builds the whole test suite with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs it, twice: in
# build-asan/ as it ships, and in build-asan-small/ with every I/O buffer a
# few bytes long, so that the short inputs of the tests reach each buffer
# edge.  The first sanitizer report ends the process that made it, so its
# test fails.  The fuzz targets are built too, and replay their seeds and
# saved regression inputs as tests.  The shared library is built as well,
# as a user's sanitizer build of the project would build it.  The threads
# test runs a third time, under ThreadSanitizer.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOREK_ASAN_BUILD_DIR:-$root/build-asan}
cores=$(nproc 2>/dev/null || echo 2)

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

for small in OFF ON; do
    dir=$build
    [ $small = ON ] && dir=$build-small
    echo "--- sanitized suite, small buffers $small ($dir)"
    CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVOREK_BUILD_TESTS=ON -DVOREK_BUILD_FUZZ=ON -DVOREK_SMALL_BUFFERS=$small -DVOREK_HARDENING=OFF "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
    cmake --build "$dir" -j "$cores" >/dev/null
    ctest --test-dir "$dir" --output-on-failure -j "$cores"
done

# Many encoders and decoders on many threads at once, under ThreadSanitizer.
tsan=$build-thread
echo "--- threads under ThreadSanitizer ($tsan)"
CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVOREK_BUILD_TESTS=ON -DVOREK_HARDENING=OFF -DVOREK_BUILD_SHARED=OFF "-DCMAKE_CXX_FLAGS=-fsanitize=thread -fno-omit-frame-pointer" >/dev/null
cmake --build "$tsan" -j "$cores" --target vorek_threads_test >/dev/null
TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1} "$tsan/tests/library/vorek_threads_test"
