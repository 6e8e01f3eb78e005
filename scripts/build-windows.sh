#!/usr/bin/env bash
# Cross-compiles vorek.exe and vorex.exe for 64-bit Windows with MinGW-w64,
# and the library: vorek.dll with its import library libvorek.dll.a, and
# the static libvorek.a.
#   scripts/build-windows.sh OUTDIR
# The executables are linked statically (C and C++ runtimes included), and
# the DLL takes the runtimes in too, so that all of them run on a bare
# Windows system or under Wine without extra DLLs.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 OUTDIR" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
outdir=$(cd "$1" && pwd)
build=${VOREK_WIN_BUILD_DIR:-$root/build-win}
cxx=x86_64-w64-mingw32-g++

if ! command -v "$cxx" >/dev/null; then
    echo "$cxx not found; installing g++-mingw-w64-x86-64" >&2
    if [ "$(id -u)" -ne 0 ]; then
        echo "run as root, or: sudo apt-get install g++-mingw-w64-x86-64" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq g++-mingw-w64-x86-64 >/dev/null
fi

# No tests in this tree: GoogleTest is not built for the target, and the
# tests run against the .exe files from scripts/test-windows.sh instead.
cmake -S "$root" -B "$build" \
    -DCMAKE_SYSTEM_NAME=Windows \
    -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
    -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
    -DCMAKE_FIND_ROOT_PATH=/usr/x86_64-w64-mingw32 \
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_EXE_LINKER_FLAGS="-static -static-libgcc -static-libstdc++ -s" \
    -DCMAKE_SHARED_LINKER_FLAGS="-static-libgcc -static-libstdc++ -s" \
    -DVOREK_BUILD_SHARED=ON \
    -DVOREK_BUILD_TESTS=OFF -DVOREK_BUILD_BENCH=OFF -DVOREK_BUILD_FUZZ=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorek vorex vorek_static vorek_shared

for file in vorek.exe vorex.exe vorek.dll libvorek.dll.a libvorek.a; do
    cp "$build/$file" "$outdir/$file"
done
for file in vorek.exe vorex.exe vorek.dll; do
    # A static link imports only system DLLs; anything else would have to
    # travel with the executable.
    if command -v x86_64-w64-mingw32-objdump >/dev/null; then
        extra=$(x86_64-w64-mingw32-objdump -p "$outdir/$file" | awk '/DLL Name:/ {print $3}' |
                grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|advapi32|user32|ntdll)\.dll$' || true)
        if [ -n "$extra" ]; then
            echo "$file needs DLLs that Windows does not have: $extra" >&2
            exit 1
        fi
    fi
done
echo "built $outdir/vorek.exe, $outdir/vorex.exe and the library (vorek.dll, libvorek.dll.a, libvorek.a)"
