// Signals while a start-up message box is up: SIGINT and SIGTERM end the process, box included.
#include "platform/sdl/window_side.h"

#if defined(__linux__)
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>

namespace {

// SDL shows an X11 box from a forked child and waits for it, while its own signal handlers only
// queue a quit event that nobody reads until the box is gone.
std::atomic<bool> boxShowing{false};
pid_t boxParent = 0;
struct sigaction savedInterrupt;
struct sigaction savedTerminate;

void endOnSignal(int signal) { _exit(128 + signal); }

// Runs in every child forked while the box is up: the box's child ends with the process that
// shows it, however that ends, instead of staying on screen alone.
void inForkedChild() {
  if (!boxShowing) return;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != boxParent) _exit(1);  // the parent ended before the line above
}

}  // namespace

void beginMessageBox() {
  static const bool registered = pthread_atfork(nullptr, nullptr, inForkedChild) == 0;
  (void)registered;
  boxParent = getpid();
  boxShowing = true;
  struct sigaction end {};
  end.sa_handler = endOnSignal;
  sigemptyset(&end.sa_mask);
  sigaction(SIGINT, &end, &savedInterrupt);
  sigaction(SIGTERM, &end, &savedTerminate);
}

void endMessageBox() {
  sigaction(SIGINT, &savedInterrupt, nullptr);
  sigaction(SIGTERM, &savedTerminate, nullptr);
  boxShowing = false;
}

#else

// Elsewhere the box runs in this process and ends with it.
void beginMessageBox() {}
void endMessageBox() {}

#endif
