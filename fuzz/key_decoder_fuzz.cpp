// Fuzzes the key decoder. Two kinds of input, chosen by a flag:
//  - any bytes, cut into Feed calls and time-outs: the keys depend only on the
//    bytes and the time-outs, never on how the bytes between two time-outs
//    were cut;
//  - a run of sequences the decoder knows, each giving exactly its one key
//    (a terminal's string none) however the run is cut, so that no byte of a
//    sequence leaks as a key.
// The bytes the decoder holds stay within its fixed buffer, whose every index
// the fuzz build checks (_GLIBCXX_ASSERTIONS).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "console/keys/key_decoder.hpp"
#include "console/keys/scan_codes.hpp"
#include "require.hpp"

namespace {

using tavrin::console::Key;
using tavrin::console::KeyDecoder;
using tavrin::console::Position;
using tavrin::fuzz::Require;
namespace scan = tavrin::console::scan;

using Bytes = std::vector<unsigned char>;

// Bytes that arrive together, in the pieces of the Feed calls; the time-out
// runs out after the last piece.
using Burst = std::vector<Bytes>;

constexpr unsigned char kEsc = 0x1B;

struct Decoded {
  std::vector<Key> keys;
  std::optional<Position> report;
};

void Feed(KeyDecoder& decoder, const Bytes& bytes, std::deque<Key>& keys) {
  decoder.Feed(std::span<const unsigned char>(bytes), keys);
}

// Feeds every piece on its own and lets the time-out run out after each burst,
// whether or not anything is pending.
Decoded DecodeInPieces(const std::vector<Burst>& bursts, bool utf8, bool expect_report) {
  KeyDecoder decoder(utf8);
  if (expect_report) decoder.ExpectCursorReport();
  std::deque<Key> keys;
  std::size_t fed = 0;
  for (const Burst& burst : bursts) {
    for (const Bytes& piece : burst) {
      Feed(decoder, piece, keys);
      fed += piece.size();
      Require(keys.size() <= fed, "no more keys than bytes");
    }
    decoder.Expire(keys);
    Require(!decoder.Pending(), "nothing pending after the time-out");
    Require(keys.size() <= fed, "no more keys than bytes, time-outs included");
  }
  return {{keys.begin(), keys.end()}, decoder.TakeCursorReport()};
}

// Feeds each burst whole, and lets the time-out run out only when something is
// pending: with nothing held, a time-out must not give a key.
std::vector<Key> DecodeWhole(const std::vector<Burst>& bursts, bool utf8) {
  KeyDecoder decoder(utf8);
  std::deque<Key> keys;
  for (const Burst& burst : bursts) {
    Bytes whole;
    for (const Bytes& piece : burst) whole.insert(whole.end(), piece.begin(), piece.end());
    Feed(decoder, whole, keys);
    if (decoder.Pending()) decoder.Expire(keys);
  }
  return {keys.begin(), keys.end()};
}

// Cuts `bytes` into pieces of lengths the fuzzer picks.
Burst Cut(const Bytes& bytes, FuzzedDataProvider& input) {
  Burst pieces;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length =
        std::min(bytes.size() - at, input.ConsumeIntegralInRange<std::size_t>(1, 16));
    pieces.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return pieces;
}

void CheckAnyBytes(FuzzedDataProvider& input, bool utf8, bool expect_report) {
  std::vector<Burst> bursts;
  while (input.remaining_bytes() > 0) {
    const Bytes bytes = input.ConsumeBytes<unsigned char>(input.ConsumeIntegral<std::uint8_t>());
    bursts.push_back(Cut(bytes, input));
  }
  const Decoded pieces = DecodeInPieces(bursts, utf8, false);
  Require(pieces.keys == DecodeWhole(bursts, utf8), "the cuts change nothing");
  Require(!pieces.report, "no cursor report unless one is expected");
  if (!expect_report) return;

  // Awaiting a report takes at most the bytes of one CSI R, which would
  // otherwise be F3 or nothing; every other key stays as it was.
  const Decoded awaiting = DecodeInPieces(bursts, utf8, true);
  if (!awaiting.report) {
    Require(awaiting.keys == pieces.keys, "no report, no change");
    return;
  }
  Require(awaiting.report->row >= 1 && awaiting.report->col >= 1, "a report counts from 1");
  if (awaiting.keys == pieces.keys) return;
  Require(awaiting.keys.size() + 1 == pieces.keys.size(), "a report takes at most one key");
  std::size_t at = 0;
  while (at < awaiting.keys.size() && awaiting.keys[at] == pieces.keys[at]) ++at;
  Require(pieces.keys[at] == Key{0, static_cast<unsigned char>(scan::kF1 + 2)},
          "a report takes only what would have been F3");
  Require(std::equal(awaiting.keys.begin() + static_cast<std::ptrdiff_t>(at), awaiting.keys.end(),
                     pieces.keys.begin() + static_cast<std::ptrdiff_t>(at + 1)),
          "the keys after the report are the same");
}

// What settles a sequence that may also be the start of a longer one.
enum class Settled {
  kAtOnce,
  kByPauseOrEsc,  // the time-out, or the ESC of the next sequence
  kByPause,       // only the time-out: any byte after it opens a string
};

struct Sequence {
  std::string_view bytes;
  std::optional<Key> key;  // none for a string a terminal sends
  Settled settled = Settled::kAtOnce;
};

constexpr Settled kByPauseOrEsc = Settled::kByPauseOrEsc;

constexpr Key Ch(unsigned char code) {
  return {code, 0};
}
constexpr Key Sc(unsigned char code) {
  return {0, code};
}
constexpr Key kUnshowable{0, 0};

constexpr Sequence kEitherSet[] = {
    {"\x1b[A", Sc(scan::kUp)},
    {"\x1b[B", Sc(scan::kDown)},
    {"\x1b[C", Sc(scan::kRight)},
    {"\x1b[D", Sc(scan::kLeft)},
    {"\x1bOA", Sc(scan::kUp)},
    {"\x1bOD", Sc(scan::kLeft)},
    {"\x1b[H", Sc(scan::kHome)},
    {"\x1b[F", Sc(scan::kEnd)},
    {"\x1bOH", Sc(scan::kHome)},
    {"\x1bOF", Sc(scan::kEnd)},
    {"\x1b[1~", Sc(scan::kHome)},
    {"\x1b[4~", Sc(scan::kEnd)},
    {"\x1b[7~", Sc(scan::kHome)},
    {"\x1b[8~", Sc(scan::kEnd)},
    {"\x1b[2~", Sc(scan::kIns)},
    {"\x1b[3~", Sc(scan::kDel)},
    {"\x1b[5~", Sc(scan::kPgUp)},
    {"\x1b[6~", Sc(scan::kPgDn)},
    {"\x1b[1;1A", Sc(scan::kUp)},
    {"\x1b[E", Sc(scan::kKeypad5)},
    {"\x1bOE", Sc(scan::kKeypad5)},
    {"\x1b[G", Sc(scan::kKeypad5)},
    {"\x1b[Z", Sc(scan::kShiftTab)},
    {"\x1bOP", Sc(scan::kF1)},
    {"\x1bOS", Sc(scan::kF1 + 3)},
    {"\x1b[11~", Sc(scan::kF1)},
    {"\x1b[15~", Sc(scan::kF1 + 4)},
    {"\x1b[[A", Sc(scan::kF1)},
    {"\x1b[[E", Sc(scan::kF1 + 4)},
    {"\x1b[17~", Sc(scan::kF1 + 5)},
    {"\x1b[21~", Sc(scan::kF10)},
    {"\x1b[23~", Sc(scan::kF11)},
    {"\x1b[24~", Sc(scan::kF12)},
    {"\x1b[1;2P", Sc(scan::kShiftF1)},
    {"\x1b[21;3~", Sc(scan::kAltF1 + 9)},
    {"\x1b[24;5~", Sc(scan::kShiftF11 + 3)},
    {"\x1bO5Q", Sc(scan::kCtrlF1 + 1)},
    {"\x1b[1;5D", Sc(scan::kCtrlLeft)},
    {"\x1b[5;5~", Sc(scan::kCtrlPgUp)},
    {"\x1b[1;2A", Sc(scan::kUp)},
    {"\x1b-", Sc(scan::kAltMinus)},
    {"\x1bOM", Ch('\r')},
    {"\x1bOp", Ch('0')},
    {"\x1bOy", Ch('9')},
    {"\x1bOk", Ch('+')},
    {"\x1bOm", Ch('-')},
    {"\x1bOn", Ch('.')},
    {"\x1bOX", Ch('=')},
    {"\x1bOI", Ch('\t')},
    {"\x1b", Ch(kEsc), kByPauseOrEsc},
    {"\x1bO", Sc(scan::kAltO), kByPauseOrEsc},
    {"\x1b]11;rgb:1e1e/1e1e/1e1e\a", std::nullopt},
    {"\x1b]10;rgb:ffff/ffff/ffff\x1b\\", std::nullopt},
    {"\x1bP1$r0m\x1b\\", std::nullopt},
    {"\x1bP1\a2\x1b\\", std::nullopt},
    {"\x1b_Gi=1;OK\x1b\\", std::nullopt},
    {"\x1b^110\x1b\\", std::nullopt},
    {"\x1bX110\x1b\\", std::nullopt},
    {"\x1b]\a", std::nullopt},
    {"\x1bP", Sc(25), Settled::kByPause},  // Alt+Shift+P and Alt+Shift+X
    {"\x1bX", Sc(45), Settled::kByPause},
};

constexpr Sequence kUtf8Only[] = {
    {"\xc3\xa9", Ch(130)},
    {"\xe2\x94\x80", Ch(196)},
    {"\xe2\x82\xac", kUnshowable},
    {"\xf0\x9f\x98\x80", kUnshowable},
    {"\xc2\x9b"
     "A",
     Sc(scan::kUp)},
    {"\xc2\x9b"
     "6~",
     Sc(scan::kPgDn)},
    {"\xc2\x8fP", Sc(scan::kF1)},
    {"\xe2\x94", kUnshowable, kByPauseOrEsc},
    {"\xc2\x9d"
     "11;rgb:0/0/0\xc2\x9c",
     std::nullopt},
    {"\xc2\x90"
     "1$r\xc2\x9c",
     std::nullopt},
    {"\x1b]2;\xc5\x9c\x1b\\", std::nullopt},
};

constexpr Sequence kLatin1Only[] = {
    {"\xe9", Ch(130)},
    {"\xc7", Ch(128)},
    {"\xa0", Ch(255)},
    {"\xa4", kUnshowable},
    {"\x9b"
     "6~",
     Sc(scan::kPgDn)},
    {"\x8fP", Sc(scan::kF1)},
    {"\x9d"
     "11;rgb:0/0/0\a",
     std::nullopt},
    {"\x90"
     "1$r0m\x9c",
     std::nullopt},
    {"\x9f"
     "1\x9c",
     std::nullopt},
};

struct Chosen {
  Bytes bytes;
  std::optional<Key> key;
  Settled settled = Settled::kAtOnce;
};

// A byte below 128 other than ESC is a key of its own.
Chosen PickPlainByte(FuzzedDataProvider& input) {
  auto byte = static_cast<unsigned char>(input.ConsumeIntegral<std::uint8_t>() & 0x7F);
  if (byte == kEsc) byte = 'x';
  if (byte == 0) return {{byte}, Sc(scan::kCtrl2)};
  if (byte == 0x7F) return {{byte}, Ch(8)};
  return {{byte}, Ch(byte)};
}

// Alt with a letter, either case, or a digit: the key's scan code on a PC,
// whose letter rows start at 16, 30 and 44 and whose digits 1 to 0 at 120.
Chosen PickAltKey(FuzzedDataProvider& input) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890"};
  constexpr unsigned char kRowStarts[] = {16, 30, 44, 120};
  const std::size_t row = input.ConsumeIntegralInRange<std::size_t>(0, std::size(kRows) - 1);
  const std::size_t at = input.ConsumeIntegralInRange<std::size_t>(0, kRows[row].size() - 1);
  auto byte = static_cast<unsigned char>(kRows[row][at]);
  if (input.ConsumeBool() && byte >= 'a') byte = static_cast<unsigned char>(byte - 'a' + 'A');
  // ESC O is also the start of SS3, and ESC P and ESC X open strings, so only
  // the time-out settles Alt+Shift+O, P and X.
  Settled settled = Settled::kAtOnce;
  if (byte == 'O') settled = Settled::kByPauseOrEsc;
  if (byte == 'P' || byte == 'X') settled = Settled::kByPause;
  return {{kEsc, byte}, Sc(static_cast<unsigned char>(kRowStarts[row] + at)), settled};
}

