#!/usr/bin/env bash
# The WebAssembly build, its JavaScript module and the page, tested:
#
#   scripts/test-web.sh
#
# 1. installs what is missing: Debian's chromium and the wasm toolchain
#    (one apt-get run, sudo when not root), and the npm packages of
#    package-lock.json (npm ci: playwright-core and typescript);
# 2. builds the module, the package and the page (scripts/build-wasm.sh) in
#    build-web/, the test build with forced faults in build-web/faults/, and
#    the native tools (Release) in build-web/native/ for the comparisons;
# 3. runs the Node tests of the module (js/test/), then the browser test
#    (web/test/), alone so that its speed figure is not disturbed.
#
# Settings: VOREK_WEB_BUILD (build directory), VOREK_CHROMIUM (the browser,
# else chromium on PATH), VOREK_CORPUS_DIR (the corpus for the 10 MB text,
# else ../shared/corpus beside the checkout, else generated text).
# The screenshot is build-web/page.png.  Ends with "N passed, N failed".
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOREK_WEB_BUILD:-$root/build-web}
export VOREK_WEB_BUILD=$build
cores=$(nproc 2>/dev/null || echo 2)
[ "$cores" -le 2 ] || cores=2
started=$SECONDS

step() { echo "=== $* ($((SECONDS - started)) s)"; }

# ---- what is missing ------------------------------------------------------
step "tools"
installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q '^install ok installed$'; }
missing=()
for pkg in clang-14 lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32 \
           cmake make g++; do
    installed "$pkg" || missing+=("$pkg")
done
[ -n "${VOREK_CHROMIUM:-}" ] || command -v chromium >/dev/null || missing+=(chromium)
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
    echo "Node.js 18 or later is needed; this is $(node --version)" >&2
    exit 1
fi
(cd "$root" && npm ci --no-audit --no-fund --loglevel=error)

# ---- builds ---------------------------------------------------------------
step "build: module, package and page"
"$root/scripts/build-wasm.sh" "$build"
"$root/scripts/build-wasm.sh" --faults "$build/faults"
step "build: native vorek and vorex"
cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=Release -DVOREK_BUILD_TESTS=OFF \
      -DVOREK_BUILD_SHARED=OFF >/dev/null
cmake --build "$build/native" -j "$cores" --target vorek vorex >/dev/null
export VOREK_NATIVE_DIR=$build/native

step "the package: npm pack, installed into a fresh folder"
consumer=$build/consumer
rm -rf "$consumer"
mkdir -p "$consumer"
tarball=$(cd "$build/js" && npm pack --silent --pack-destination "$consumer")
mv "$consumer/$tarball" "$consumer/package.tgz"
printf '{ "name": "consumer", "private": true, "type": "module" }\n' >"$consumer/package.json"
(cd "$consumer" && npm install --offline --no-audit --no-fund --loglevel=error ./package.tgz)
export VOREK_CONSUMER_DIR=$consumer VOREK_PACKAGE_TARBALL=$consumer/package.tgz

# ---- tests ----------------------------------------------------------------
log=$(mktemp "${TMPDIR:-/tmp}/vorek-web-test.XXXXXX")
trap 'rm -f "$log"' EXIT
status=0
step "Node tests of the module"
node --test --test-concurrency="$cores" "$root"/js/test/*.test.js | tee -a "$log" || status=1
step "browser test of the page"
node --test "$root"/web/test/*.test.js | tee -a "$log" || status=1

passed=$(awk '/^# pass /{n += $3} END {print n + 0}' "$log")
failed=$(awk '/^# fail /{n += $3} END {print n + 0}' "$log")
grep '^# decoding a 10 MB text' "$log" | sed 's/^# /speed: /' || true
step "done"
[ "$passed" -gt 0 ] || status=1
echo "web: $passed passed, $failed failed"
exit $status
