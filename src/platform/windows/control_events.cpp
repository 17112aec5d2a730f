#include "platform/windows/control_events.hpp"

#include <atomic>

namespace tavrin::platform {
namespace {

// The handler runs on a thread of its own that Windows starts for each event,
// so all it shares with the program is atomic or a kernel object.
std::atomic<unsigned> interrupts{0};
std::atomic<unsigned> breaks{0};
std::atomic<bool> closing{false};
HANDLE wake = nullptr;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      // Sent instead of a key record where the console's processed input is
      // on (the keyboard redirected, or the event generated): the same key.
      interrupts.fetch_add(1);
      SetEvent(wake);
      return TRUE;
    case CTRL_BREAK_EVENT:
      breaks.fetch_add(1);
      SetEvent(wake);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      closing.store(true);
      SetEvent(wake);
      // The program ends the process from its own thread once it has handed
      // the console back; returning ends it in any case.
      Sleep(ControlEvents::kHandBackTimeoutMs);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

ControlEvents::ControlEvents() {
  wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

ControlEvents::~ControlEvents() {
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  // The handle stays: a handler thread that is still running may use it.
}

HANDLE ControlEvents::WakeHandle() const {
  return wake;
}

void ControlEvents::Acknowledge() {
  ResetEvent(wake);
}

unsigned ControlEvents::TakeInterrupts() {
  return interrupts.exchange(0);
}

unsigned ControlEvents::TakeBreaks() {
  return breaks.exchange(0);
}

bool ControlEvents::Closing() const {
  return closing.load();
}

}  // namespace tavrin::platform
