/*
 * Turns a key into an empty, one-character or two-character text.
 */
#include "console/keys/key_text.hpp"

#include "console/keys/scan_codes.hpp"

namespace tavrin::console {

Text KeyText(Key key, KeyReading reading) {
  if (reading == KeyReading::kPoll && key.code == 0 && key.scan == scan::kReadsOnly) return {};
  // A read drops the scan code, so a cursor key yields just NUL.
  if (reading == KeyReading::kRead || key.code != 0 || key.scan == scan::kNone) {
    return Text(1, static_cast<char>(key.code));
  }
  return Text{'\0', static_cast<char>(key.scan)};
}

}  // namespace tavrin::console
