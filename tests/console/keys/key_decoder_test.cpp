/*
 * Feeds raw terminal bytes to KeyDecoder and compares the keys that come out with expected ones.
 * The table tests go through ExpectDecodes, which runs a row through Decode once per piece length,
 * so a row also checks that the cuts between Feed calls do not matter. Decode plays the time-out
 * by calling Expire after a burst, so nothing here waits on a clock. The tests of Pending and of
 * cursor reports drive a decoder by hand, since they ask it for more than keys. The random test
 * has no expected keys and compares decodings with each other.
 */
#include "console/keys/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace tavrin::console {

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Key, outside the anonymous one below. Without the casts a code would be streamed as a raw
// character, often a control code.
void PrintTo(const Key& key, std::ostream* os) {
  *os << "Key{" << static_cast<int>(key.code) << ", " << static_cast<int>(key.scan) << "}";
}

namespace {

using namespace std::string_literals;

Key Ch(unsigned char code) {
  return {code, 0};
}
Key Scan(unsigned char scan) {
  return {0, scan};
}
// A character without a code to show still gives this one key, so the tables can count such
// characters instead of seeing nothing.
const Key kUnshowable{0, 0};

// New keys are added behind those already in `keys`, so one deque can collect the result of many
// calls. The length is passed along because the bytes may contain NUL.
void Feed(KeyDecoder& decoder, const std::string& bytes, std::deque<Key>& keys) {
  decoder.Feed({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, keys);
}

// Each burst arrives in pieces of `piece` bytes; after it the time-out runs out.
std::vector<Key> Decode(const std::vector<std::string>& bursts, bool utf8, std::size_t piece) {
  // One decoder serves all bursts, so any state left over from one burst would show in the keys of
  // the next.
  KeyDecoder decoder(utf8);
  std::deque<Key> keys;
  for (const std::string& burst : bursts) {
    // `piece` must be at least 1, or the loop would not end. substr shortens the last piece: 5
    // bytes in pieces of 2 arrive as 2, 2 and 1.
    for (std::size_t at = 0; at < burst.size(); at += piece) {
      Feed(decoder, burst.substr(at, piece), keys);
    }
    if (decoder.Pending()) decoder.Expire(keys);
    EXPECT_FALSE(decoder.Pending());
  }
  return {keys.begin(), keys.end()};
}

// Makes control bytes readable in failure messages: the bursts ESC and "a" become "\x1b | time-out
// | a". A blank is escaped too, as \x20, so that it stands out from the separator.
std::string Printable(const std::vector<std::string>& bursts) {
  std::string text;
  for (const std::string& burst : bursts) {
    if (!text.empty()) text += " | time-out | ";
    for (const char c : burst) {
      // Where char is signed, 0xC3 would reach the format as a negative int and print as ffffffc3,
      // cut short by the buffer; the cast keeps it at two digits.
      const auto byte = static_cast<unsigned char>(c);
      if (byte > 32 && byte < 127) {
        text += c;
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
        text += escaped;
      }
    }
  }
  return text;
}

// `keys` is the joined result of all bursts, with a time-out after each burst that leaves the
// decoder pending.
struct Case {
  std::vector<std::string> bursts;
  std::vector<Key> keys;
};

// However the bytes are cut into Feed calls, the keys are the same.
void ExpectDecodes(const std::vector<Case>& cases, bool utf8 = true) {
  for (const Case& c : cases) {
    SCOPED_TRACE(Printable(c.bursts));
    // Starting from 1 gives even a row of empty bursts one run. At `longest` every burst arrives
    // whole; a row with "\033[A" runs with pieces of 1, 2 and 3.
    std::size_t longest = 1;
    for (const std::string& burst : c.bursts) longest = std::max(longest, burst.size());
    for (std::size_t piece = 1; piece <= longest; ++piece) {
      EXPECT_EQ(Decode(c.bursts, utf8, piece), c.keys) << "fed in pieces of " << piece;
    }
  }
}

// DEL and BS both become 8, while CR and LF stay apart. The NUL row needs the s suffix: a plain
// literal would end at the NUL and give an empty burst.
TEST(KeyDecoder, PlainBytes) {
  ExpectDecodes({
      {{"aQ5 ~"}, {Ch('a'), Ch('Q'), Ch('5'), Ch(' '), Ch('~')}},
      {{"\r"}, {Ch(13)}},
      {{"\n"}, {Ch(10)}},
      {{"\x7f\b"}, {Ch(8), Ch(8)}},
      {{"\t"}, {Ch(9)}},
      {{"\x01\x03\x1a"}, {Ch(1), Ch(3), Ch(26)}},
      {{"\x1c"}, {Ch(28)}},
      {{"\0"s}, {Scan(3)}},
  });
}

// An escape becomes a key at the time-out, or at once when another escape follows, which may then
// open a sequence of its own. The burst border matters: "\033" and "a" apart are two keys, but
// "\033a" in one burst is Alt+A.
TEST(KeyDecoder, EscapeKey) {
  ExpectDecodes({
      {{"\033"}, {Ch(27)}},
      {{"\033\033"}, {Ch(27), Ch(27)}},
      {{"\033\033[A"}, {Ch(27), Scan(72)}},
      {{"\033", "a"}, {Ch(27), Ch('a')}},
      {{"\033", "\033"}, {Ch(27), Ch(27)}},
  });
}

// The spellings differ by introducer (CSI or SS3) and by ending (a letter, or a number with ~),
// but must meet in one scan code. The modifier 1 in "\033[1;1A" means that none is held.
TEST(KeyDecoder, CursorAndEditingKeysAsEachTerminalSendsThem) {
  ExpectDecodes({
      {{"\033[A\033[B\033[C\033[D"}, {Scan(72), Scan(80), Scan(77), Scan(75)}},
      {{"\033OA\033OB\033OC\033OD"}, {Scan(72), Scan(80), Scan(77), Scan(75)}},
      {{"\033[H\033[F\033OH\033OF"}, {Scan(71), Scan(79), Scan(71), Scan(79)}},
      {{"\033[1~\033[4~\033[7~\033[8~"}, {Scan(71), Scan(79), Scan(71), Scan(79)}},
      {{"\033[5~\033[6~\033[2~\033[3~"}, {Scan(73), Scan(81), Scan(82), Scan(83)}},
      {{"\033[1;1A"}, {Scan(72)}},
      {{"\033[E\033OE\033[G"}, {Scan(76), Scan(76), Scan(76)}},
      {{"\033[Z"}, {Scan(15)}},
  });
}

// The numbers before ~ have gaps: 15 is F5 but 17 is F6, and 21 is F10 but 23 is F11. In "\033[[A"
// the second bracket must not end the sequence, although it could be a final byte, or the A would
// be typed.
TEST(KeyDecoder, FunctionKeys) {
  ExpectDecodes({
      {{"\033OP\033OQ\033OR\033OS"}, {Scan(59), Scan(60), Scan(61), Scan(62)}},
      {{"\033[11~\033[12~\033[13~\033[14~\033[15~"},
       {Scan(59), Scan(60), Scan(61), Scan(62), Scan(63)}},
      {{"\033[[A\033[[B\033[[C\033[[D\033[[E"}, {Scan(59), Scan(60), Scan(61), Scan(62), Scan(63)}},
      {{"\033[17~\033[18~\033[19~\033[20~\033[21~"},
       {Scan(64), Scan(65), Scan(66), Scan(67), Scan(68)}},
      {{"\033[23~\033[24~"}, {Scan(133), Scan(134)}},
  });
}

// Apart from X, which stands for =, the final byte is the character's code plus 64: p is 112 and
// gives 48, the digit 0; M is 77 and gives 13.
TEST(KeyDecoder, KeypadInApplicationMode) {
  ExpectDecodes({
      {{"\033OM"}, {Ch(13)}},
      {{"\033Op\033Oq\033Ox\033Oy"}, {Ch('0'), Ch('1'), Ch('8'), Ch('9')}},
      {{"\033Ok\033Om\033Oj\033Oo"}, {Ch('+'), Ch('-'), Ch('*'), Ch('/')}},
      {{"\033On\033Ol\033OX"}, {Ch('.'), Ch(','), Ch('=')}},
  });
}

// Upper and lower case give the same code, as it names the key. "\033o" is a whole key, while a
// capital O could also begin SS3. An octal escape ends after three digits, so "\0331" is ESC and
// then 1.
TEST(KeyDecoder, AltWithLetterOrDigit) {
  ExpectDecodes({
      {{"\033q\033Q\033p"}, {Scan(16), Scan(16), Scan(25)}},
      {{"\033a\033l\033z\033m"}, {Scan(30), Scan(38), Scan(44), Scan(50)}},
      {{"\033o"}, {Scan(24)}},
      {{"\0331\0339\0330"}, {Scan(120), Scan(128), Scan(129)}},
  });
}

// The codes a PC keyboard gives: Alt outweighs Ctrl, and Ctrl outweighs Shift.
TEST(KeyDecoder, ModifiedKeysGiveTheirPcCodes) {
  // The modifier parameter is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. So 6 is Ctrl+Shift and
  // gives F1 the Ctrl code 94, while 4 and 8 both include Alt and give 104. Shift leaves the
  // cursor and editing keys at their plain codes.
  ExpectDecodes({
      {{"\033[1;2P\033[1;5P\033[1;3P"}, {Scan(84), Scan(94), Scan(104)}},      // F1
      {{"\033[21;2~\033[21;5~\033[21;3~"}, {Scan(93), Scan(103), Scan(113)}},  // F10
      {{"\033[23;2~\033[24;2~\033[23;5~"}, {Scan(135), Scan(136), Scan(137)}},
      {{"\033[24;5~\033[23;3~\033[24;3~"}, {Scan(138), Scan(139), Scan(140)}},
      {{"\033[1;6P\033[1;8P\033[1;4P"}, {Scan(94), Scan(104), Scan(104)}},
      {{"\033O2Q\033O5S"}, {Scan(85), Scan(97)}},  // old xterm's SS3 form
      {{"\033[1;5D\033[1;5C\033[1;5F\033[6;5~\033[1;5H\033[5;5~"},
       {Scan(115), Scan(116), Scan(117), Scan(118), Scan(119), Scan(132)}},
      {{"\033[1;6D\033[4;5~\033[1;5~"}, {Scan(115), Scan(117), Scan(119)}},
      {{"\033[1;2A\033[1;2D\033[5;2~\033[3;2~"}, {Scan(72), Scan(75), Scan(73), Scan(83)}},
      {{"\033-\033="}, {Scan(130), Scan(131)}},
  });
}

// Each is followed by "x" to show that decoding goes on after it.
TEST(KeyDecoder, CombinationsWithoutMeaningGiveNoKey) {
  // A sequence without a key must still be swallowed whole, or its tail would be typed. In
  // "\033[2$x" the $ has to end the sequence, though $ is an intermediate byte in the general CSI
  // form and would make x the final byte.
  ExpectDecodes({
      {{"\033[1;5Ax"}, {Ch('x')}},                     // Ctrl+Up
      {{"\033[1;5Bx\033[2;5~x"}, {Ch('x'), Ch('x')}},  // Ctrl+Down, Ctrl+Ins
      {{"\033[1;3Ax\033[6;3~x"}, {Ch('x'), Ch('x')}},  // Alt+Up, Alt+PgDn
      {{"\033[1;9Px\033[1;2Ex"}, {Ch('x'), Ch('x')}},  // Meta+F1, Shift+keypad 5
      {{"\033[1;2Rx"}, {Ch('x')}},  // Shift+F3, which a late cursor report also looks like
      {{"\033[25~x"}, {Ch('x')}},   // F13, Shift+F3 on rxvt
      {{"\033[2$x"}, {Ch('x')}},    // rxvt Shift+Ins
      {{"\033[2^x"}, {Ch('x')}},    // rxvt Ctrl+Ins
      {{"\033Oax"}, {Ch('x')}},     // rxvt Ctrl+Up
      {{"\033O5Ax"}, {Ch('x')}},    // old xterm Ctrl+Up
      {{"\033\x7fx"}, {Ch('x')}},   // Alt+Backspace
      {{"\033\bx"}, {Ch('x')}},     // Alt+Backspace sent as BS
      {{"\033,x\033 x"}, {Ch('x'), Ch('x')}},  // Alt with punctuation
      {{"\033\rx"}, {Ch('x')}},                // Alt+Enter
      {{"\033[97;5ux"}, {Ch('x')}},            // a key in the kitty protocol
      {{"\033[27;5;9~x"}, {Ch('x')}},          // xterm's modifyOtherKeys
      {{"\033[99~\033[Yx"}, {Ch('x')}},
  });
}

TEST(KeyDecoder, TerminalReportsGiveNoKey) {
  // An X10 mouse report has three raw bytes after its M, so they must be skipped by count, even
  // when they are 0xFF and not valid UTF-8. Of a bracketed paste only the brackets vanish; its
  // text is typed.
  ExpectDecodes({
      {{"\033[I\033[Ox"}, {Ch('x')}},                  // focus in and out
      {{"\033[200~hi\033[201~"}, {Ch('h'), Ch('i')}},  // bracketed paste
      {{"\033[M !!x"}, {Ch('x')}},                     // X10 mouse
      {{"\033[M\xff\xff\xffx"}, {Ch('x')}},
      {{"\033[<0;12;5Mx\033[<0;12;5mx"}, {Ch('x'), Ch('x')}},  // SGR mouse
      {{"\033[?62;1;6cx"}, {Ch('x')}},                         // device attributes
      {{"\033[12;40Rx"}, {Ch('x')}},                           // a cursor report nobody asked for
  });
}

// A reply meant for another program, or a terminal's unasked report, is
// passed over whole; each is followed by a key to show that decoding goes on.
TEST(KeyDecoder, TerminalStringsGiveNoKey) {
  // Together with the x that follows it, this makes a body of exactly kMaxStringLength bytes: x is
  // the last byte swallowed and y is a key again.
  const std::string bound(KeyDecoder::kMaxStringLength - 1, '1');
  // Some literals are split because a hex escape takes in every hex digit behind it: "\x9d11"
  // would be one escape too large for a char.
  ExpectDecodes({
      {{"\033]11;rgb:1e1e/1e1e/1e1e\ax"}, {Ch('x')}},      // OSC colour reply, BEL
      {{"\033]10;rgb:ffff/ffff/ffff\033\\x"}, {Ch('x')}},  // and ST
      {{"\033]2;\xc5\x9c\xc2\xa0\033\\x"}, {Ch('x')}},     // 0x9C within a character
      {{"\033P1$r0m\033\\5"}, {Ch('5')}},                  // DCS, a setting's report
      {{"\033P>|term 1.0\033\\5"}, {Ch('5')}},
      {{"\033P1\a2\033\\x"}, {Ch('x')}},     // BEL ends only OSC
      {{"\033_Gi=1;OK\033\\x"}, {Ch('x')}},  // APC
      {{"\033^110\033\\x"}, {Ch('x')}},      // PM
      {{"\033X110\033\\x"}, {Ch('x')}},      // SOS
      {{"\033]\a\033P\033\\x"}, {Ch('x')}},  // empty ones
      {{"\xc2\x9d"
        "11;rgb:0/0/0\xc2\x9cx"},
       {Ch('x')}},  // C1 forms in UTF-8
      {{"\xc2\x90"
        "1$r\xc2\x9cx\xc2\x9f"
        "1\xc2\x9cx"},
       {Ch('x'), Ch('x')}},
      {{"\033]11;rgb\033[Ax"}, {Scan(72), Ch('x')}},  // another sequence ends it
      {{"\033]11;rgb\033\033[A"}, {Ch(27), Scan(72)}},
      {{"\033\\x\xc2\x9cx"}, {Ch('x'), Ch('x')}},  // a terminator alone
      {{"\033P" + bound + "xy"}, {Ch('y')}},       // the length bound
  });
}

TEST(KeyDecoder, TerminalStringsAsC1ControlsWhenNotUtf8) {
  // Here a byte 0x9C ends the string even right after 0xE9, as no byte is part of a longer
  // character. An escape before a C1 introducer is a key of its own, not part of it.
  ExpectDecodes(
      {
          {{"\x9d"
            "11;rgb:0/0/0\ax"},
           {Ch('x')}},
          {{"\x9d"
            "2;\xe9\x9cx"},
           {Ch('x')}},
          {{"\x90"
            "1$r0m\x9c"
            "5\x9f"
            "1\x9c"
            "5"},
           {Ch('5'), Ch('5')}},
          {{"\x9e"
            "1\033\\x\x98"
            "1\x9cx"},
           {Ch('x'), Ch('x')}},
          {{"\033\x9d"
            "0\ax"},
           {Ch(27), Ch('x')}},
          {{"\x9cx"}, {Ch('x')}},
      },
      false);
}

// The introducers of DCS and SOS are also what Alt+Shift+P and Alt+Shift+X
// send: alone until the time-out, they are those keys.
TEST(KeyDecoder, StringsCutShortByTheTimeOutLeakNothing) {
  // Once a body byte has come, the time-out drops the string and its introducer is no longer a
  // key. An escape at the end may be half of a terminator, so it is dropped with the string
  // instead of giving Ch(27).
  ExpectDecodes({
      {{"\033]11;rgb:1e1e", "x"}, {Ch('x')}},
      {{"\033P1$r", "5"}, {Ch('5')}},
      {{"\033]11;rgb\033", "x"}, {Ch('x')}},
      {{"\033P", "1"}, {Scan(25), Ch('1')}},
      {{"\033X", "\033p"}, {Scan(45), Scan(25)}},
      {{"\033]", "\033_", "\033^", "x"}, {Ch('x')}},
  });
}

// What arrives after the time-out is read afresh: "\033[" and then "A" gives the letter, not the
// cursor key.
TEST(KeyDecoder, SequencesCutShortByTheTimeOutLeakNothing) {
  ExpectDecodes({
      {{"\033["}, {}},
      {{"\033[", "A"}, {Ch('A')}},
      {{"\033[1;5"}, {}},
      {{"\033[15", "~"}, {Ch('~')}},
      {{"\033[["}, {}},
      {{"\033[M !"}, {}},
      {{"\033O"}, {Scan(24)}},  // Alt+Shift+O, only the wait tells
      {{"\033O5"}, {}},
  });
}

// The offending byte is not lost with the sequence but decoded anew. "\033O" before it still
// counts as Alt+Shift+O, whereas "\033O5" is already a cut-off sequence and gives nothing.
TEST(KeyDecoder, ByteThatCannotContinueASequenceStartsAfresh) {
  ExpectDecodes({
      {{"\033[\033[A"}, {Scan(72)}},
      {{"\033[1;\r"}, {Ch(13)}},
      {{"\033[[\r"}, {Ch(13)}},
      {{"\033[ 1"}, {Ch('1')}},  // a parameter after an intermediate byte
      {{"\033O\r"}, {Scan(24), Ch(13)}},
      {{"\033O5\r"}, {Ch(13)}},
  });
}

TEST(KeyDecoder, OverlongSequenceIsSkippedToItsEnd) {
  // Three times the limit makes sure that the skipping goes on well past the point where the
  // sequence became too long.
  const std::string digits(3 * KeyDecoder::kMaxSequenceLength, '1');
  ExpectDecodes({
      {{"\033[" + digits + "~x"}, {Ch('x')}},
      {{"\033[" + digits + "\r"}, {Ch(13)}},
      {{"\033[" + digits, "x"}, {Ch('x')}},
      {{"\033O" + digits + "Px"}, {Ch('x')}},
  });
}

TEST(KeyDecoder, Utf8Characters) {
  ExpectDecodes({
      {{"\xc3\xa9"}, {Ch(130)}},
      {{"\xe2\x94\x80\xe2\x94\x82"}, {Ch(196), Ch(179)}},
      {{"\xe2\x82\xac"}, {kUnshowable}},      // the euro sign
      {{"\xf0\x9f\x98\x80"}, {kUnshowable}},  // an emoji
      {{"\033\xc3\xa9x"}, {Ch('x')}},         // Alt with a character beyond ASCII
      {{"\xc2\x9b"
        "6~"},
       {Scan(81)}},  // CSI as a C1 control
  });
}

TEST(KeyDecoder, MalformedUtf8GivesOneUnshowableKeyPerBadRun) {
  // A lead byte and the valid continuations behind it form one bad run, so a cut-off "\xe2\x94"
  // gives one key. 0xA0 may not follow 0xED, so in the surrogate row each of the three bytes is a
  // run of its own.
  ExpectDecodes({
      {{"\x80"}, {kUnshowable}},
      {{"\xff\xfe"}, {kUnshowable, kUnshowable}},
      {{"\xc3"
        "a"},
       {kUnshowable, Ch('a')}},
      {{"\xe2\x94"
        "\033[A"},
       {kUnshowable, Scan(72)}},
      {{"\xe2\x94"}, {kUnshowable}},
      {{"\xc3", "\xa9"}, {kUnshowable, kUnshowable}},
      {{"\xc0\xaf"}, {kUnshowable, kUnshowable}},                   // overlong
      {{"\xed\xa0\x80"}, {kUnshowable, kUnshowable, kUnshowable}},  // surrogate
      {{"\xf4\x90\x80\x80"}, {kUnshowable, kUnshowable, kUnshowable, kUnshowable}},
  });
}

TEST(KeyDecoder, Latin1BytesWhenNotUtf8) {
  // The bytes of a UTF-8 é give two keys here, which shows that they are not joined. C1
  // introducers are single bytes in this mode.
  ExpectDecodes(
      {
          {{"\xe9\xfc\xc7"}, {Ch(130), Ch(129), Ch(128)}},
          {{"\xa0"}, {Ch(255)}},
          {{"\xa4\x80"}, {kUnshowable, kUnshowable}},  // no such glyph; a C1 control
          {{"\xc3\xa9"}, {kUnshowable, kUnshowable}},  // UTF-8 read as two Latin-1 bytes
          {{"\x9b"
            "6~\x8fP"},
           {Scan(81), Scan(59)}},  // CSI and SS3 as C1 controls
          {{"\033\x9b"
            "A"},
           {Ch(27), Scan(72)}},
          {{"\033\xe9x"}, {Ch('x')}},
      },
      false);
}

// A caller learns from Pending whether a time-out is needed. A false "no" would leave an escape
// unsettled, and a false "yes" would have it wait for nothing. An overlong sequence stays pending,
// as its end is still to come.
TEST(KeyDecoder, PendingWhileASequenceMayGoOn) {
  const struct {
    std::string bytes;
    bool pending;
  } kCases[] = {
      {"a", false},
      {"\033", true},
      {"\033[", true},
      {"\033[1;5", true},
      {"\033[A", false},
      {"\033O", true},
      {"\xc3", true},
      {"\xc3\xa9", false},
      {"\033[" + std::string(2 * KeyDecoder::kMaxSequenceLength, '1'), true},
      {"\033P", true},
      {"\033]11;rgb:0/0/0", true},
      {"\033]11;rgb:0/0/0\a", false},
      {"\033P1$r0m\033", true},
      {"\033P1$r0m\033\\", false},
  };
  for (const auto& c : kCases) {
    KeyDecoder decoder(true);
    std::deque<Key> keys;
    Feed(decoder, c.bytes, keys);
    EXPECT_EQ(decoder.Pending(), c.pending) << Printable({c.bytes});
  }
}

TEST(KeyDecoderCursorReport, ReplyIsKeptApartFromKeysTypedAroundIt) {
  const std::string bytes = "a\033[12;40Rb";
  for (std::size_t piece = 1; piece <= bytes.size(); ++piece) {
    KeyDecoder decoder(true);
    // This has to come before the reply's bytes: unasked, the same report is dropped.
    decoder.ExpectCursorReport();
    std::deque<Key> keys;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      Feed(decoder, bytes.substr(at, piece), keys);
    }
    EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), (std::vector<Key>{Ch('a'), Ch('b')}));
    EXPECT_EQ(decoder.TakeCursorReport(), (Position{12, 40}));
    // Taking the report also clears it, so a second call finds nothing.
    EXPECT_EQ(decoder.TakeCursorReport(), std::nullopt);
  }
}

