#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>

#include "console/keys/key.hpp"
#include "console/text/position.hpp"

namespace tavrin::console {

// Turns the bytes a terminal sends into key presses. Pure: the caller reads
// the bytes and owns the clock; the decoder only says when it is waiting for
// the rest of a sequence.
class KeyDecoder {
 public:
  // How long held bytes wait for the rest of their sequence. A terminal writes
  // a sequence in one go, so its bytes nearly always arrive in the same read;
  // the wait only bridges a sequence split by a multiplexer or a network link.
  // 50 ms covers those with room to spare and stays well under the tenth of a
  // second at which a lone Esc starts to feel slow.
  static constexpr std::chrono::milliseconds kEscapeTimeout{50};
  // No key sequence comes near this; a longer one is skipped to its end.
  static constexpr std::size_t kMaxSequenceLength = 32;
  // A string a terminal sends (OSC, DCS, APC, PM, SOS: a colour, a title, a
  // capability) is passed over whole up to its terminator. The replies a
  // terminal sends stay far below this; a string that runs on past it has
  // lost its end, and what follows is read as keys again.
  static constexpr std::size_t kMaxStringLength = 4096;

  explicit KeyDecoder(bool utf8);

  // Appends the keys that `bytes` complete to `out`.
  void Feed(std::span<const unsigned char> bytes, std::deque<Key>& out);
  // True while bytes are held that may be the start of a longer sequence.
  bool Pending() const;
  // No byte followed within kEscapeTimeout: settle what is held.
  void Expire(std::deque<Key>& out);

  // The terminal has been asked where its cursor stands (ESC [ 6 n). Until the
  // reply arrives, the first CSI row;col R is taken as that reply rather than
  // discarded as a key (some terminals send the same bytes for Shift+F3). Keys
  // typed meanwhile still come out of Feed in order.
  void ExpectCursorReport();
  // The reply did not come in time; a late one is discarded like any key.
  void StopExpectingCursorReport();
  // The reply, once it has arrived; given once.
  std::optional<Position> TakeCursorReport();

 private:
  void Take(unsigned char byte, std::deque<Key>& out);
  bool SkipsOver(unsigned char byte);
  void StartString(std::size_t introducer_length, bool osc, std::deque<Key>& out);
  void PassOverString(unsigned char byte, std::deque<Key>& out);
  void Settle(std::deque<Key>& out);
  void Drop(std::size_t count);

  bool utf8_;
  std::array<unsigned char, kMaxSequenceLength> held_{};
  std::size_t held_size_ = 0;
  bool skipping_ = false;  // passing over an overlong sequence up to its final byte
  // Inside a terminal's string: which kind, how far, and whether its last
  // byte may begin the terminator (ESC of ESC \, or the lead byte of ST in UTF-8).
  enum class InString { kNo, kOsc, kOther };
  InString string_ = InString::kNo;
  std::size_t string_length_ = 0;
  bool string_escape_ = false;
  bool string_c1_lead_ = false;
  bool expecting_report_ = false;
  std::optional<Position> report_;
};

}  // namespace tavrin::console
