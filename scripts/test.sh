#!/usr/bin/env bash
# scripts/test.sh: every test, in one command, from a fresh clone.
#
# 1. On Debian and Ubuntu, installs with apt-get whatever of the following
#    is missing (through sudo when not run as root): cmake make g++ clang
#    libgtest-dev lintian dpkg-dev file man-db, and clang's sanitizer and
#    fuzzer runtimes (libclang-rt-N-dev, for clang N) where clang cannot
#    link them yet.
# 2. Builds the tree with GCC in build-gcc/ and with Clang in build-clang/
#    (there with the programs linked static, VOREK_STATIC_PROGRAMS),
#    warnings as errors, and runs the CTest suite of each: unit tests,
#    command-line cases, format vectors and the install check, which lints
#    the .deb.
# 3. Runs the suite once more built with AddressSanitizer and
#    UndefinedBehaviorSanitizer, with the fuzz targets replaying their seeds
#    and saved inputs (scripts/test-sanitized.sh, in build-asan/).
# 4. Builds the Python package's wheel with /usr/bin/python3, installs it
#    into a fresh virtual environment and runs its tests, Debian's Python
#    packages installed first unless --no-install (scripts/test-python.sh,
#    in build-python/).
#
#   scripts/test.sh               all of it
#   scripts/test.sh --no-install  the same without step 1
#
# VOREK_JOBS sets the parallel build and test jobs (default: nproc).
# Exit status 0 when every build and every test passed.
set -euo pipefail

install=1
for arg in "$@"; do
    case $arg in
        --no-install) install=0 ;;
        -h | --help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "usage: $0 [--no-install]" >&2; exit 2 ;;
    esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${VOREK_JOBS:-$(nproc 2>/dev/null || echo 2)}
began=$(date +%s)

step() {
    local started
    started=$(date +%s)
    echo "=== $1"
    shift
    "$@"
    echo "=== took $(($(date +%s) - started)) s"
}

# ---- Counts for the last line ------------------------------------------------
# Every CTest run's output is kept, and at the exit, passed or not, one line
# counts the cases passed, failed and skipped over all runs, and says what
# the skipped ones need.
ctest_log=$(mktemp)
counted() { "$@" | tee -a "$ctest_log"; }
summary() {
    local total failed skipped
    total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$ctest_log" | awk '{s += $1} END {print s + 0}')
    failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of.*/\1/p' "$ctest_log" | awk '{s += $1} END {print s + 0}')
    skipped=$(grep -c ' (Skipped)$' "$ctest_log" || true)
    # pytest's last line: "154 passed, 2 skipped in 12.34s"
    local pytest_lines n kind
    pytest_lines=$(grep -E '[0-9]+ (passed|failed|skipped).* in [0-9.]+s' "$ctest_log" || true)
    for kind in passed failed skipped; do
        n=$({ grep -oE "[0-9]+ $kind" <<<"$pytest_lines" || true; } | awk '{s += $1} END {print s + 0}')
        total=$((total + n))
        [ "$kind" != failed ] || failed=$((failed + n))
        [ "$kind" != skipped ] || skipped=$((skipped + n))
    done
    rm -f "$ctest_log"
    [ "$total" -gt 0 ] || return 0
    echo "tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped (over every CTest and pytest run)"
    [ "$skipped" -gt 0 ] || return 0
    local shared missing=()
    shared=$(dirname "$root")/shared
    [ -d "$shared/corpus" ] || missing+=("the test corpus $shared/corpus")
    [ -d "$shared/vectors" ] || missing+=("the format vectors $shared/vectors")
    if [ ${#missing[@]} -gt 0 ]; then
        local IFS=,
        echo "  Missing beside the checkout: ${missing[*]}." | sed 's/,/ and /'
        echo "  The corpus is a folder holding calgary/ and canterbury/: the Calgary and Canterbury corpora, free from the"
        echo "  University of Canterbury's corpus site (https://corpus.canterbury.ac.nz), unpacked."
        echo "  The vectors kept in tests/vectors/ run in every build."
    fi
    echo "  The small-buffer sanitized build skips the cases of the fast decoder, which it does not use."
}
trap 'summary || true' EXIT  # the count never changes the status

# ---- 1. What a fresh machine lacks ------------------------------------------
# shellcheck source=scripts/apt-install.sh
source "$root/scripts/apt-install.sh"

# True when clang++ links a program with the runtimes the sanitized build
# needs.
clang_links_sanitizers() {
    local probe
    probe=$(mktemp -d)
    echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
        >"$probe/probe.cpp"
    local ok=0
    clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null || ok=1
    rm -rf "$probe"
    return $ok
}

install_tools() {
    if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
        echo "no apt-get here: install by hand CMake 3.20 or later, make, g++, clang with its"
        echo "sanitizer and fuzzer runtimes, GoogleTest and (optional) lintian, then run $0 --no-install"
        return 0
    fi
    apt_install cmake make g++ clang libgtest-dev lintian dpkg-dev file man-db pkg-config
    if ! clang_links_sanitizers; then
        local major
        major=$(clang++ -dumpversion | cut -d. -f1)
        apt_install "libclang-rt-$major-dev"
        clang_links_sanitizers || {
            echo "clang++ still cannot link -fsanitize=fuzzer,address,undefined" >&2
            exit 1
        }
    fi
    echo "build tools present"
}

check_cmake() {
    local version
    version=$(cmake --version | sed -n 's/^cmake version \([0-9.]*\).*/\1/p')
    if ! printf '3.20\n%s\n' "$version" | sort -V -C; then
        echo "CMake $version is too old: the build and ctest --test-dir need 3.20 or later" >&2
        exit 1
    fi
}

# ---- 2. Both compilers, warnings as errors ----------------------------------
suite() {  # COMPILER BUILD_DIR [CMAKE_OPTION...]
    local cxx=$1 build=$root/$2
    shift 2
    cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DVOREK_WERROR=ON -DVOREK_BUILD_TESTS=ON "$@" >/dev/null
    cmake --build "$build" -j "$jobs" >/dev/null
    counted ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

if [ $install -eq 1 ]; then step "install what is missing" install_tools; fi
check_cmake
step "GCC, warnings as errors: build-gcc/" suite g++ build-gcc
# The Clang build links the programs static, so that that link's commands
# and package are tested too.
step "Clang, warnings as errors, the programs linked static: build-clang/" suite clang++ build-clang \
    -DVOREK_STATIC_PROGRAMS=ON
step "sanitized suite: build-asan/" counted "$root/scripts/test-sanitized.sh"
python_options=()
[ $install -eq 1 ] || python_options=(--no-install)
step "Python package: build-python/" counted "$root/scripts/test-python.sh" "${python_options[@]}"
echo "every test passed in $(($(date +%s) - began)) s"
