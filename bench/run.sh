#!/usr/bin/env bash
# The benchmark in one command: builds Release, assembles the inputs, and
# prints one table per file (sizes, bits per byte, MB/s of vorek and vorex
# beside gzip -6 and gzip -d, medians of several runs, the ratios), the
# callgrind instructions per byte on book1 (or the text standing in for it),
# and in all for a start on a 1-byte file and on the 256 byte values, also
# with the programs linked static (-DVOREK_STATIC_PROGRAMS=ON), beside an
# empty program of each link, the model's work on the 256 values
# (vorek_bench_model_work) with the instructions per exchange,
# and the peak resident size for a 1 MB and a 200 MB input.  Every round
# trip is checked with cmp.
#
#   bench/run.sh [CORPUS]              the tables
#   bench/run.sh --micro [CORPUS]      the tables, then the Google Benchmark micro-benchmarks
#   bench/run.sh --generated           the tables on generated inputs, even where a corpus is
#
# The inputs come from the corpus folder CORPUS (holding calgary/ and
# canterbury/), else from $VOREK_CORPUS_DIR, else from ../shared/corpus
# beside the checkout when it is there.  Without any of them the script
# makes its inputs itself, the same bytes on every run: prose from a fixed
# word list in place of book1 and the texts, a mix of binary records in
# place of the binaries.  The first lines of the output say which.
#
# Settings, all optional:
#   VOREK_BENCH_BUILD_DIR  build directory (default: build-bench in the checkout)
#   VOREK_CORPUS_DIR       the corpus, when no CORPUS is given
#   VOREK_BENCH_RUNS       timed runs per tool and file (default 5)
#   VOREK_BENCH_BIG_BYTES  size of the large input of the memory check (default 200000000)
#   TMPDIR                 where the inputs and outputs are written (about 4 x the large size)
#
# Exit status: 0 when every tool ran and every round trip was exact, 1 when
# not, 2 for a bad argument.  Figures over their targets do not fail the run.
set -euo pipefail

usage() { echo "usage: $0 [--micro] [--generated | CORPUS]" >&2; exit 2; }
micro=0
generated=0
corpus_arg=
for arg in "$@"; do
    case $arg in
        --micro) micro=1 ;;
        --generated) generated=1 ;;
        -h | --help) sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        -*) usage ;;
        *) [[ -z $corpus_arg ]] || usage; corpus_arg=$arg ;;
    esac
done
((generated)) && [[ -n $corpus_arg ]] && usage

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VOREK_BENCH_BUILD_DIR:-$repo/build-bench}
runs=${VOREK_BENCH_RUNS:-5}
big_bytes=${VOREK_BENCH_BIG_BYTES:-200000000}
small_bytes=1000000
ten_mb=10000000
random_seed=20000110
text_seed=20000111
binary_seed=20000112
began=$SECONDS

# Where the corpus is, if anywhere, and how it was chosen.
corpus=
if ((generated)); then
    corpus_from="--generated"
elif [[ -n $corpus_arg ]]; then
    corpus=$corpus_arg corpus_from="the argument"
elif [[ -n ${VOREK_CORPUS_DIR:-} ]]; then
    corpus=$VOREK_CORPUS_DIR corpus_from="VOREK_CORPUS_DIR"
elif [[ -d $repo/../shared/corpus ]]; then
    corpus=$(cd "$repo/../shared/corpus" && pwd) corpus_from="found beside the checkout"
else
    corpus_from="no corpus given, none beside the checkout"
fi

# Text and binary files of the corpus, in the order in which they are
# concatenated.  calgary/pic and canterbury/ptt5 are the same file, so ptt5 is
# left out.
texts=(calgary/bib calgary/book1 calgary/book2 calgary/news calgary/paper1 calgary/paper2
       calgary/paper3 calgary/paper4 calgary/paper5 calgary/paper6 calgary/progc calgary/progl
       calgary/progp calgary/trans canterbury/alice29.txt canterbury/asyoulik.txt
       canterbury/cp.html canterbury/fields.c canterbury/grammar.lsp canterbury/lcet10.txt
       canterbury/plrabn12.txt canterbury/xargs.1)
