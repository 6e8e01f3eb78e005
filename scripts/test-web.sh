#!/usr/bin/env bash
# The WebAssembly build, its npm package and the page, tested:
#
#   scripts/test-web.sh            with the node on PATH (18 or later)
#   scripts/test-web.sh --node18   the tests again under Debian 12's own Node.js 18
#                                  too, in a root made by debootstrap (as root)
#
# 1. installs what is missing: Debian's chromium and the wasm toolchain
#    (one apt-get run, sudo when not root), and the npm packages of
#    package-lock.json (npm ci: playwright-core, typescript, @types/node,
#    axe-core);
# 2. builds the module, the package and the page (scripts/build-wasm.sh) in
#    build-web/, the test build with forced faults in build-web/faults/, and
#    the native tools (Release) in build-web/native/ for the comparisons;
#    packs the package (npm pack) and installs the tarball into a fresh
#    folder, build-web/consumer/, from where the tests use it;
# 3. runs the Node tests of the module and the package (js/test/), then the
#    browser tests (web/test/) one file at a time, so that the speed figures
#    are not disturbed; prints the speed beside native vorex at the end.
#
# --node18 needs debootstrap and root: it makes build-web/node18-root (a
# minimal Debian 12 with nodejs and chromium, from the Debian mirror), binds
# the checkout, the corpus, /dev, /proc and /tmp into it, and runs the same
# tests there with its node, but for the speed figures and the 1 GiB run
# (VOREK_NODE18_BIG=1 keeps that one).
#
# Settings: VOREK_WEB_BUILD (build directory), VOREK_CHROMIUM (the browser,
# else chromium on PATH), VOREK_CORPUS_DIR (the corpus, else ../shared/corpus
# beside the checkout, else generated text), VOREK_WEB_BIG=0 (leaves out the
# 1 GiB streaming test, about 40 s), VOREK_WEB_SPEED_MB (sizes of the speed
# figures, default 50,200).  Screenshots go to build-web/screenshots/.
# Ends with "N passed, N failed".
set -euo pipefail

node18=0
for arg in "$@"; do
    case $arg in
        --node18) node18=1 ;;
        -h | --help) sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "usage: $0 [--node18]" >&2; exit 2 ;;
    esac
done
if [ "$node18" -eq 1 ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null; then
        echo "--node18 needs root and debootstrap (apt-get install debootstrap)" >&2
        exit 2
    fi
fi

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
mounts=()
cleanup() {
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" || true; done
    rm -f "$log"
}
trap cleanup EXIT
status=0
corpus=${VOREK_CORPUS_DIR:-$root/../shared/corpus}
[ ! -d "$corpus" ] || export VOREK_CORPUS_DIR=$(cd "$corpus" && pwd -P)

# run_tests LABEL NODE...: the Node tests, then the browser tests one file
# at a time.
run_tests() {
    local label=$1
    shift
    step "Node tests of the module and the package ($label)"
    "$@" --test "$root"/js/test/*.test.js "$root"/web/test/signatures.test.js | tee -a "$log" || status=1
    for t in "$root"/web/test/*.test.js; do
        [ "$(basename "$t")" != signatures.test.js ] || continue
        step "browser test $(basename "$t") ($label)"
        "$@" --test "$t" | tee -a "$log" || status=1
    done
}

run_tests "node $(node --version)" node

if [ "$node18" -eq 1 ]; then
    step "Debian 12's Node.js 18 in build-web/node18-root"
    jail=$build/node18-root
    # Never remove a root that still has the checkout or /dev bound into it.
    if grep -q " $jail/" /proc/mounts; then
        echo "$jail still has mounts (an earlier run was killed): umount them first" >&2
        exit 1
    fi
    if [ ! -x "$jail/usr/bin/chromium" ]; then
        rm -rf "$jail"
        # chromium by apt-get in the root: debootstrap's --include does not
        # pick between the alternatives that chromium's dependencies name.
        { debootstrap --variant=minbase --include=nodejs bookworm "$jail" http://deb.debian.org/debian &&
          chroot "$jail" apt-get update -qq &&
          DEBIAN_FRONTEND=noninteractive chroot "$jail" apt-get install -y -qq --no-install-recommends \
              chromium fonts-dejavu-core; } >"$build/node18-root.log" 2>&1 ||
            { echo "making the Node.js 18 root failed: see $build/node18-root.log" >&2; exit 1; }
    fi
    bind() {
        mkdir -p "$jail$1"
        mount --bind "$1" "$jail$1"
        mounts+=("$jail$1")
    }
    bind /dev
    bind /dev/shm
    bind /tmp
    mkdir -p "$jail/proc" && mount -t proc proc "$jail/proc" && mounts+=("$jail/proc")
    bind "$root"
    [ -z "${VOREK_CORPUS_DIR:-}" ] || bind "$VOREK_CORPUS_DIR"
    # Its own chromium: the host's may need libraries the root lacks.  The
    # figures of speed and of the 1 GiB run are the first pass's.
    run_tests "Debian's node $(chroot "$jail" node --version)" \
        chroot "$jail" env VOREK_CHROMIUM=/usr/bin/chromium HOME=/tmp VOREK_WEB_BIG=${VOREK_NODE18_BIG:-0} \
        VOREK_WEB_SPEED_MB=none node
fi

passed=$(awk '/^# pass /{n += $3} END {print n + 0}' "$log")
failed=$(awk '/^# fail /{n += $3} END {print n + 0}' "$log")
grep -E '^# (speed|streaming)' "$log" | sed 's/^# //' || true
step "done"
[ "$passed" -gt 0 ] || status=1
echo "web: $passed passed, $failed failed"
exit $status
