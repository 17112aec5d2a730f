#include "platform/web/web_terminal.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "platform/web/page.hpp"

namespace tavrin::platform {
namespace {

using Clock = std::chrono::steady_clock;

// The page's keyboard bytes into the queue; false when it held none.
bool TakeInput(console::KeyQueue& keys) {
  const std::string input = page::TakeInput();
  if (input.empty()) return false;
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(input.data()),
                                             input.size());
  keys.Decode(bytes, Clock::now());
  return true;
}

// Milliseconds left until `deadline`, none below 0; -1 for no deadline.
int MillisecondsUntil(console::TerminalDevice::Deadline deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

WebTerminal::WriteResult WebTerminal::Write(std::string_view bytes, Deadline) {
  page::Show(bytes);
  return {bytes.size(), {}};
}

// Keys typed during a pause stay with the page until the next read.
console::DeviceEvents WebTerminal::Await(console::KeyQueue& keys, Deadline deadline,
                                         Waiting waiting) {
  if (waiting == Waiting::kForTime) {
    page::Sleep(MillisecondsUntil(deadline));
    return {};
  }
  if (TakeInput(keys) || (deadline && Clock::now() >= *deadline)) return {};
  page::WaitForInput(MillisecondsUntil(deadline));
  TakeInput(keys);
  return {};
}

}  // namespace tavrin::platform