TEST(KeyDecoderCursorReport, OnlyTheAwaitedReplyIsTaken) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  decoder.ExpectCursorReport();
  // One request covers one reply. The second report neither replaces the first position nor turns
  // into keys.
  Feed(decoder, "\033[3;4R\033[1;2R", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decoder.TakeCursorReport(), (Position{3, 4}));
  EXPECT_EQ(decoder.TakeCursorReport(), std::nullopt);
}

TEST(KeyDecoderCursorReport, LateReplyIsDiscarded) {
  KeyDecoder decoder(true);
  std::deque<Key> keys;
  decoder.ExpectCursorReport();
  // After this the reply is dropped like an unasked one, leaving neither a position nor stray
  // digits.
  decoder.StopExpectingCursorReport();
  Feed(decoder, "\033[3;4R", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decoder.TakeCursorReport(), std::nullopt);
}

// Bytes rich in the ones that start and continue sequences, so that every path
// of the decoder is taken with every possible cut.
TEST(KeyDecoder, AnyBytesDecodeTheSameHoweverTheyAreCut) {
  const unsigned char kLikely[] = {0x1B, '[',  'O',  '1',  '5',  ';',  '~',  'A',  'M',
                                   'P',  'R',  '$',  '[',  '<',  '?',  0x80, 0x8F, 0x9B,
                                   0xC2, 0xC3, 0xA9, 0xE2, 0xF0, 0xFF, '\r', 0,    0x7F};
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may give other values with another one.
  std::mt19937 random(20240521);
  // Of the 55 possible picks, 27 choose from kLikely and 28 lead to a random byte, so about half
  // the bytes are likely ones.
  std::uniform_int_distribution<std::size_t> pick(0, 2 * std::size(kLikely));
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::uniform_int_distribution<std::size_t> piece(1, 40);
  std::string bytes;
  for (int i = 0; i < 20000; ++i) {
    const std::size_t choice = pick(random);
    bytes += static_cast<char>(choice < std::size(kLikely) ? kLikely[choice] : any_byte(random));
  }
  for (const bool utf8 : {true, false}) {
    SCOPED_TRACE(utf8 ? "UTF-8" : "Latin-1");
    // One Feed call with everything is the yardstick. It is not checked itself, so this test finds
    // dependence on the cuts, not wrong keys.
    const std::vector<Key> whole = Decode({bytes}, utf8, bytes.size());
    EXPECT_EQ(Decode({bytes}, utf8, 1), whole);

    KeyDecoder decoder(utf8);
    std::deque<Key> keys;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t length = piece(random);
      Feed(decoder, bytes.substr(at, length), keys);
      at += length;
    }
    // Called without asking Pending, so this also relies on Expire adding no key when nothing is
    // open.
    decoder.Expire(keys);
    EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), whole);
  }
}

}  // namespace
}  // namespace tavrin::console
