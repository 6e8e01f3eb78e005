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
