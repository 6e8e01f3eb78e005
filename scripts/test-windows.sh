#!/usr/bin/env bash
# Cross-builds the Windows executables and runs the command-line cases and
# the format vectors against them under Wine.
#   scripts/test-windows.sh [OUTDIR]        (OUTDIR defaults to build-win/bin)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
outdir=${1:-$root/build-win/bin}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$root/build-win/wineprefix}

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

if [ "$failed" -ne 0 ]; then
    echo "Windows tests FAILED" >&2
    exit 1
fi
echo "Windows tests passed"