binaries=(canterbury/kennedy.xls calgary/obj2 calgary/pic calgary/geo canterbury/sum calgary/obj1)

if [[ -n $corpus ]]; then
    for f in "${texts[@]}" "${binaries[@]}"; do
        [[ -r $corpus/$f ]] || {
            echo "missing corpus file $corpus/$f ($corpus_from); give another corpus folder," \
                 "or --generated for inputs made here" >&2
            exit 1
        }
    done
fi
command -v gzip >/dev/null || { echo "gzip is needed" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vorek-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Release build in $build"
if ! { cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVOREK_BUILD_BENCH=ON \
           -DVOREK_BUILD_TESTS=OFF &&
       cmake --build "$build" -j "$(nproc)"; } >"$work/build.log" 2>&1; then
    cat "$work/build.log" >&2
    exit 1
fi
vorek=$build/vorek
vorex=$build/vorex
# The programs linked static (VOREK_STATIC_PROGRAMS), for the start-up's
# instructions beside the default link's; left out where the toolchain has
# no static C library.
static_build=$build-static
svorek= svorex=
if { cmake -S "$repo" -B "$static_build" -DCMAKE_BUILD_TYPE=Release -DVOREK_BUILD_TESTS=OFF \
         -DVOREK_BUILD_BENCH=ON -DVOREK_STATIC_PROGRAMS=ON &&
     cmake --build "$static_build" -j "$(nproc)" --target vorek vorex vorek_bench_empty; } >"$work/build-static.log" 2>&1; then
    svorek=$static_build/vorek svorex=$static_build/vorex
fi
make_input=$build/bench/vorek_bench_input
timer=$build/bench/vorek_bench_time

# make_text SIZE OUT: text of SIZE bytes, from the corpus texts or made here.
make_text() {
    if [[ -n $corpus ]]; then
        "$make_input" repeat "$1" "$2" "${texts[@]/#/$corpus/}"
    else
        "$make_input" text "$1" "$text_seed" "$2"
    fi
}

echo "Assembling the inputs in $work"
if [[ -n $corpus ]]; then
    echo "Inputs: the corpus in $corpus ($corpus_from)"
    inputs=(book1 text_10MB binary_10MB random_10MB)
    cp "$corpus/calgary/book1" "$work/book1"
    "$make_input" repeat "$ten_mb" "$work/binary_10MB" "${binaries[@]/#/$corpus/}"
else
    echo "Inputs: generated here ($corpus_from), so the figures are not those of the corpus:"
    echo "  gen_text is prose from a fixed word list, of book1's size; gen_binary a mix of binary records"
    inputs=(gen_text gen_text_10MB gen_binary_10MB random_10MB)
    "$make_input" text 768771 "$text_seed" "$work/gen_text"
    "$make_input" binary "$ten_mb" "$binary_seed" "$work/gen_binary_10MB"
fi
make_text "$ten_mb" "$work/${inputs[1]}"
"$make_input" random "$ten_mb" "$random_seed" "$work/random_10MB"
# Already compressed, as users feed such files to any compressor.
packed=${inputs[1]}_gzip9
gzip -9 -c "$work/${inputs[1]}" >"$work/$packed"
inputs+=("$packed")
first=${inputs[0]}  # the input of the instruction counts and the targets
"$make_input" random 1048576 "$random_seed" "$work/random_1MiB"
"$make_input" values "$work/values_256"
printf 'a' >"$work/one_byte"

# Many small files, one process per file: every file of the corpus, or
# without one, files of 1 byte to 100 kB of each generated kind.
small_files=()
if [[ -n $corpus ]]; then
    while IFS= read -r -d '' f; do small_files+=("$f"); done < <(find "$corpus" -type f -print0 | sort -z)
else
    mkdir "$work/small"
    for size in 1 100 1000 10000 100000; do
        "$make_input" text "$size" "$text_seed" "$work/small/text_$size"
        "$make_input" binary "$size" "$binary_seed" "$work/small/binary_$size"
        "$make_input" random "$size" "$random_seed" "$work/small/random_$size"
        small_files+=("$work/small/text_$size" "$work/small/binary_$size" "$work/small/random_$size")
    done
fi

failures=0
# Shared by the functions below: the timer's last line and its median in
# seconds.
result_line=
median=

# timed [--anon] RUNS STATUS STDOUT_FILE COMMAND...: sets result_line and
# median; false when a run ended with another status.
timed() {
    result_line=$("$timer" "$@") || return 1
    read -r median _ <<<"$result_line"
}

size_of() { stat -c %s "$1"; }
# Arithmetic on decimals goes through awk; the shell has integers only.
calc() { awk "BEGIN { printf \"%.${1}f\", $2 }"; }

round_trip() {  # ORIGINAL COPY: prints the verdict; the caller counts a failure
    if cmp -s "$1" "$2"; then echo "exact (cmp)"; else echo "DIFFERS (cmp)"; fi
}

# Figures kept for the summary, by input name.
declare -A t_vorek t_vorex t_gzip t_gunzip

bench_file() {
    local name=$1 in=$work/$1 bytes vk_size gz_size vk_rate vx_rate gz_rate gd_rate vk_trip gz_trip
    bytes=$(size_of "$in")
    cat "$in" >/dev/null  # into the page cache before the first timed run

    local vk_ok=1 vx_ok=1 lines
    # Each of our tools interleaved with its gzip counterpart, run for run.
    if lines=$("$timer" "$runs" 7 /dev/null "$vorek" "$in" "$work/$name.vk" \
                   ::: 0 "$work/$name.gz" gzip -6 -c "$in"); then
        { read -r "t_vorek[$name]" _; read -r "t_gzip[$name]" _; } <<<"$lines"
        vk_size=$(size_of "$work/$name.vk")
        vk_rate=$(calc 2 "$bytes / 1e6 / ${t_vorek[$name]}")
    else
        vk_ok=0
        timed "$runs" 0 "$work/$name.gz" gzip -6 -c "$in" || { echo "gzip -6 failed on $name" >&2; exit 1; }
        t_gzip[$name]=$median
    fi
    if ((vk_ok)) && lines=$("$timer" "$runs" 7 /dev/null "$vorex" "$work/$name.vk" "$work/$name.vx" \
                                ::: 0 "$work/$name.gunzip" gzip -d -c "$work/$name.gz"); then
        { read -r "t_vorex[$name]" _; read -r "t_gunzip[$name]" _; } <<<"$lines"
        vx_rate=$(calc 2 "$bytes / 1e6 / ${t_vorex[$name]}")
        vk_trip=$(round_trip "$in" "$work/$name.vx")
        [[ $vk_trip == exact* ]] || failures=$((failures + 1))
    else
        ((vk_ok)) && vx_ok=0
        timed "$runs" 0 "$work/$name.gunzip" gzip -d -c "$work/$name.gz" ||
            { echo "gzip -d failed on $name" >&2; exit 1; }
        t_gunzip[$name]=$median
    fi
    gz_size=$(size_of "$work/$name.gz")
    gz_rate=$(calc 2 "$bytes / 1e6 / ${t_gzip[$name]}")
    gd_rate=$(calc 2 "$bytes / 1e6 / ${t_gunzip[$name]}")
    gz_trip=$(round_trip "$in" "$work/$name.gunzip")
    [[ $gz_trip == exact* ]] || failures=$((failures + 1))

    echo
    echo "$name: $bytes bytes"
    printf '  %-18s %12s %10s %15s %17s   %s\n' "" "compressed" "bits/byte" "compress MB/s" "decompress MB/s" "round trip"
    if ((vk_ok)); then
        if ((vx_ok)); then
            printf '  %-18s %12s %10s %15s %17s   %s\n' "vorek / vorex" "$vk_size" \
                "$(calc 3 "8 * $vk_size / $bytes")" "$vk_rate" "$vx_rate" "$vk_trip"
        else
            printf '  %-18s %12s %10s %15s %17s   %s\n' "vorek / vorex" "$vk_size" \
                "$(calc 3 "8 * $vk_size / $bytes")" "$vk_rate" "FAILED" "not checked"
            failures=$((failures + 1))
        fi
    else
        printf '  %-18s %12s\n' "vorek / vorex" "vorek FAILED (its status is above; 6 is the format's gap)"
        failures=$((failures + 1))
    fi
    printf '  %-18s %12s %10s %15s %17s   %s\n' "gzip -6 / gzip -d" "$gz_size" \
        "$(calc 3 "8 * $gz_size / $bytes")" "$gz_rate" "$gd_rate" "$gz_trip"
    if ((vk_ok && vx_ok)); then
        printf '  %-18s %12s %10s %15s %17s\n' "ratio vorek/gzip" "$(calc 3 "$vk_size / $gz_size")" "" \
            "time x$(calc 2 "${t_vorek[$name]} / ${t_gzip[$name]}")" \
            "time x$(calc 2 "${t_vorex[$name]} / ${t_gunzip[$name]}")"
    fi
}

echo
echo "MB/s: 10^6 uncompressed bytes per second of wall time, median of $runs runs of the"
echo "whole process; the time ratios are vorek's over gzip -6's and vorex's over gzip -d's."
for name in "${inputs[@]}"; do bench_file "$name"; done

# The small files: each tool's median per file, interleaved with gzip's,
# summed over the files.
small_bytes_sum=0
declare -A t_small=([vorek]=0 [vorex]=0 [gzip]=0 [gunzip]=0)
small_exact=0
for f in "${small_files[@]}"; do
    small_bytes_sum=$((small_bytes_sum + $(size_of "$f")))
    out=$work/small_out
    if lines=$("$timer" "$runs" 7 /dev/null "$vorek" "$f" "$out.vk" ::: 0 "$out.gz" gzip -6 -c "$f") &&
        { read -r a _; read -r b _; } <<<"$lines" &&
        lines=$("$timer" "$runs" 7 /dev/null "$vorex" "$out.vk" "$out.vx" ::: 0 "$out.gunzip" gzip -d -c "$out.gz") &&
        { read -r c _; read -r d _; } <<<"$lines"; then
        t_small[vorek]=$(calc 6 "${t_small[vorek]} + $a") t_small[gzip]=$(calc 6 "${t_small[gzip]} + $b")
        t_small[vorex]=$(calc 6 "${t_small[vorex]} + $c") t_small[gunzip]=$(calc 6 "${t_small[gunzip]} + $d")
        if cmp -s "$f" "$out.vx" && cmp -s "$f" "$out.gunzip"; then
            small_exact=$((small_exact + 1))
        else
            echo "round trip DIFFERS for $f" >&2
            failures=$((failures + 1))
        fi
    else
        echo "a tool failed on $f" >&2
        failures=$((failures + 1))
    fi
done
echo
echo "${#small_files[@]} small files ($small_bytes_sum bytes; $small_exact round trips exact), one process per file,"
echo "sum of the medians of $runs runs, in seconds:"
printf '  %-18s %10s %10s %10s %10s %14s %14s\n' "" vorek vorex "gzip -6" "gzip -d" "vorek/gzip -6" "vorex/gzip -d"
printf '  %-18s %10s %10s %10s %10s %14s %14s\n' "time" "${t_small[vorek]}" "${t_small[vorex]}" \
    "${t_small[gzip]}" "${t_small[gunzip]}" "$(calc 2 "${t_small[vorek]} / ${t_small[gzip]}")" \
    "$(calc 2 "${t_small[vorex]} / ${t_small[gunzip]}")"

# Instructions of the whole process, start-up included, for all four
# commands (vorex and gzip -d read the compressed form): per byte of book1
# (or gen_text) and of 1 MiB of random bytes, and in all for the 256 byte
# values once each.
declare -A ir
cg() {  # KEY IN PER: ir[KEY] = instructions over PER bytes of IN (1: in all); COMMAND... on IN
    local key=$1 in=$2 per=$3 rc=0
    shift 3
    "$vorek" "$in" "$work/cg_in.vk" >/dev/null || true
    gzip -6 -c "$in" >"$work/cg_in.gz"
    local tool
    local tools=(vorek vorex gzip gunzip)
    # The static link differs in its start only: it runs where the count is in all.
    [[ -n $svorek ]] && ((per == 1)) && tools+=(svorek svorex)
    # An empty program, each link, once: the start that any program pays.
    [[ $key == one ]] && tools+=(empty) && [[ -n $svorek ]] && tools+=(sempty)
    for tool in "${tools[@]}"; do
        local cmd=() status=7 out=/dev/null
        case $tool in
            vorek) cmd=("$vorek" "$in" "$work/cg.vk") ;;
            vorex) cmd=("$vorex" "$work/cg_in.vk" "$work/cg.vx") ;;
            svorek) cmd=("$svorek" "$in" "$work/cg.vk") ;;
            svorex) cmd=("$svorex" "$work/cg_in.vk" "$work/cg.vx") ;;
            empty) cmd=("$build/bench/vorek_bench_empty") status=0 ;;
            sempty) cmd=("$static_build/bench/vorek_bench_empty") status=0 ;;
            gzip) cmd=(gzip -6 -c "$in") status=0 out=$work/cg.gz ;;
            gunzip) cmd=(gzip -d -c "$work/cg_in.gz") status=0 out=$work/cg.gunzip ;;
        esac
        rc=0
        valgrind --tool=callgrind -q --callgrind-out-file="$work/cg.$key.$tool" "${cmd[@]}" >"$out" \
            2>"$work/cg.$key.$tool.log" || rc=$?
        if ((rc != status)); then
            ir[$key.$tool]="failed (status $rc)"
            continue
        fi
        local total
        total=$(awk '$1 == "summary:" { print $2 }' "$work/cg.$key.$tool")
        if ((per == 1)); then ir[$key.$tool]=$total; else ir[$key.$tool]=$(calc 1 "$total / $per"); fi
    done
}
echo
if command -v valgrind >/dev/null; then
    cg text "$work/$first" "$(size_of "$work/$first")"
    cg random "$work/random_1MiB" 1048576
    cg values "$work/values_256" 1
    cg one "$work/one_byte" 1
    echo "callgrind instructions of the whole process:"
    printf '  %-34s %12s %12s %12s %12s\n' "" vorek vorex "gzip -6" "gzip -d"
    printf '  %-34s %12s %12s %12s %12s\n' "per byte of $first" "${ir[text.vorek]}" "${ir[text.vorex]}" \
        "${ir[text.gzip]}" "${ir[text.gunzip]}"
    printf '  %-34s %12s %12s %12s %12s\n' "per byte of 1 MiB of random bytes" "${ir[random.vorek]}" \
        "${ir[random.vorex]}" "${ir[random.gzip]}" "${ir[random.gunzip]}"
    printf '  %-34s %12s %12s %12s %12s\n' "in all, the 256 byte values once" "${ir[values.vorek]}" \
        "${ir[values.vorex]}" "${ir[values.gzip]}" "${ir[values.gunzip]}"
    printf '  %-34s %12s %12s %12s %12s\n' "in all, a 1-byte file" "${ir[one.vorek]}" \
        "${ir[one.vorex]}" "${ir[one.gzip]}" "${ir[one.gunzip]}"
    printf '  %-34s %12s\n' "an empty program, same link" "${ir[one.empty]}"
    if [[ -n $svorek ]]; then
        echo "  the programs linked static (-DVOREK_STATIC_PROGRAMS=ON):"
        printf '  %-34s %12s %12s\n' "in all, the 256 byte values once" "${ir[values.svorek]}" "${ir[values.svorex]}"
        printf '  %-34s %12s %12s\n' "in all, a 1-byte file" "${ir[one.svorek]}" "${ir[one.svorex]}"
        printf '  %-34s %12s\n' "an empty program, linked static" "${ir[one.sempty]}"
    else
        echo "  the programs linked static: not built (-DVOREK_STATIC_PROGRAMS=ON failed; Debian's libc6-dev has the static C library)"
    fi
    # What the first occurrences after the first byte must do, and what
    # each of their exchanges costs, all in: the 256 values' count less the
    # 1-byte file's, which holds the start and the first byte.
    echo "the model's work on the 256 byte values (vorek_bench_model_work, the step-by-step form):"
    model_work=$("$build/bench/vorek_bench_model_work" "$work/values_256")
    sed 's/^/  /' <<<"$model_work"
    exchanges=$(awk '/^first occurrences after it/ { print $(NF - 1) }' <<<"$model_work")
    for tool in vorek vorex; do
        printf '  %s instructions per exchange after the first byte: %s (the 1000000 target leaves %s)\n' "$tool" \
            "$(calc 1 "(${ir[values.$tool]} - ${ir[one.$tool]}) / $exchanges")" \
            "$(calc 1 "(1000000 - ${ir[one.$tool]}) / $exchanges")"
    done
