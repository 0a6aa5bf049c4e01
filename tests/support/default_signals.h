// For a child a test starts: every signal the tests send or rely on takes its
// default course, and none is blocked, whatever the test process inherited (a
// background job of a shell without job control starts with SIGINT and
// SIGQUIT ignored, and an ignored signal stays ignored across exec).
#pragma once

#include <signal.h>

inline void use_default_signals() {
  for (const int sig :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU, SIGPIPE, SIGUSR1,
        SIGUSR2, SIGALRM, SIGWINCH, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS, SIGIO, SIGPWR}) {
    signal(sig, SIG_DFL);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}
