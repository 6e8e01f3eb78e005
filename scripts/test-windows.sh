#!/usr/bin/env bash
# Cross-builds the Windows executables and the DLL, runs the command-line
# cases and the format vectors against the executables under Wine, and a
# program built against the installed DLL.
#   scripts/test-windows.sh [OUTDIR]        (OUTDIR defaults to build-win/bin)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
outdir=${1:-$root/build-win/bin}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$root/build-win/wineprefix}

build=${VOREK_WIN_BUILD_DIR:-$root/build-win}
export VOREK_WIN_BUILD_DIR=$build
# Debian's wine64 without the wine package has its loader and server only
# under /usr/lib/wine: put them on the PATH under their usual names.
if ! command -v wine >/dev/null && [ -x /usr/lib/wine/wine64 ]; then
    # The loader must be run by its own path, so wine is a script; rm -f
    # first, so that nothing is ever written through an old link.
    mkdir -p "$build/wine-bin"
    rm -f "$build/wine-bin/wine" "$build/wine-bin/wineserver"
    printf '#!/bin/sh\nexec /usr/lib/wine/wine64 "$@"\n' >"$build/wine-bin/wine"
    chmod +x "$build/wine-bin/wine"
    ln -s /usr/lib/wine/wineserver "$build/wine-bin/wineserver"
    export PATH=$build/wine-bin:$PATH
fi
if ! command -v wine >/dev/null; then
    echo "wine not found; installing wine64" >&2
    if [ "$(id -u)" -ne 0 ]; then
        echo "run as root, or: sudo apt-get install wine64" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq wine64 >/dev/null
fi

"$root/scripts/build-windows.sh" "$outdir"
outdir=$(cd "$outdir" && pwd)
vorek=$outdir/vorek.exe
vorex=$outdir/vorex.exe

# A private Wine prefix (made on the first run, which takes a while) with
# its server and services started here, away from the tests' pipes: a
# service started by a test's first Wine process would inherit that test's
# output pipe and keep a reader of it waiting.  The server is stopped again
# at the end.
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
scratch=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
wine wineboot --init </dev/null >/dev/null 2>&1 || true

failed=0

# Windows cannot open a directory as a file, so there a directory input is
# "Cannot open input file." with status 3, not a read error with status 4.
# Those cases are checked below for the Windows behaviour instead.
windows_differs="vorek_input_is_directory vorex_input_is_directory"

echo "== command-line cases"
if [ -x "$root/tests/cli/run_cases.sh" ]; then
    cases=""
    for dir in "$root"/tests/cli/cases/*/; do
        name=$(basename "$dir")
        [[ " $windows_differs " == *" $name "* ]] || cases+="$name "
    done
    # Text-mode standard streams on Windows end lines with CR LF.
    VOREK_CLI_CRLF=1 CLI_CASES=$cases "$root/tests/cli/run_cases.sh" "$vorek" "$vorex" wine || failed=1
else
    echo "tests/cli/run_cases.sh not found: command-line cases not run" >&2
    failed=1
fi

echo "== directory input on Windows"
mkdir "$scratch/folder"
for tool in vorek vorex; do
    status=0
    (cd "$scratch" && wine "$outdir/$tool.exe" folder out >stdout 2>stderr) || status=$?
    expected=$(printf 'Cannot open input file.\r\nUsage: %s inputfile outputfile\r\n' "Z:${outdir//\//\\}\\$tool.exe")
    if [ "$status" = 3 ] && [ "$(cat "$scratch/stderr")" = "$expected" ] &&
       [ ! -s "$scratch/stdout" ] && [ ! -e "$scratch/out" ]; then
        echo "ok   $tool directory input"
    else
        echo "FAIL $tool directory input: status $status"
        od -c "$scratch/stderr" | sed 's/^/    /'
        failed=1
    fi
done

echo "== format vectors"
cmake -DVOREK="$vorek" -DVOREX="$vorex" -DDIR="$root/tests/vectors" \
      -DOUT="$root/build-win/vectors" -DRUNNER=wine \
      -P "$root/tests/vectors/check_vectors.cmake" || failed=1

# Installed as a user would have it, the DLL is linked by a C program
# through the CMake package and through vorek.pc, both of which must give
# the program VOREK_SHARED (dllimport); each program must import vorek.dll
# and run from beside it.
echo "== a program linked to vorek.dll"
prefix=$scratch/prefix
cmake --build "$build" --target vorek_package_docs >/dev/null
for component in lib dev; do
    cmake --install "$build" --prefix "$prefix" --component $component >/dev/null
done
expected=$(printf 'vorek 20000110\n9e 2f 0d d0 dd 8e c9 50\nabracadabra')
check_dll_program() {  # NAME EXE
    local name=$1 exe=$2 out decoded
    cp "$prefix/bin/vorek.dll" "$(dirname "$exe")/"
    if [[ "$(x86_64-w64-mingw32-objdump -p "$exe")" != *"DLL Name: vorek.dll"* ]]; then
        echo "FAIL $name: does not import vorek.dll"
        failed=1
        return
    fi
    out=$(cd "$(dirname "$exe")" && wine "./$(basename "$exe")" </dev/null 2>&1 | tr -d '\r') || true
    decoded=$(cd "$root/tests/vectors" && wine "$exe" abracadabra.vk </dev/null 2>&1 | tr -d '\r') || true
    if [ "$out" = "$expected" ] && [ "$decoded" = "$(cat "$root/tests/vectors/abracadabra.in")" ]; then
        echo "ok   $name"
    else
        echo "FAIL $name: printed"
        printf '%s\n%s\n' "$out" "$decoded" | sed 's/^/    /'
        failed=1
    fi
}
consumer=$scratch/consumer
if cmake -S "$root/tests/library/consumer" -B "$consumer" -DCMAKE_SYSTEM_NAME=Windows \
         -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc -DCMAKE_BUILD_TYPE=Release \
         -Dvorek_DIR="$prefix/lib/cmake/vorek" -DEXAMPLE_SOURCE="$root/examples/example.c" >/dev/null &&
   cmake --build "$consumer" >/dev/null; then
    if grep -q 'INTERFACE_COMPILE_DEFINITIONS "VOREK_SHARED"' "$prefix"/lib/cmake/vorek/vorekTargets.cmake; then
        check_dll_program "find_package(vorek) program" "$consumer/example.exe"
    else
        echo "FAIL the CMake package does not give vorek::vorek VOREK_SHARED"
        failed=1
    fi
else
    echo "FAIL the program did not build through the CMake package"
    failed=1
fi
flags=$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs vorek)
if [[ " $flags " == *" -DVOREK_SHARED "* ]] &&
   mkdir -p "$scratch/pc" && x86_64-w64-mingw32-gcc "$root/examples/example.c" $flags -o "$scratch/pc/example.exe"; then
    check_dll_program "pkg-config program" "$scratch/pc/example.exe"
else
    echo "FAIL the program did not build through vorek.pc ($flags)"
    failed=1
fi

if [ "$failed" -ne 0 ]; then
    echo "Windows tests FAILED" >&2
    exit 1
fi
echo "Windows tests passed"
