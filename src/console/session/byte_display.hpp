#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/render/renderer.hpp"
#include "console/render/screen.hpp"
#include "console/render/terminal_shape.hpp"
#include "console/session/display.hpp"
#include "console/session/terminal_device.hpp"

namespace tavrin::console {

// A terminal that takes bytes, written through the device: the screen by the
// renderer, the notice on the alternate screen, which keeps what the terminal
// showed. After each of them the device gets the bytes that would give the
// terminal back at once, for a fault after which nothing else can run.
class ByteDisplay final : public Display {
 public:
  // On the way out, how long a terminal may take to accept the last bytes: a
  // terminal that has stopped reading must not keep the process alive.
  static constexpr std::chrono::milliseconds kGiveBackPatience{300};

  ByteDisplay(TerminalDevice& device, TerminalShape shape);

  DeviceEvents Show(const Screen& screen) override;
  DeviceEvents ShowNotice(const PlainFrame& frame) override;
  DeviceEvents LeaveNotice() override;
  void Reshape(TerminalShape shape) override { renderer_.Reshape(shape); }
  void Suspend(const Screen* shown) override;
  void GiveBack(const Screen& screen) override;

 private:
  std::string GiveBackBytes(const Screen& screen);
  std::string FaultHandBack() const;
  DeviceEvents Send(std::string_view bytes);
  void SendBounded(std::string_view bytes);

  TerminalDevice& device_;
  Renderer renderer_;
  bool notice_shown_ = false;
  std::optional<Position> cursor_;  // of the last screen shown
};

}  // namespace tavrin::console
