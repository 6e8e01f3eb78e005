#include "fatal_signals.h"

#include <cerrno>

#include "file_io.h"

#ifndef _WIN32

namespace {

// Every signal a handler can catch whose default action ends the process,
// with the real-time signals added in fatal_signal_set.  SIGXFSZ is not one
// of them: it is ignored, so that a write past the file size limit fails
// with its message.  SIGKILL and SIGSTOP cannot be caught.
constexpr int kFatalSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

// What each signal did when the process started: the default, or the
// handler of a sanitizer, which wants to see the program's own faults.
struct sigaction start_action[NSIG];

// The set of them, made once: the output's every step holds them back.
sigset_t fatal_set;
bool fatal_set_made = false;

const sigset_t& fatal_signal_set() {
    if (!fatal_set_made) {
        sigemptyset(&fatal_set);
        for (int sig : kFatalSignals) sigaddset(&fatal_set, sig);
#ifdef SIGRTMIN
        for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&fatal_set, sig);
#endif
        fatal_set_made = true;
    }
    return fatal_set;
}

// A fault of the program itself, not a signal sent to it.
bool is_own_fault(int sig, const siginfo_t* info) {
    bool fault_signal = sig == SIGSEGV || sig == SIGBUS || sig == SIGILL || sig == SIGFPE;
    return fault_signal && info && info->si_code > 0;
}

// The fatal signals are blocked while this runs.  A signal sent to the
// process is raised again under the default action and ends the process as
// soon as the handler returns, with the status the shell expects of it.  On
// a fault of its own the action the process started with is put back and
// the handler returns: the faulting instruction runs again and meets it,
// with the real fault's details.  A C function, as sigaction wants one;
// declared for the warning on definitions without one.
extern "C" void on_fatal_signal(int sig, siginfo_t* info, void*);
extern "C" void on_fatal_signal(int sig, siginfo_t* info, void*) {
    int saved_errno = errno;
    discard_output();
    if (is_own_fault(sig, info)) {
        sigaction(sig, &start_action[sig], nullptr);
    } else {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    errno = saved_errno;
}

}  // namespace

FatalSignalsHeld::FatalSignalsHeld() { sigprocmask(SIG_BLOCK, &fatal_signal_set(), &saved_); }

FatalSignalsHeld::~FatalSignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

void catch_fatal_signals() {
    struct sigaction action = {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_mask = fatal_signal_set();
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    // One call a signal sets the handler and reads the action it replaces.
    // Started with the signal ignored (nohup, a background job of a
    // script), the user asked for it not to end the run: it is ignored
    // again at once.  The signals are held meanwhile, and putting SIG_IGN
    // back drops one that came in between, so none ends the run.
    sigset_t saved;
    sigprocmask(SIG_BLOCK, &action.sa_mask, &saved);
    for (int sig = 1; sig < NSIG; ++sig) {
        if (!sigismember(&action.sa_mask, sig)) continue;
        if (sigaction(sig, &action, &start_action[sig]) == 0 && start_action[sig].sa_handler == SIG_IGN)
            sigaction(sig, &start_action[sig], nullptr);
    }
    // Beyond the file size limit a write then fails with EFBIG.
    signal(SIGXFSZ, SIG_IGN);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

#else  // _WIN32: no signals that end a run are caught

FatalSignalsHeld::FatalSignalsHeld() {}
FatalSignalsHeld::~FatalSignalsHeld() {}
void catch_fatal_signals() {}

#endif
