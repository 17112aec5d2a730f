#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/port/terminal_port.hpp"
#include "console/render/screen.hpp"
#include "console/text/text.hpp"

namespace tavrin::testing {

// A terminal whose keys are a script: keys typed ahead, handed out in order.
// When the script runs dry the keyboard has ended, as with redirected input.
// It remembers the screen at every wait so tests can look back at it.
class ScriptedTerminal : public console::TerminalPort {
 public:
  explicit ScriptedTerminal(std::string keys = {}, bool interactive = true)
      : interactive_(interactive) {
    Type(keys);
  }

  // Each byte is one key with that character; "\0" followed by a scan code is a
  // key without a character.
  void Type(const std::string& keys) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == '\0' && i + 1 < keys.size()) {
        keys_.push_back(keys.substr(i, 2));
        ++i;
      } else {
        keys_.push_back(keys.substr(i, 1));
      }
    }
  }

  // Called when the typed-ahead keys are used up, with the screen as shown; the
  // keys it gives are typed next, and none ends the keyboard.
  using Player = std::function<std::string(const console::Screen&)>;
  void SetPlayer(Player player) { player_ = std::move(player); }

  void Present(const console::Screen& screen) override {
    ++presents_;
    last_frame_ = screen;
  }
  console::Text ReadKey() override {
    if (keys_.empty() && player_) Type(player_(last_frame_));
    if (keys_.empty()) throw console::ProgramEnd{0, 0};
    console::Text key = keys_.front();
    keys_.pop_front();
    return key.size() == 2 ? console::Text(1, '\0') : key;
  }
  console::Text PollKey() override {
    if (keys_.empty()) return {};
    console::Text key = keys_.front();
    keys_.pop_front();
    return key;
  }
  // Keys that arrive only once the program pauses, as keys typed after a
  // message has been read.
  void TypeAtPause(const std::string& keys) { at_pause_ += keys; }

  void Pause(std::chrono::milliseconds duration) override {
    paused_ += duration;
    Type(at_pause_);
    at_pause_.clear();
  }
  bool IsInteractive() const override { return interactive_; }

  std::size_t KeysLeft() const { return keys_.size(); }
  int Presents() const { return presents_; }
  std::chrono::milliseconds Paused() const { return paused_; }
  const console::Screen& LastFrame() const { return last_frame_; }

 private:
  std::deque<console::Text> keys_;
  Player player_;
  std::string at_pause_;
  bool interactive_;
  int presents_ = 0;
  std::chrono::milliseconds paused_{0};
  console::Screen last_frame_;
};

}  // namespace tavrin::testing