else
    echo "callgrind instructions: valgrind not found, skipped"
fi

# Peak resident size for a small and a large input of the same text, one run
# each; the large files are removed afterwards.  The total (getrusage) is
# mostly shared-library pages, whose count the kernel varies by a few hundred
# KiB from run to run; the anonymous part (heap, stack, data) is what would
# grow if a tool held more memory for a longer input.
echo
echo "Peak resident size in KiB, text inputs of $small_bytes and $big_bytes bytes, one run each:"
printf '  %-16s %14s %14s %14s %14s   %s\n' "" "vorek total" "vorek anon" "vorex total" "vorex anon" "MB/s vorek / vorex, round trip"
declare -A rss anon rate
measure_rss() {  # TOOL SIZE IN OUT: fills rss, anon and rate, or marks FAILED
    local key=$1_$2
    if timed --anon 1 7 /dev/null "$build/$1" "$3" "$4"; then
        read -r _ "rss[$key]" "anon[$key]" <<<"$result_line"
        rate[$key]=$(calc 2 "$2 / 1e6 / $median")
    else
        rss[$key]=FAILED anon[$key]=FAILED rate[$key]=-
        failures=$((failures + 1))
        return 1
    fi
}
for size in "$small_bytes" "$big_bytes"; do
    in=$work/rss_$size
    make_text "$size" "$in"
    trip="not checked"
    rss[vorex_$size]=- anon[vorex_$size]=- rate[vorex_$size]=-
    if measure_rss vorek "$size" "$in" "$in.vk" && measure_rss vorex "$size" "$in.vk" "$in.vx"; then
        trip=$(round_trip "$in" "$in.vx")
        [[ $trip == exact* ]] || failures=$((failures + 1))
    fi
    printf '  %-16s %14s %14s %14s %14s   %s / %s, %s\n' "$size bytes" \
        "${rss[vorek_$size]}" "${anon[vorek_$size]}" "${rss[vorex_$size]}" "${anon[vorex_$size]}" \
        "${rate[vorek_$size]}" "${rate[vorex_$size]}" "$trip"
    rm -f "$in" "$in.vk" "$in.vx"
