// The signals that would end a run: each discards the guarded output first
// and then ends the process as it would have, so that the shell sees 128 +
// the signal's number.
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

// Installs the handler on every catchable signal whose default action ends
// the process; a signal ignored when the process started stays ignored.  A
// write past the file size limit fails like any other write instead of
// ending the process.  Called once, before the output is created.
void catch_fatal_signals();

// Holds those signals back for as long as it lives, so that a handler never
// sees the guarded output half changed.  Nests.
class FatalSignalsHeld {
  public:
    FatalSignalsHeld();
    ~FatalSignalsHeld();
    FatalSignalsHeld(const FatalSignalsHeld&) = delete;
    FatalSignalsHeld& operator=(const FatalSignalsHeld&) = delete;

  private:
#ifndef _WIN32
    sigset_t saved_;
#endif
};
