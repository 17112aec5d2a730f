#include "platform/posix/raw_keyboard.hpp"

#include <cerrno>

namespace tavrin::platform {
namespace {

void Apply(int fd, const termios& settings) {
  // TCSADRAIN: output already written is shown under the settings it was
  // written for, and typed-ahead input is kept.
  while (tcsetattr(fd, TCSADRAIN, &settings) != 0 && errno == EINTR) {
  }
}

}  // namespace

RawKeyboard::RawKeyboard(int fd) : fd_(fd) {
  recorded_ = tcgetattr(fd_, &original_) == 0;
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
  Apply(fd_, raw);
  raw_ = true;
}

void RawKeyboard::Restore() {
  if (!raw_) return;
  raw_ = false;
  Apply(fd_, original_);
}

}  // namespace tavrin::platform
