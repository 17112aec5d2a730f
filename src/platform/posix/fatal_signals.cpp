#include "platform/posix/fatal_signals.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace tavrin::platform {
namespace {

constexpr std::string_view kPlainShown = "\x1b(B\x1b[0m\x1b[?25h";
constexpr unsigned kWriteLimitSeconds = 1;

// What the handler reads. Two buffers, of which Prepare fills the one not in
// use and then switches: a fault in the middle of a Prepare finds the last
// whole one.
struct HandBack {
  char bytes[FatalSignals::kMaxHandBack];
  std::size_t size;
};
HandBack g_hand_back[2];
volatile std::sig_atomic_t g_current = 0;
volatile std::sig_atomic_t g_armed = 0;
int g_screen_fd = -1;
int g_keyboard_fd = -1;
termios g_keyboard_settings{};
bool g_keyboard_is_terminal = false;

void Nothing(int) {}

void GiveBack() {
  // A write that waits for room is cut short by the alarm, which must not
  // restart it.
  struct sigaction alarm_action = {};
  alarm_action.sa_handler = Nothing;
  sigemptyset(&alarm_action.sa_mask);
  sigaction(SIGALRM, &alarm_action, nullptr);
  const HandBack& hand_back = g_hand_back[g_current];
  alarm(kWriteLimitSeconds);
  [[maybe_unused]] const ssize_t written = write(g_screen_fd, hand_back.bytes, hand_back.size);
  alarm(0);
  if (g_keyboard_is_terminal) tcsetattr(g_keyboard_fd, TCSANOW, &g_keyboard_settings);
}

void HandBackAndDie(int signal) {
  const int saved_errno = errno;
  if (g_armed != 0) {
    g_armed = 0;
    GiveBack();
  }
  struct sigaction default_action = {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  // Blocked while this handler runs, the signal ends the process as soon as
  // it returns; a fault would come again on return in any case.
  raise(signal);
  errno = saved_errno;
}

void Store(HandBack& hand_back, std::string_view bytes) {
  if (bytes.size() > FatalSignals::kMaxHandBack) bytes = kPlainShown;
  hand_back.size = bytes.size();
  std::copy_n(bytes.data(), hand_back.size, hand_back.bytes);
}

}  // namespace

FatalSignals::FatalSignals(int screen_fd, int keyboard_fd, const termios* keyboard_settings) {
  g_screen_fd = screen_fd;
  g_keyboard_fd = keyboard_fd;
  g_keyboard_is_terminal = keyboard_settings != nullptr;
  if (keyboard_settings != nullptr) g_keyboard_settings = *keyboard_settings;
  g_current = 0;
  Store(g_hand_back[0], kPlainShown);
  g_armed = 1;

  struct sigaction action = {};
  action.sa_handler = HandBackAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFaults) {
    // A signal that cannot be caught here is left as it was; the rest still are.
    if (sigaction(signal, &action, &previous_[installed_].action) != 0) continue;
    previous_[installed_++].signal = signal;
  }
}

FatalSignals::~FatalSignals() {
  Disarm();
  for (std::size_t i = 0; i < installed_; ++i) {
    sigaction(previous_[i].signal, &previous_[i].action, nullptr);
  }
}

void FatalSignals::Prepare(std::string_view bytes) {
  const std::sig_atomic_t next = 1 - g_current;
  Store(g_hand_back[next], bytes);
  std::atomic_signal_fence(std::memory_order_release);
  g_current = next;
}

void FatalSignals::Disarm() {
  g_armed = 0;
}

}  // namespace tavrin::platform
