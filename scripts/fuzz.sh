#!/usr/bin/env bash
# scripts/fuzz.sh SECONDS: builds every libFuzzer target in build-fuzz/, and
# again in build-fuzz-small/ with every I/O buffer a few bytes long (so that
# short inputs cross each buffer edge many times), and runs
# each for SECONDS, as many at once as there are cores (where there are
# fewer cores than runs, each run gets its share of the time the runs of
# the first four targets took, so the whole stays as long).  Saved
# regression inputs are replayed first.  Exits non-zero on any finding; the
# input that shows it is left under build-fuzz/findings/<target>/, to be
# copied into fuzz/regressions/<target>/ once the fault is fixed.
set -euo pipefail

seconds=${1:?usage: scripts/fuzz.sh SECONDS}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOREK_FUZZ_BUILD_DIR:-$root/build-fuzz}
cores=$(nproc 2>/dev/null || echo 2)
targets=(decode round_trip model chunking grown_model api coder_loop faults)
# The longest input each target is given: beyond the code table's window of
# 4,096 bytes where the bytes are data or a stream (the program form of
# input_program.h makes longer data still), and beyond the Fibonacci-counts
# stream that the decode target starts from.  The model target's plain
# inputs stay short, as every byte of them costs a comparison of two models.
declare -A max_len=([decode]=65536 [round_trip]=8192 [chunking]=8192 [model]=1024
                    [grown_model]=4096 [api]=4096 [coder_loop]=8192 [faults]=4096)
# Runs that fit at once, and the share of SECONDS each run gets: as many
# rounds of runs as the first four targets' 8 runs took on these cores.
run_count=$((2 * ${#targets[@]}))
rounds_before=$(((8 + cores - 1) / cores))
rounds_now=$(((run_count + cores - 1) / cores))
run_seconds=$((seconds * rounds_before / rounds_now))
[ "$run_seconds" -ge 1 ] || run_seconds=1

# Coverage and both sanitizers in the libraries under test.  Comparison
# tracing is left out: the model compares weights, not input values, and
# tracing each comparison cost four fifths of the run time.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-coverage=trace-cmp"
flags+=" -fno-sanitize-recover=all -fno-omit-frame-pointer"
for small in OFF ON; do
    dir=$build
    [ $small = ON ] && dir=$build-small
    CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVOREK_BUILD_FUZZ=ON -DVOREK_BUILD_TESTS=OFF -DVOREK_SMALL_BUFFERS=$small -DVOREK_HARDENING=OFF -DVOREK_BUILD_SHARED=OFF "-DCMAKE_CXX_FLAGS=$flags" >/dev/null
    cmake --build "$dir" -j "$cores" --target "${targets[@]/#/fuzz_}" fuzz_seed_streams >/dev/null
    # The streams of the round-trip seeds, most of them programs that make
    # long data, are where the decode target starts.
    mkdir -p "$dir/generated/decode"
    "$dir/fuzz/fuzz_seed_streams" "$dir/generated/decode" "$root"/fuzz/seeds/round_trip/*
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# One target of one build: replay its regressions, then fuzz.  Writes a
# one-line summary to <build>/fuzz_<target>.result and returns non-zero on a
# finding.
run_target() {
    local build=$1 t=$2
    local exe=$build/fuzz/fuzz_$t work=$build/corpus/$t findings=$build/findings/$t
    local log=$build/fuzz_$t.log result=$build/fuzz_$t.result
    local seeds=$root/fuzz/seeds/$t regressions=$root/fuzz/regressions/$t
    mkdir -p "$work" "$findings"
    if compgen -G "$regressions/*" >/dev/null &&
        ! "$exe" "$regressions"/* >"$build/fuzz_${t}_regressions.log" 2>&1; then
        echo "$(basename "$build")/fuzz_$t: FINDING, a saved regression input fails again ($build/fuzz_${t}_regressions.log)" >"$result"
        return 1
    fi
    # New inputs go to the work corpus; the seeds in the repository are only read.
    local dirs=("$work" "$seeds") status=0
    [ -d "$regressions" ] && dirs+=("$regressions")
    [ -d "$build/generated/$t" ] && dirs+=("$build/generated/$t")
    # A program's megabyte of data takes up to a second under the sanitizers,
    # more where it is checked in many small calls: a hang is what takes 30.
    "$exe" -max_total_time="$run_seconds" -timeout=30 -rss_limit_mb=2048 -max_len="${max_len[$t]}" \
        -print_final_stats=1 -artifact_prefix="$findings/" "${dirs[@]}" >"$log" 2>&1 || status=$?
    local runs rate
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    {
        if [ $status -eq 0 ]; then
            echo -n "$(basename "$build")/fuzz_$t: ok, ${runs:-?} executions in $run_seconds s"
        else
            echo -n "$(basename "$build")/fuzz_$t: FINDING (status $status) after ${runs:-?} executions"
        fi
        echo " (${rate:-?}/s), work corpus $(ls "$work" | wc -l) inputs"
        if [ $status -ne 0 ]; then
            grep -E 'ERROR|SUMMARY|fuzz property broken|Assertion failed|runtime error|errir|magor|fatal DV|TREE ERROR|Illegal tree' \
                "$log" | head -n 20 || true
            echo "input: $(ls "$findings")"
            echo "log: $log"
        fi
    } >"$result"
    return $status
}

builds=("$build" "$build-small")
for b in "${builds[@]}"; do
    for t in "${targets[@]}"; do
        rm -f "$b/fuzz_$t.result"
        # Keep no more runs going than there are cores.
        while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
        run_target "$b" "$t" &
    done
done
wait || true
# The summaries, not the exit statuses of the jobs, decide the outcome: a
# target whose summary is missing ended without writing one.
status=0
for b in "${builds[@]}"; do
    for t in "${targets[@]}"; do
        result=$b/fuzz_$t.result
        if [ -s "$result" ]; then cat "$result"; else echo "$(basename "$b")/fuzz_$t: FINDING, no summary"; fi
        grep -q '^[a-z_-]*/fuzz_[a-z_]*: ok,' "$result" 2>/dev/null || status=1
    done
done
exit $status
