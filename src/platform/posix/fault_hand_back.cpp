/*
 * Keeps in globals, which a signal handler can reach without an object, what it takes to restore
 * the terminal after a fault. The constructor fills them and arms the hand-back, Prepare swaps in
 * newer bytes, and Disarm or the first GiveBack clears the flag that lets GiveBack act.
 */
#include "platform/posix/fault_hand_back.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>

namespace tavrin::platform {
namespace {

constexpr std::string_view kPlainShown = "\x1b(B\x1b[0m\x1b[?25h";
constexpr std::chrono::milliseconds kPatience{1000};

// What the handler reads. Two buffers, of which Prepare fills the one not in
// use and then switches: a fault in the middle of a Prepare finds the last
// whole one.
struct HandBack {
  char bytes[FaultHandBack::kMaxHandBack];
  std::size_t size;
};
HandBack g_hand_back[2];
volatile std::sig_atomic_t g_current = 0;
volatile std::sig_atomic_t g_armed = 0;
const ScreenOutput* g_screen = nullptr;
int g_keyboard_fd = -1;
termios g_keyboard_settings{};
bool g_keyboard_is_terminal = false;

void Store(HandBack& hand_back, std::string_view bytes) {
  // Exactly 1024 bytes still fit; 1025 are replaced whole.
  if (bytes.size() > FaultHandBack::kMaxHandBack) bytes = kPlainShown;
  hand_back.size = bytes.size();
  std::copy_n(bytes.data(), hand_back.size, hand_back.bytes);
}

}  // namespace

FaultHandBack::FaultHandBack(const ScreenOutput& screen, int keyboard_fd,
                             const termios* keyboard_settings) {
  g_screen = &screen;
  g_keyboard_fd = keyboard_fd;
  g_keyboard_is_terminal = keyboard_settings != nullptr;
  if (keyboard_settings != nullptr) g_keyboard_settings = *keyboard_settings;
  g_current = 0;
  Store(g_hand_back[0], kPlainShown);
  // Keeps the compiler from arming before the stores above are done.
  std::atomic_signal_fence(std::memory_order_release);
  g_armed = 1;
}

FaultHandBack::~FaultHandBack() {
  // A later fault must not reach through g_screen, which may be gone by then.
  Disarm();
}

void FaultHandBack::Prepare(std::string_view bytes) {
  const std::sig_atomic_t next = 1 - g_current;
  Store(g_hand_back[next], bytes);
  std::atomic_signal_fence(std::memory_order_release);
  g_current = next;
}

void FaultHandBack::Disarm() {
  g_armed = 0;
}

void FaultHandBack::GiveBack() {
  if (g_armed == 0) return;
  // Cleared first, so that a fault during the hand-back does not start it again.
  g_armed = 0;
  const HandBack& hand_back = g_hand_back[g_current];
  g_screen->WriteBefore({hand_back.bytes, hand_back.size},
                        std::chrono::steady_clock::now() + kPatience);
  // TCSANOW does not wait for pending output, which a stalled terminal might never take.
  if (g_keyboard_is_terminal) tcsetattr(g_keyboard_fd, TCSANOW, &g_keyboard_settings);
}

}  // namespace tavrin::platform
