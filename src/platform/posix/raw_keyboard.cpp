#include "platform/posix/raw_keyboard.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tavrin::platform {
namespace {

// TCSANOW: a terminal that has stopped reading would keep a drain-waiting
// change (TCSADRAIN) from ever taking effect. Raw mode leaves the output
// settings alone, so bytes still queued come out the same either way, and
// typed-ahead input is kept.
int Apply(int fd, const termios& settings) {
  int result;
  do {
    result = tcsetattr(fd, TCSANOW, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

RawKeyboard::RawKeyboard(int fd) : fd_(fd) {
  recorded_ = tcgetattr(fd_, &original_) == 0;
  if (!recorded_ && isatty(fd_) == 1) {
    throw std::system_error(errno, std::generic_category(), "tcgetattr");
  }
}

RawKeyboard::~RawKeyboard() {
  Restore();
}

void RawKeyboard::Enter() {
  if (!recorded_) return;
  termios raw = original_;
  // Ctrl+C, Ctrl+Z, Ctrl+\ (ISIG), Ctrl+V and Ctrl+O (IEXTEN), Ctrl+S and Ctrl+Q
  // (IXON) and a break (BRKINT) must reach the program as keys, and Enter must
  // stay a carriage return (ICRNL, INLCR, IGNCR) with all eight bits (ISTRIP).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Counted as raw even when refused, so that whatever part the terminal
  // took is put back too.
  raw_ = true;
  if (Apply(fd_, raw) != 0) throw std::system_error(errno, std::generic_category(), "tcsetattr");
}

bool RawKeyboard::Restore() {
  if (!raw_) return true;
  raw_ = false;
  return Apply(fd_, original_) == 0;
}

}  // namespace tavrin::platform