void CheckKnownSequences(FuzzedDataProvider& input, bool utf8) {
  std::vector<Sequence> table(std::begin(kEitherSet), std::end(kEitherSet));
  if (utf8) {
    table.insert(table.end(), std::begin(kUtf8Only), std::end(kUtf8Only));
  } else {
    table.insert(table.end(), std::begin(kLatin1Only), std::end(kLatin1Only));
  }

  // The time-out may run out after any sequence, and must after one that only
  // it can settle, unless the next begins with ESC, which settles most of them.
  std::vector<Burst> bursts;
  std::vector<Key> expected;
  Bytes run;
  Settled settled = Settled::kAtOnce;
  while (input.remaining_bytes() > 0) {
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, table.size() + 1);
    Chosen chosen;
    if (pick == table.size()) {
      chosen = PickPlainByte(input);
    } else if (pick == table.size() + 1) {
      chosen = PickAltKey(input);
    } else {
      chosen = {{table[pick].bytes.begin(), table[pick].bytes.end()},
                table[pick].key,
                table[pick].settled};
    }
    if (chosen.key) expected.push_back(*chosen.key);
    const bool pause = input.ConsumeBool();
    const bool needs_pause = settled == Settled::kByPause ||
                             (settled == Settled::kByPauseOrEsc && chosen.bytes.front() != kEsc);
    if (!run.empty() && (needs_pause || pause)) {
      bursts.push_back(Cut(run, input));
      run.clear();
    }
    run.insert(run.end(), chosen.bytes.begin(), chosen.bytes.end());
    settled = chosen.settled;
  }
  bursts.push_back(Cut(run, input));
  Require(DecodeInPieces(bursts, utf8, false).keys == expected, "one key per known sequence");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const bool utf8 = input.ConsumeBool();
  const bool known_sequences = input.ConsumeBool();
  const bool expect_report = input.ConsumeBool();
  if (known_sequences) {
    CheckKnownSequences(input, utf8);
  } else {
    CheckAnyBytes(input, utf8, expect_report);
  }
  return 0;
}