done
growth() {  # ARRAY-NAME TOOL: large minus small, or -
    local -n table=$1
    local a=${table[$2_$small_bytes]} b=${table[$2_$big_bytes]}
    if [[ $a =~ ^[0-9]+$ && $b =~ ^[0-9]+$ ]]; then echo $((b - a)); else echo -; fi
}
printf '  %-16s %14s %14s %14s %14s\n' "growth" "$(growth rss vorek)" "$(growth anon vorek)" \
    "$(growth rss vorex)" "$(growth anon vorex)"

# The targets, read off the figures above.
verdict() {  # VALUE LIMIT: "met" when VALUE <= LIMIT (or < with a third argument)
    if [[ ! $1 =~ ^-?[0-9.]+$ ]]; then
        echo "not measured"
    elif awk "BEGIN { exit !($1 ${3:-<=} $2) }"; then
        echo "met"
    else
        echo "NOT MET"
    fi
}
echo
echo "Targets:"
[[ -n $corpus ]] || echo "  (the targets are set for book1; on the generated text they only indicate)"
target() {  # LABEL VALUE LIMIT
    printf '  %-52s %12s  %s\n' "$1" "$2" "$(verdict "$2" "$3")"
}
if [[ -n ${ir[text.vorek]:-} ]]; then
    for tool in vorek vorex; do
        target "$tool instructions per byte of $first <= 150" "${ir[text.$tool]}" 150
        target "$tool instructions per byte of random bytes <= 300" "${ir[random.$tool]}" 300
        target "$tool instructions, the 256 values once <= 1000000" "${ir[values.$tool]}" 1000000
        target "$tool instructions, a 1-byte file <= 150000" "${ir[one.$tool]}" 150000
        if [[ -n $svorek ]]; then
            target "$tool (static) instructions, the 256 values <= 1000000" "${ir[values.s$tool]}" 1000000
            target "$tool (static) instructions, a 1-byte file <= 150000" "${ir[one.s$tool]}" 150000
        fi
    done
