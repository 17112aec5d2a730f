#include "platform/web/web_terminal.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "console/key_text.hpp"
#include "platform/web/page.hpp"

namespace tavrin::platform {

namespace {

constexpr console::TerminalShape kWidget{console::Screen::kRows, console::Screen::kCols, true};

}  // namespace

WebTerminal::WebTerminal() : renderer_(kWidget), keys_(kWidget.utf8) {}

void WebTerminal::Present(const console::Screen& screen) {
  std::string bytes;
  renderer_.Render(screen, bytes);
  if (!bytes.empty()) page::Show(bytes);
}

console::Text WebTerminal::ReadKey() {
  for (;;) {
    TakeInput();
    keys_.ExpireIfDue(Clock::now());
    if (const std::optional<console::Key> key = keys_.Take()) {
      return console::KeyText(*key, console::KeyReading::kRead);
    }
    int timeout_ms = -1;
    if (const auto deadline = keys_.EscapeDeadline()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    page::WaitForInput(timeout_ms);
  }
}

console::Text WebTerminal::PollKey() {
  TakeInput();
  keys_.ExpireIfDue(Clock::now());
  const std::optional<console::Key> key = keys_.Take();
  return key ? console::KeyText(*key, console::KeyReading::kPoll) : console::Text{};
}

void WebTerminal::Pause(std::chrono::milliseconds duration) {
  page::Sleep(static_cast<int>(duration.count()));
}

void WebTerminal::HandBack(const console::Screen& screen) {
  std::string bytes;
  renderer_.Finish(screen, bytes);
  page::Show(bytes);
}

void WebTerminal::TakeInput() {
  const std::string input = page::TakeInput();
  if (input.empty()) return;
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(input.data()),
                                             input.size());
  keys_.Decode(bytes, Clock::now());
}

}  // namespace tavrin::platform
