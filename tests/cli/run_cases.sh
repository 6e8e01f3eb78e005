#!/usr/bin/env bash
# run_cases.sh [--update] VOREK VOREX [RUNNER...]: runs every case under
# cases/ and compares what the tool did with what the case expects, exactly.
#
# With --update, for a change of behaviour that is meant: each case that
# runs and differs has its expected files (stdout, stderr, status, after/)
# rewritten from the run, and is reported as "updated NAME"; check them
# with git diff before committing.  Cases whose own files are broken are
# reported as failures and left alone, skipped cases too.
#
# A case is a directory cases/NAME/ holding
#   args      the tool (vorek or vorex), then its arguments, one per line
#   run       instead of args: a bash script that runs the tools itself, for
#             what one plain run cannot show (a signal, closed descriptors,
#             standard output as the output file, a file size limit...).
#             It runs in the working directory with `vorek` and `vorex` on
#             PATH (through RUNNER) and the helpers of case_lib.sh defined;
#             its standard output, error stream and exit status are what is
#             compared, and status 77 skips the case, with the last line of
#             its error stream as the reason.
#   requires  (optional) words naming what the case needs, else it is
#             skipped, saying why: "root" to run as root, "posix" for tools
#             run directly as POSIX programs, not through a RUNNER
#   before/   files laid out in an empty working directory before the run
#             (optional; symbolic links are kept as links)
#   stdout    the exact standard output
#   stderr    the exact error stream
#   status    the exit status
#   after/    the working directory as it must be after the run (optional;
#             absent means empty), compared byte for byte, links as links
#
# A plain case runs the tool in the working directory with no standard
# input, through RUNNER when one is given (e.g. wine).  The usage line names
# the program as entry 0 of its argument vector, which depends on how it was
# started, so a usage line is compared with the program path cut to its base
# name, less any .exe: "Usage: vorek inputfile outputfile".  With
# VOREK_CLI_CRLF=1 a carriage return before a line end is dropped from both
# streams first, for tools whose text streams end lines with CR LF.
#
# CLI_CASES_DIR names another directory of cases (cases/ unless set).
# CLI_CASES="name ..." runs only the named cases; CLI_CASE_SECONDS bounds
# each run (120 unless set).  Ends with one line
# "N passed, N failed, N skipped"; the status is non-zero when a case failed.
set -uo pipefail

update=0
if [ "${1:-}" = --update ]; then
    update=1
    shift
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 [--update] VOREK VOREX [RUNNER...]" >&2
    exit 2
