#include "platform/web/web_terminal.hpp"

#include <algorithm>
#include <span>
#include <string>

#include "platform/web/page.hpp"

namespace tavrin::platform {

namespace {

constexpr console::TerminalShape kWidget{console::Screen::kRows, console::Screen::kCols, true};

}  // namespace

WebTerminal::WebTerminal() : renderer_(kWidget), decoder_(kWidget.utf8) {}

void WebTerminal::Present(const console::Screen& screen) {
  std::string bytes;
  renderer_.Render(screen, bytes);
  if (!bytes.empty()) page::Show(bytes);
}

console::Text WebTerminal::ReadKey() {
  for (;;) {
    TakeInput();
    ExpireEscapeIfDue();
    if (const std::optional<console::Key> key = NextKey())
      return console::Text(1, static_cast<char>(key->code));
    int timeout_ms = -1;
    if (decoder_.Pending()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          last_byte_at_ + console::KeyDecoder::kEscapeTimeout - Clock::now());
      timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    page::WaitForInput(timeout_ms);
  }
}

console::Text WebTerminal::PollKey() {
  TakeInput();
  ExpireEscapeIfDue();
  const std::optional<console::Key> key = NextKey();
  if (!key) return {};
  if (key->code != 0) return console::Text(1, static_cast<char>(key->code));
  return console::Text{'\0', static_cast<char>(key->scan)};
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
  decoder_.Feed(bytes, keys_);
  last_byte_at_ = Clock::now();
  if (keys_.size() > kTypeAhead) keys_.resize(kTypeAhead);
}

void WebTerminal::ExpireEscapeIfDue() {
  if (decoder_.Pending() && Clock::now() >= last_byte_at_ + console::KeyDecoder::kEscapeTimeout) {
    decoder_.Expire(keys_);
    if (keys_.size() > kTypeAhead) keys_.resize(kTypeAhead);
  }
}

std::optional<console::Key> WebTerminal::NextKey() {
  if (keys_.empty()) return std::nullopt;
  const console::Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace tavrin::platform
