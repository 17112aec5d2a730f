#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.hpp"
#include "console/keys/key_queue.hpp"
#include "console/render/screen.hpp"
#include "console/session/display.hpp"
#include "console/session/terminal_device.hpp"
#include "support/screen_text.hpp"

namespace tavrin::testing {

// A device whose keys, sizes and events are a script: each wait takes the
// next step of it, and a wait with the script run dry is the end of the input.
// Keys arrive as a terminal's bytes and go through the key decoder, so a
// script may type escape sequences as a terminal sends them.
class ScriptedDevice final : public console::TerminalDevice {
 public:
  // What the session asks the terminal where its cursor stands with.
  static constexpr std::string_view kAskCursor = "\x1b[6n";

  struct Step {
    std::string bytes;                          // arrive from the keyboard
    std::optional<console::TerminalSize> size;  // the terminal's size from now on
    console::DeviceEvents events;               // happen
  };
  struct Call {
    std::string what;  // "write", "draw", "frame", "stop", "restore"
    std::string bytes;
    Deadline deadline;
    std::size_t steps_left = 0;  // of the script, when the call came
  };

  bool keyboard_is_terminal = true;
  bool screen_is_terminal = true;
  bool draws_cells = false;
  std::optional<console::TerminalSize> size = console::TerminalSize{25, 80};
  std::optional<std::chrono::milliseconds> recheck;
  std::optional<console::Position> known_cursor;
  std::string cursor_reply = "\x1b[1;1R";  // answers the question for the cursor
  std::deque<Step> script;
  std::deque<console::DeviceEvents> taken;            // for the next calls of TakeEvents, one each
  std::vector<console::Key> event_keys;               // come as events at the next TakeEvents
  std::optional<console::DeviceEvents> write_stalls;  // the next write takes nothing and has these
  std::vector<Call> calls;
  std::vector<Deadline> waits;
  std::vector<console::PlainFrame> frames;
  std::string fault_hand_back;  // as last prepared

  // Everything written since `from`.
  std::string Written(std::size_t from = 0) const {
    std::string bytes;
    for (std::size_t i = from; i < calls.size(); ++i) {
      if (calls[i].what == "write") bytes += calls[i].bytes;
    }
    return bytes;
  }

  console::DeviceFacts Facts() override {
    return {keyboard_is_terminal,           screen_is_terminal, true, recheck, known_cursor,
            draws_cells ? &cells_ : nullptr};
  }
  std::optional<console::TerminalSize> Size() override { return size; }

  WriteResult Write(std::string_view bytes, Deadline deadline) override {
    if (write_stalls) {
      const console::DeviceEvents events = *write_stalls;
      write_stalls.reset();
      return {0, events};
    }
    calls.push_back({"write", std::string(bytes), deadline, script.size()});
    if (bytes == kAskCursor && !cursor_reply.empty()) script.push_front({cursor_reply, {}, {}});
    return {bytes.size(), {}};
  }
  void PrepareFaultHandBack(std::string_view bytes) override { fault_hand_back = bytes; }
  console::DeviceEvents TakeEvents(console::KeyQueue& keys) override {
    for (const console::Key key : event_keys) keys.Push(key);
    event_keys.clear();
    if (taken.empty()) return {};
    const console::DeviceEvents events = taken.front();
    taken.pop_front();
    return events;
  }
  console::DeviceEvents Await(console::KeyQueue& keys, Deadline deadline, Waiting) override {
    waits.push_back(deadline);
    if (script.empty()) return {console::ProgramEnd{0, 0}, false, false};
    const Step step = script.front();
    script.pop_front();
    if (step.size) size = step.size;
    const auto bytes =
        std::span(reinterpret_cast<const unsigned char*>(step.bytes.data()), step.bytes.size());
    // Typed long enough ago that a lone Esc counts at once.
    if (keyboard_is_terminal) {
      keys.Decode(bytes, std::chrono::steady_clock::now() - console::KeyDecoder::kEscapeTimeout);
    } else {
      keys.PushBytes(bytes);
    }
    return step.events;
  }
  void StopUntilContinued() override { calls.push_back({"stop", {}, {}}); }
  void RestoreSettings() override { calls.push_back({"restore", {}, {}}); }

 private:
  // What the session asks of a display of cells; how the cells follow is
  // the display's own (cell_display_test.cpp).
  class RecordedCells final : public console::Display {
   public:
    explicit RecordedCells(ScriptedDevice& device) : device_(device) {}
    console::DeviceEvents Show(const console::Screen& screen) override {
      device_.calls.push_back({"draw", RowText(screen, 1), {}});
      return {};
    }
    console::DeviceEvents ShowNotice(const console::PlainFrame& frame) override {
      device_.frames.push_back(frame);
      device_.calls.push_back({"frame", {}, {}});
      return {};
    }
    console::DeviceEvents LeaveNotice() override { return {}; }
    void Reshape(console::TerminalShape) override {}
    void Suspend(const console::Screen*) override {}
    void GiveBack(const console::Screen& screen) override { Show(screen); }

   private:
    ScriptedDevice& device_;
  };
  RecordedCells cells_{*this};
};

}  // namespace tavrin::testing
