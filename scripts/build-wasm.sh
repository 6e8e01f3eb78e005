#!/usr/bin/env bash
# Builds the library for WebAssembly from the same sources as the native
# build, and around it the JavaScript package and the page:
#
#   scripts/build-wasm.sh OUTDIR            OUTDIR/vorek.wasm, OUTDIR/js/, OUTDIR/web/
#   scripts/build-wasm.sh --faults OUTDIR   a test build with the forced model
#                                           faults of the CLI cases: OUTDIR/js/ only
#
# OUTDIR/js/ is the ES module (vorek.js, vorek.d.ts, the module's bytes in
# vorek_wasm.js, and vorek.wasm beside them); OUTDIR/web/ is the page
# (index.html, app.js, vorek.wasm), which works from a folder or any static host.
#
# Toolchain: clang --target=wasm32-wasi and wasm-ld, with wasi-libc for the
# six C functions the library needs (malloc, free, memcpy, memmove, memset,
# strlen) and libc++'s headers for <new>, <algorithm> and the <c...> headers.
# Nothing else is linked: the module imports nothing and exports the API's
# functions, its memory, and malloc/free for the buffers the wrapper passes.
# Missing Debian packages are installed with apt-get (sudo when not root).
set -euo pipefail

faults=0
outdir=
for arg in "$@"; do
    case $arg in
        --faults) faults=1 ;;
        -h | --help) sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) echo "usage: $0 [--faults] OUTDIR" >&2; exit 2 ;;
        *) [ -z "$outdir" ] || { echo "usage: $0 [--faults] OUTDIR" >&2; exit 2; }; outdir=$arg ;;
    esac
done
[ -n "$outdir" ] || { echo "usage: $0 [--faults] OUTDIR" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
llvm=14
cxx=clang++-$llvm
wasm_ld=wasm-ld-$llvm

# ---- tools ----------------------------------------------------------------
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
missing=()
for pkg in clang-$llvm lld-$llvm wasi-libc libc++-$llvm-dev-wasm32 libc++abi-$llvm-dev-wasm32 \
           libclang-rt-$llvm-dev-wasm32; do
    installed "$pkg" || missing+=("$pkg")
done
command -v node >/dev/null || missing+=(nodejs)
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}" >&2
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

wasi_lib=/usr/lib/wasm32-wasi
builtins=$("$cxx" --target=wasm32-wasi -print-libgcc-file-name)
for f in "$wasi_lib/libc.a" "$builtins"; do
    [ -f "$f" ] || { echo "missing $f" >&2; exit 1; }
done

# ---- sources: the library's list in CMakeLists.txt ------------------------
mapfile -t sources < <(sed -n '/^set(VOREK_CORE_SOURCES/,/)/p' "$root/CMakeLists.txt" |
                       sed -e 's/^set(VOREK_CORE_SOURCES//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')
[ ${#sources[@]} -gt 0 ] || { echo "no library sources found in CMakeLists.txt" >&2; exit 1; }
defines=()
if [ "$faults" -eq 1 ]; then
    sources+=(model/test_faults.cpp)
    defines+=(-DVOREK_TEST_FAULTS)
fi

mkdir -p "$outdir"
outdir=$(cd "$outdir" && pwd)
obj=$outdir/obj
rm -rf "$obj"
mkdir -p "$obj"

# A higher inlining threshold than -O3's own: clang then folds the decoder's
# table walk and the model's update into their loops.  In V8 that makes both
# directions about a fifth faster, since a wasm call costs more than a
# native one and the engine inlines none by itself.
cxxflags=(--target=wasm32-wasi -std=c++17 -O3 -mllvm -inline-threshold=1000 -fno-exceptions -fno-rtti -Wall -Wextra
          -fvisibility=hidden "${defines[@]}"
          -I"$root/include" -I"$root")
objects=()
for src in "${sources[@]}"; do
    o=$obj/$(echo "${src%.cpp}" | tr / _).o
    "$cxx" "${cxxflags[@]}" -c "$root/$src" -o "$o" &
    objects+=("$o")
    # Two compilers at a time.
    [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n
done
while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n; done
for o in "${objects[@]}"; do [ -f "$o" ] || { echo "compile failed: $o" >&2; exit 1; }; done

# What the module exports: the streaming API, the messages, and the
# allocator for the wrapper's buffers.
exports=(vorek_version_number vorek_result_message
         vorek_encoder_create vorek_encoder_free vorek_encoder_reset vorek_encode vorek_encode_end
         vorek_encoder_fault
         vorek_decoder_create vorek_decoder_free vorek_decoder_reset vorek_decode vorek_decode_end
         vorek_decoder_fault
         malloc free)
ldflags=(--no-entry --strip-all --gc-sections --stack-first -z stack-size=262144)
for e in "${exports[@]}"; do ldflags+=("--export=$e"); done
wasm=$outdir/vorek.wasm
"$wasm_ld" "${ldflags[@]}" -o "$wasm" "${objects[@]}" "$wasi_lib/libc.a" "$builtins"
rm -rf "$obj"

# ---- the JavaScript package and the page ----------------------------------
node "$root/web/assemble.mjs" "$root" "$wasm" "$outdir" "$faults"
echo "built $wasm ($(wc -c <"$wasm") bytes)$([ "$faults" -eq 1 ] && echo ', with forced faults')"
