# Helpers for the run scripts of tests/cli/cases/*/run, sourced before each.

# spawn COMMAND...: starts COMMAND in the background with every signal at its
# default action (a background job of a script otherwise starts with SIGINT
# and SIGQUIT ignored) and sets $spawned to its process id.
spawn() {
    env --default-signal "$@" &
    spawned=$!
}

# wait_until COMMAND...: runs COMMAND every 20 ms until it succeeds; fails,
# saying so, when it has not after 10 s.
wait_until() {
    local tries
    for ((tries = 0; tries < 500; tries++)); do
        "$@" && return 0
        sleep 0.02
    done
    echo "gave up waiting for: $*" >&2
    return 1
}

# blocked_on_pipe PID read|write: true while process PID sleeps in a read
# from, or a write to, a pipe or FIFO: it has done all it can until the
# other end moves.
blocked_on_pipe() {
    local where
    where=$(cat "/proc/$1/wchan" 2>/dev/null) || return 1
    [[ $where == *pipe_$2 ]]
}

# has_data PATH: true when PATH exists and is not empty.
has_data() { [ -s "$1" ]; }

# end_status PID: waits for process PID and gives its exit status, without
# the shell's report of a job ended by a signal.
end_status() {
    wait "$1" 2>/dev/null
}

# written_file PID: the /proc path of the regular file in the working
# directory that process PID has open for writing, its output, whether or
# not that file has a name yet (an unnamed one shows as "DIR/#INODE
# (deleted)"); fails when there is none.
written_file() {
    local fd key flags target here
    here=$(pwd -P)
    for fd in /proc/"$1"/fd/*; do
        [ "${fd##*/}" -gt 2 ] && [ -f "$fd" ] || continue
        flags=
        while read -r key value; do
            [ "$key" = flags: ] && flags=$value
        done <"/proc/$1/fdinfo/${fd##*/}" 2>/dev/null
        [ -n "$flags" ] && (((8#$flags & 3) != 0)) || continue
        target=$(readlink "$fd") || continue
        [ "${target%/*}" = "$here" ] || continue
        echo "$fd"
        return 0
    done
    return 1
}

# writes_data PID: true when process PID has written part of its output.
writes_data() {
    local file
    file=$(written_file "$1") && [ -s "$file" ]
}

# kill_and_wait SIGNAL PID: sends SIGNAL to process PID, waits for it and
# gives its exit status.  The shell's report of a job ended by a signal,
# which it may print as soon as it sees the process end, stays off the
# error stream.
kill_and_wait() {
    { kill -"$1" "$2"; wait "$2"; } 2>/dev/null
}