fi
ratio() {  # NAME TOOL: the tool's time over its gzip counterpart's on NAME, or -
    local -n ours=t_$2 theirs=t_$3
    if [[ -n ${ours[$1]:-} && -n ${theirs[$1]:-} ]]; then calc 2 "${ours[$1]} / ${theirs[$1]}"; else echo -; fi
}
target "vorek time / gzip -6 time on $first <= 0.5" "$(ratio "$first" vorek gzip)" 0.5
target "vorex time / gzip -d time on $first <= 2" "$(ratio "$first" vorex gunzip)" 2
target "vorek time / gzip -6 time on random_10MB <= 1" "$(ratio random_10MB vorek gzip)" 1
target "vorex time / gzip -d time on random_10MB <= 4" "$(ratio random_10MB vorex gunzip)" 4
for tool in vorek vorex; do
    for kind in rss anon; do
        kib=$(growth $kind $tool)
        label="total"
        [[ $kind == anon ]] && label="anonymous"
        printf '  %-52s %12s  %s\n' "$tool peak growth < 256 KiB ($label)" "$kib" "$(verdict "$kib" 256 '<')"
    done
done

if ((micro)); then
    echo
    if [[ -x $build/bench/vorek_micro ]]; then
        if [[ -n $corpus ]]; then
            VOREK_CORPUS_DIR=$corpus "$build/bench/vorek_micro"
        else
            echo "micro-benchmarks: those on book1 need the corpus, and report an error without it"
            "$build/bench/vorek_micro"
        fi
    else
        echo "micro-benchmarks: not built (Google Benchmark not found)"
    fi
fi

echo
if ((failures)); then
    echo "FAILED: $failures failed tool runs or round trips (see above); $((SECONDS - began)) s"
    exit 1
fi
echo "All round trips exact; $((SECONDS - began)) s"
