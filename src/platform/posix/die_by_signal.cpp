/*
 * Ends the process by a given signal, first clearing whatever handler or block could stop it.
 */
#include "platform/posix/die_by_signal.hpp"

#include <unistd.h>

#include <csignal>

namespace tavrin::platform {

void DieBySignal(int signal) {
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // While blocked, the raised signal would only stay pending.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace tavrin::platform
