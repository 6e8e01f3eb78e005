#!/usr/bin/env bash
# scripts/coverage.sh: the library's line coverage from everything that
# runs it.  Builds the library, the tests, the programs and the fuzz
# targets with clang's source-based coverage in build-coverage/, and again
# in build-coverage-small/ with every I/O buffer a few bytes long; in each,
# replays every fuzz input there is (the seeds, the saved regressions, and
# the work corpora that scripts/fuzz.sh left in build-fuzz*/) and runs the
# test suite.  Then prints, for each source file of the library, the share
# of its lines that ran in either build, and every line that never ran.
# A line that no input can reach is named, with its reason, in
# scripts/coverage-unreachable.txt; the report marks those, and ends with
# the count of lines that never ran and are not named there.  A function
# built both into the library and into its fault-forcing test build
# ("functions have mismatched data") keeps the counts of one of the two, so
# the figures are a lower bound.
#
#   scripts/coverage.sh            build, replay, test, report
#   scripts/coverage.sh --report   the report of the last run only
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOREK_COVERAGE_BUILD_DIR:-$root/build-coverage}
fuzz_build=${VOREK_FUZZ_BUILD_DIR:-$root/build-fuzz}
cores=$(nproc 2>/dev/null || echo 2)
jobs=$((cores < 4 ? cores : 4))
targets=(decode round_trip model chunking grown_model api coder_loop faults)
python=/usr/bin/python3
[ -x "$python" ] || python=python3
cov_tools=(llvm-profdata llvm-cov)
for tool in "${cov_tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "coverage.sh: $tool not found (Debian: llvm)" >&2; exit 2; }
done

builds=("$build" "$build-small")
if [ "${1:-}" != --report ]; then
    for small in OFF ON; do
        dir=$build
        [ $small = ON ] && dir=$build-small
        echo "--- coverage build, small buffers $small ($dir)" >&2
        CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DVOREK_BUILD_TESTS=ON -DVOREK_BUILD_FUZZ=ON -DVOREK_SMALL_BUFFERS=$small -DVOREK_HARDENING=OFF \
            -DVOREK_BUILD_SHARED=OFF "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" >/dev/null
        cmake --build "$dir" -j "$jobs" >/dev/null
        rm -rf "$dir/profiles"
        mkdir -p "$dir/profiles"
        export LLVM_PROFILE_FILE="$dir/profiles/%p-%m.profraw"
        # The decode target's seeds include the streams of the round-trip seeds.
        mkdir -p "$dir/generated/decode"
        "$dir/fuzz/fuzz_seed_streams" "$dir/generated/decode" "$root"/fuzz/seeds/round_trip/*
        for t in "${targets[@]}"; do
            inputs=()
            for d in "$root/fuzz/seeds/$t" "$root/fuzz/regressions/$t" "$dir/generated/$t" \
                     "$fuzz_build/corpus/$t" "$fuzz_build-small/corpus/$t"; do
                [ -d "$d" ] && inputs+=("$d")
            done
            echo "replaying fuzz_$t: $(find "${inputs[@]}" -type f | wc -l) inputs" >&2
            # Each file once; a failing input is a finding of its own, not
            # the coverage script's business, so the replay goes on.
            find "${inputs[@]}" -type f -print0 |
                xargs -0 -r -n 500 "$dir/fuzz/fuzz_$t" -rss_limit_mb=4096 -timeout=300 >"$dir/replay_$t.log" 2>&1 ||
                echo "fuzz_$t: an input failed on replay ($dir/replay_$t.log)" >&2
        done
        # The coverage counters are writable data, which a test of the
        # library refuses.  A few command-line cases fail here too: where
        # they limit the file size or move the output, the profile's own
        # messages reach the error stream that they compare.
        ctest --test-dir "$dir" -j "$jobs" -E no_writable_data >"$dir/ctest.log" 2>&1 || echo "tests failed: $dir/ctest.log" >&2
        unset LLVM_PROFILE_FILE
    done
fi

# Each build on its own: its functions differ from the other's where the
# buffer sizes do, so their profiles do not merge; the report takes a line
# as run when it ran in either.
lcovs=()
for dir in "${builds[@]}"; do
    profile=$dir/coverage.profdata
    # A process that a test ends by a signal, or that runs with its file
    # size limited, can leave a profile cut short: such profiles are left out.
    llvm-profdata merge -sparse --failure-mode=all -o "$profile" "$dir"/profiles/*.profraw \
        2> >(grep -v "file header is corrupt" >&2)
    # Every binary of the build that carries coverage mapping.
    objects=()
    while IFS= read -r exe; do
        if readelf -S "$exe" 2>/dev/null | grep -q __llvm_covmap; then
            [ ${#objects[@]} -eq 0 ] && objects+=("$exe") || objects+=(-object "$exe")
        fi
    done < <(find "$dir" -type f -perm -u+x ! -name '*.so*' ! -name '*.sh' ! -path '*/CMakeFiles/*')
    llvm-cov export -format=lcov -instr-profile "$profile" "${objects[@]}" \
        -ignore-filename-regex='model/test_faults\.cpp' \
        "$root/model" "$root/common" "$root/compressor" "$root/decompressor" >"$dir/coverage.lcov"
    lcovs+=("$dir/coverage.lcov")
done
"$python" "$root/scripts/coverage_report.py" "$root" "$root/scripts/coverage-unreachable.txt" "${lcovs[@]}"
