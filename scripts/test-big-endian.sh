#!/usr/bin/env bash
# Cross-builds both tools for a big-endian machine (64-bit s390x) and runs
# the command-line cases and the format vectors against them under
# qemu-user.  The core reads its 64-bit windows byte by byte in stream
# order, so the streams must come out the same as on a little-endian host.
#   scripts/test-big-endian.sh
# Installs g++-s390x-linux-gnu and qemu-user when they are missing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOREK_BE_BUILD_DIR:-$root/build-s390x}
cxx=s390x-linux-gnu-g++
cores=$(nproc 2>/dev/null || echo 2)

missing=()
command -v "$cxx" >/dev/null || missing+=(g++-s390x-linux-gnu)
command -v qemu-s390x >/dev/null || missing+=(qemu-user)
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}" >&2
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Static executables: qemu runs them without the target's shared libraries.
cmake -S "$root" -B "$build" \
    -DCMAKE_SYSTEM_NAME=Linux \
    -DCMAKE_SYSTEM_PROCESSOR=s390x \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS="-static" \
    -DVOREK_BUILD_TESTS=OFF -DVOREK_BUILD_SHARED=OFF >/dev/null
cmake --build "$build" -j "$cores" --target vorek vorex >/dev/null

vorek=$build/vorek
vorex=$build/vorex
if ! file "$vorek" | grep -q "MSB.*S/390"; then
    echo "$vorek is not a big-endian s390x executable: $(file "$vorek")" >&2
    exit 1
fi

failed=0
echo "== command-line cases (s390x under qemu)"
"$root/tests/cli/run_cases.sh" "$vorek" "$vorex" qemu-s390x || failed=1
echo "== format vectors (s390x under qemu)"
cmake -DVOREK="$vorek" -DVOREX="$vorex" -DDIR="$root/tests/vectors" -DOUT="$build/vectors" \
      -DRUNNER=qemu-s390x -P "$root/tests/vectors/check_vectors.cmake" || failed=1

if [ "$failed" -ne 0 ]; then
    echo "big-endian tests FAILED" >&2
    exit 1
fi
echo "big-endian tests passed"
