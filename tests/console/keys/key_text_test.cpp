#include "console/keys/key_text.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/keys/key_decoder.hpp"

namespace tavrin::console {
namespace {

using namespace std::string_literals;

struct Case {
  std::string bytes;
  std::vector<Text> read;  // what ReadKey gives for the keys of `bytes`
  std::vector<Text> poll;  // what PollKey gives for the same keys
};

// ReadKey and PollKey take the same keys from the same decoder; they differ
// only after the 0 of a key without a character.
TEST(KeyText, ReadAndPollDifferOnlyInTheScanCode) {
  const Case cases[] = {
      {"q", {"q"}, {"q"}},
      {"\r\x03\x1b", {"\r", "\x03", "\x1b"}, {"\r", "\x03", "\x1b"}},
      {"\x1b[A", {"\0"s}, {"\0\x48"s}},
      {"\x1bOP\x1b[6~", {"\0"s, "\0"s}, {"\0\x3b"s, "\0\x51"s}},  // F1, PgDn (not "Q")
      {"\x1bq", {"\0"s}, {"\0\x10"s}},                            // Alt+Q
      {"1\x1b[15~2", {"1", "\0"s, "2"}, {"1", "\0\x3f"s, "2"}},   // F5 between digits
      {"\xc3\xa9", {"\x82"}, {"\x82"}},                           // é in code page 437
      {"\xe2\x82\xac", {"\0"s}, {"\0"s}},  // the euro sign: no code, no scan code
      {"\x00"s, {"\0"s}, {"\0\x03"s}},     // the NUL key, Ctrl+2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder decoder(true);
    std::deque<Key> keys;
    decoder.Feed({reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()}, keys);
    if (decoder.Pending()) decoder.Expire(keys);
    std::vector<Text> read;
    std::vector<Text> poll;
    for (const Key key : keys) {
      read.push_back(KeyText(key, KeyReading::kRead));
      poll.push_back(KeyText(key, KeyReading::kPoll));
    }
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(poll, c.poll);
  }
}

TEST(KeyText, ARedirectedByteIsItselfForBoth) {
  for (const int byte : {0, 27, int{'q'}, 255}) {
    const Key key{static_cast<unsigned char>(byte), 0};
    EXPECT_EQ(KeyText(key, KeyReading::kRead), Text(1, static_cast<char>(byte)));
    EXPECT_EQ(KeyText(key, KeyReading::kPoll), Text(1, static_cast<char>(byte)));
  }
}

}  // namespace
}  // namespace tavrin::console