fi
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
vorek=$(absolute "$1")
vorex=$(absolute "$2")
shift 2
runner=("$@")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorek-cli.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The commands a run script calls: each tool by its name, through RUNNER.
mkdir "$scratch/bin"
runner_words=$( ((${#runner[@]})) && printf ' %q' "${runner[@]}")
for tool_name in vorek vorex; do
    [ $tool_name = vorek ] && tool_path=$vorek || tool_path=$vorex
    printf '#!%s\nexec%s %q "$@"\n' "$BASH" "$runner_words" "$tool_path" >"$scratch/bin/$tool_name"
    chmod +x "$scratch/bin/$tool_name"
done

# Why case $1 cannot run here; silent when it can.
unmet_requirement() {
    local need
    [ -f "$1/requires" ] || return 0
    for need in $(cat "$1/requires"); do
        case $need in
            root) [ "$(id -u)" -eq 0 ] || echo "needs root" ;;
            posix) [ ${#runner[@]} -eq 0 ] || echo "needs the tools run directly, not through ${runner[*]}" ;;
            *) echo "unknown requirement $need" ;;
        esac
    done | head -n 1
}

normalise() {
    local file=$1
    if [ "${VOREK_CLI_CRLF:-0}" = 1 ]; then sed -i 's/\r$//' "$file"; fi
    sed -E -i 's#^Usage: (.*[/\\])?([^/\\]+) inputfile outputfile$#Usage: \2 inputfile outputfile#;
               s#^Usage: (.+)\.[eE][xX][eE] inputfile outputfile$#Usage: \1 inputfile outputfile#' "$file"
}

# Prints what differs between case $1 and its run in $2; silent when none.
compare_case() {
    local case=$1 run=$2 expected_status actual_status
    for stream in stdout stderr; do
        if ! cmp -s "$case/$stream" "$run/$stream"; then
            echo "  $stream differs (expected, then actual):"
            od -c "$case/$stream" | sed 's/^/    /'
            od -c "$run/$stream" | sed 's/^/    /'
        fi
    done
    expected_status=$(tr -d ' \n' <"$case/status")
    actual_status=$(cat "$run/status")
    [ "$expected_status" = "$actual_status" ] || echo "  status: expected $expected_status, got $actual_status"
    local after=$case/after
    [ -d "$after" ] || after=$run/empty
    diff -rq --no-dereference "$after" "$run/work" 2>&1 | sed "s#$after#expected#g; s#$run/work#actual#g; s/^/  files: /"
}

# Case $1's expected files from its run in $2: what compare_case compares.
update_case() {
    local case=$1 run=$2
    cp "$run/stdout" "$case/stdout"
    cp "$run/stderr" "$case/stderr"
    cp "$run/status" "$case/status"
    rm -rf "$case/after"
    if [ -n "$(ls -A "$run/work")" ]; then
        mkdir "$case/after"
        cp -a "$run/work/." "$case/after/"
    fi
}

passed=0
failed=0
skipped=0
updated=0
for case in "${CLI_CASES_DIR:-$here/cases}"/*/; do
    case=${case%/}
    name=$(basename "$case")
    if [ -n "${CLI_CASES:-}" ] && ! [[ " $CLI_CASES " == *" $name "* ]]; then continue; fi
    problems=""
    why=$(unmet_requirement "$case")
    if [[ $why == "unknown requirement"* ]]; then
        problems="  requires: $why"$'\n'
    elif [ -n "$why" ]; then
        echo "skip $name: $why"
        skipped=$((skipped + 1))
        continue
    fi
    run=$scratch/$name
    mkdir -p "$run/work" "$run/empty"
    for required in stdout stderr status; do
        [ -f "$case/$required" ] || problems+="  case file $required is missing"$'\n'
    done
    if [ -f "$case/args" ] && [ -f "$case/run" ]; then
        problems+="  a case has args or run, not both"$'\n'
    elif ! [ -f "$case/args" ] && ! [ -f "$case/run" ]; then
        problems+="  case file args (or run) is missing"$'\n'
    fi
    if [ -z "$problems" ] && [ -f "$case/args" ]; then
        mapfile -t words <"$case/args"
        case ${words[0]:-} in
            vorek) tool=$vorek ;;
            vorex) tool=$vorex ;;
            *) problems="  args must begin with vorek or vorex"$'\n' ;;
        esac
    fi
    if [ -z "$problems" ]; then
        [ -d "$case/before" ] && cp -a "$case/before/." "$run/work/"
        # A run that hangs ends after CLI_CASE_SECONDS with status 124.
        if [ -f "$case/run" ]; then
            (cd "$run/work" && PATH=$scratch/bin:$PATH exec timeout "${CLI_CASE_SECONDS:-120}" \
                "$BASH" -c 'source "$1" || exit; script=$2; shift 2; source "$script"' \
                run-case "$here/case_lib.sh" "$case/run") </dev/null >"$run/stdout" 2>"$run/stderr"
        else
            # Through a RUNNER, status 1 with nothing on either stream is the
            # runner failing to start the tool (Wine does so now and then on
            # a loaded machine): the tools print a message with every status
            # 1.  Such a run is tried again on a fresh copy, up to twice.
            for attempt in 1 2 3; do
                (cd "$run/work" && exec timeout "${CLI_CASE_SECONDS:-120}" "${runner[@]}" "$tool" "${words[@]:1}") \
                    </dev/null >"$run/stdout" 2>"$run/stderr"
                status=$?
                if [ ${#runner[@]} -eq 0 ] || [ $status -ne 1 ] || [ -s "$run/stdout" ] || [ -s "$run/stderr" ] ||
                   [ $attempt -eq 3 ]; then
                    break
                fi
                echo "note $name: ${runner[*]} ended with status 1 and no output; trying again" >&2
                rm -rf "$run/work" && mkdir -p "$run/work"
                [ -d "$case/before" ] && cp -a "$case/before/." "$run/work/"
            done
            (exit $status)
        fi
        echo $? >"$run/status"
        if [ -f "$case/run" ] && [ "$(cat "$run/status")" = 77 ]; then
            echo "skip $name: $(tail -n 1 "$run/stderr")"
            skipped=$((skipped + 1))
            continue
        fi
        normalise "$run/stdout"
        normalise "$run/stderr"
        problems=$(compare_case "$case" "$run")
        if [ -n "$problems" ] && [ $update -eq 1 ]; then
            update_case "$case" "$run"
            echo "updated $name"
            updated=$((updated + 1))
            continue
        fi
    fi
    if [ -z "$problems" ]; then
        echo "ok   $name"
        passed=$((passed + 1))
    else
        echo "FAIL $name"
        printf '%s\n' "$problems"
        failed=$((failed + 1))
    fi
done
if [ $update -eq 1 ]; then
    echo "$passed passed, $updated updated, $failed failed, $skipped skipped"
    [ $failed -eq 0 ] && [ $((passed + updated)) -gt 0 ]
else
    echo "$passed passed, $failed failed, $skipped skipped"
    [ $failed -eq 0 ] && [ $passed -gt 0 ]
fi
