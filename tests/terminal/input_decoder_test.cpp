/*
 * Feeds the terminal input decoder the bytes that terminals send and compares the key and mouse
 * events it gives. Time is a plain number of milliseconds passed to Feed and Expire, so the tests
 * reach the escape timeout without waiting. Two tables of byte sequences and expected events drive
 * the main tests, and the split test replays both, cut at each possible place. The remaining tests
 * cover held buttons, timeouts, malformed input and recovery after noise.
 */
#include "hosts/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace molvek {

// GoogleTest finds PrintTo through the namespace of its argument's type, so both overloads stand
// outside the unnamed namespace below, where that lookup would miss them.
void PrintTo(const HostKey& key, std::ostream* os) {
  char text[48];
  std::snprintf(text, sizeof text, "key %02Xh/%02Xh flags %02Xh", key.key.character, key.key.scan,
                key.shift_flags);
  *os << text;
}

void PrintTo(const HostMouse& mouse, std::ostream* os) {
  *os << "mouse buttons " << mouse.buttons << " at " << mouse.column << "," << mouse.row;
}

namespace {

// The span points into the caller's text and copies nothing. A literal passed here ends at its
// first zero byte, because that is how it becomes a string_view.
std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Feeds `text` at time 0 and lets any pending sequence time out.
std::vector<InputEvent> Decode(std::string_view text) {
  // A new decoder for each call, so no held button or half-read sequence carries over from one
  // case to the next.
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed(Bytes(text), 0, events);
  // Works as long as kEscapeTimeoutMs is at most 1000; with a longer timeout a pending Esc would
  // stay pending and its event would be missing.
  decoder.Expire(1000, events);
  return events;
}

InputEvent Key(uint8_t character, uint8_t scan, uint8_t flags = 0) {
  return HostKey{{character, scan}, flags};
}

// Columns and rows count from 0 here, while the reports count from 1: a report of 25;13 becomes
// column 24, row 12.
InputEvent Mouse(uint16_t buttons, int column, int row) { return HostMouse{buttons, column, row}; }

constexpr uint8_t kShift = kLeftShiftFlag;
constexpr uint8_t kCtrl = kCtrlFlag;
constexpr uint8_t kAlt = kAltFlag;

struct KeyCase {
  std::string_view bytes;
  InputEvent expected;
};

// A modifier parameter is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8: in "\x1B[1;5A" the 5
// is 1 + 4, so Ctrl with the up arrow, and a 9 counts as Alt. The zero byte needs its explicit
// length, or its string_view would be empty. Esc followed by "1" is written as two literals
// because a hex escape takes in all the hex digits after it. SplitReadsDecodeAlike replays these
// rows, so each must decode alike wherever it is cut.
const KeyCase kKeyCases[] = {
    // Characters as a US keyboard types them.
    {"y", Key('y', 0x15)},
    {"Y", Key('Y', 0x15, kShift)},
    {"n", Key('n', 0x31)},
    {"N", Key('N', 0x31, kShift)},
    {"a", Key('a', 0x1E)},
    {"z", Key('z', 0x2C)},
    {"m", Key('m', 0x32)},
    {"1", Key('1', 0x02)},
    {"0", Key('0', 0x0B)},
    {"!", Key('!', 0x02, kShift)},
    {")", Key(')', 0x0B, kShift)},
    {"=", Key('=', 0x0D)},
    {"+", Key('+', 0x0D, kShift)},
    {" ", Key(' ', 0x39)},
    {"`", Key('`', 0x29)},
    {"~", Key('~', 0x29, kShift)},
    {"'", Key('\'', 0x28)},
    {"\"", Key('"', 0x28, kShift)},
    {"\\", Key('\\', 0x2B)},
    {"|", Key('|', 0x2B, kShift)},
    {"[", Key('[', 0x1A)},
    {"}", Key('}', 0x1B, kShift)},
    {";", Key(';', 0x27)},
    {".", Key('.', 0x34)},
    {"?", Key('?', 0x35, kShift)},
    // Control characters.
    {"\r", Key(0x0D, 0x1C)},
    {"\n", Key(0x0A, 0x1C, kCtrl)},
    {"\x7F", Key(0x08, 0x0E)},
    {"\x08", Key(0x08, 0x0E)},
    {"\t", Key(0x09, 0x0F)},
    {"\x03", Key(0x03, 0x2E, kCtrl)},
    {"\x01", Key(0x01, 0x1E, kCtrl)},
    {"\x1A", Key(0x1A, 0x2C, kCtrl)},
    {std::string_view("\0", 1), Key(0x00, 0x03, kCtrl)},
    {"\x1F", Key(0x1F, 0x0C, kCtrl)},
    // Alt as an Esc prefix.
    {"\x1By", Key(0, 0x15, kAlt)},
    {"\x1BY", Key(0, 0x15, kAlt | kShift)},
    {"\x1B"
     "1",
     Key(0, 0x78, kAlt)},
    {"\x1B=", Key(0, 0x83, kAlt)},
    {"\x1B\x7F", Key(0, 0x0E, kAlt)},
    {"\x1B\r", Key(0, 0x1C, kAlt)},
    {"\x1B\t", Key(0, 0xA5, kAlt)},
    // Cursor keys in every common encoding.
    {"\x1B[A", Key(0, 0x48)},
    {"\x1B[B", Key(0, 0x50)},
    {"\x1B[C", Key(0, 0x4D)},
    {"\x1B[D", Key(0, 0x4B)},
    {"\x1BOA", Key(0, 0x48)},
    {"\x1BOB", Key(0, 0x50)},
    {"\x1BOC", Key(0, 0x4D)},
    {"\x1BOD", Key(0, 0x4B)},
    {"\x1B[1;2A", Key(0, 0x48, kShift)},
    {"\x1B[1;5A", Key(0, 0x8D, kCtrl)},
    {"\x1B[1;5D", Key(0, 0x73, kCtrl)},
    {"\x1B[1;3B", Key(0, 0xA0, kAlt)},
    {"\x1B[1;9C", Key(0, 0x9D, kAlt)},
    {"\x1BO5A", Key(0, 0x8D, kCtrl)},
    {"\x1B[a", Key(0, 0x48, kShift)},
    {"\x1BOd", Key(0, 0x73, kCtrl)},
    // Home, End and the editing block.
    {"\x1B[H", Key(0, 0x47)},
    {"\x1B[F", Key(0, 0x4F)},
    {"\x1BOH", Key(0, 0x47)},
    {"\x1BOF", Key(0, 0x4F)},
    {"\x1B[1~", Key(0, 0x47)},
    {"\x1B[7~", Key(0, 0x47)},
    {"\x1B[4~", Key(0, 0x4F)},
    {"\x1B[8~", Key(0, 0x4F)},
    {"\x1B[1;5F", Key(0, 0x75, kCtrl)},
    {"\x1B[1;5H", Key(0, 0x77, kCtrl)},
    {"\x1B[2~", Key(0, 0x52)},
    {"\x1B[3~", Key(0, 0x53)},
    {"\x1B[3;5~", Key(0, 0x93, kCtrl)},
    {"\x1B[3$", Key(0, 0x53, kShift)},
    {"\x1B[3^", Key(0, 0x93, kCtrl)},
    {"\x1B[5~", Key(0, 0x49)},
    {"\x1B[6~", Key(0, 0x51)},
    {"\x1B[6;5~", Key(0, 0x76, kCtrl)},
    // Function keys.
    {"\x1BOP", Key(0, 0x3B)},
    {"\x1BOS", Key(0, 0x3E)},
    {"\x1B[11~", Key(0, 0x3B)},
    {"\x1B[15~", Key(0, 0x3F)},
    {"\x1B[17~", Key(0, 0x40)},
    {"\x1B[21~", Key(0, 0x44)},
    {"\x1B[23~", Key(0, 0x85)},
    {"\x1B[24~", Key(0, 0x86)},
    {"\x1B[[A", Key(0, 0x3B)},
    {"\x1B[[E", Key(0, 0x3F)},
    {"\x1B[1;2P", Key(0, 0x54, kShift)},
    {"\x1BO2P", Key(0, 0x54, kShift)},
    {"\x1B[15;5~", Key(0, 0x62, kCtrl)},
    {"\x1B[24;3~", Key(0, 0x8C, kAlt)},
    {"\x1B[Z", Key(0, 0x0F, kShift)},
    // Keypad in application mode.
    {"\x1BOM", Key(0x0D, 0x1C)},
    {"\x1BOq", Key('1', 0x02)},
    // A code page 437 letter typed as UTF-8.
    {"\xC3\xA9", Key(0x82, 0)},
    {"\xE2\x96\x91", Key(0xB0, 0)},
};

TEST(InputDecoderTest, DecodesEveryKeyEncoding) {
  for (const KeyCase& test : kKeyCases) {
    // Comparing with a list of one event also fails a sequence that gives its key and then leaves
    // stray characters behind.
    EXPECT_EQ(Decode(test.bytes), std::vector<InputEvent>{test.expected})
        << "bytes: " << ::testing::PrintToString(std::string(test.bytes));
  }
}

TEST(InputDecoderTest, EveryPrintableCharacterHasItsOwnKey) {
  for (int byte = 0x20; byte < 0x7F; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    const std::vector<InputEvent> events = Decode(text);
    // Ends the test here on a wrong count, since events[0] below needs an event to read.
    ASSERT_EQ(events.size(), 1u) << text;
    const auto& key = std::get<HostKey>(events[0]);
    EXPECT_EQ(key.key.character, byte) << text;
    EXPECT_NE(key.key.scan, 0) << text;
    // Shift is the one flag a printable character may set; any other bit left after the mask
    // fails.
    EXPECT_EQ(key.shift_flags & ~kShift, 0) << text;
  }
}

struct MouseCase {
  std::string_view name;
  std::string_view bytes;
  // In the order of the reports; an empty list means that the bytes must give no event at all.
  std::vector<InputEvent> expected;
};

// In a report's button code the low two bits name the button (0 left, 1 middle, 2 right, 3 none),
// 4, 8 and 16 are modifiers, 32 is motion and 64 the wheel. So 35 is motion with no button, and 20
// is 16 + 4 on the left button. X10 adds 32 to the code and to both coordinates: \x20\x39\x2D is
// code 0 at 25;13. The urxvt form adds 32 to the code alone. Coordinates past the 80 by 25 screen
// stop at 79 and 24.
const std::vector<MouseCase>& MouseCases() {
  static const std::vector<MouseCase> cases = {
      {"sgr press, drag, release",
       "\x1B[<0;25;13M\x1B[<32;26;13M\x1B[<0;26;13m",
       {Mouse(kLeftButton, 24, 12), Mouse(kLeftButton, 25, 12), Mouse(0, 25, 12)}},
      {"sgr motion without buttons",
       "\x1B[<35;1;1M\x1B[<35;80;25M",
       {Mouse(0, 0, 0), Mouse(0, 79, 24)}},
      {"sgr reports beyond the screen kept on its edge",
       "\x1B[<0;120;13M\x1B[<35;40;60M",
       {Mouse(kLeftButton, 79, 12), Mouse(0, 39, 24)}},
      {"sgr right and middle buttons",
       "\x1B[<2;5;6M\x1B[<1;5;6M\x1B[<2;5;6m",
       {Mouse(kRightButton, 4, 5), Mouse(kRightButton | kMiddleButton, 4, 5),
        Mouse(kMiddleButton, 4, 5)}},
      {"sgr left and right together",
       "\x1B[<0;3;3M\x1B[<2;3;3M",
       {Mouse(kLeftButton, 2, 2), Mouse(kLeftButton | kRightButton, 2, 2)}},
      {"sgr modifier bits ignored", "\x1B[<20;3;4M", {Mouse(kLeftButton, 2, 3)}},
      {"sgr wheel ignored", "\x1B[<64;3;4M\x1B[<65;3;4M\x1B[<128;3;4M", {}},
      {"sgr lost release cleared by motion",
       "\x1B[<0;3;3M\x1B[<35;9;9M",
       {Mouse(kLeftButton, 2, 2), Mouse(0, 8, 8)}},
      {"sgr motion naming buttons not held",
       "\x1B[<32;5;5M\x1B[<34;6;5M\x1B[<33;7;5M",
       {Mouse(0, 4, 4), Mouse(0, 5, 4), Mouse(0, 6, 4)}},
      {"sgr drag keeps only the buttons pressed",
       "\x1B[<2;5;5M\x1B[<32;6;5M\x1B[<2;6;5m\x1B[<32;7;5M",
       {Mouse(kRightButton, 4, 4), Mouse(kRightButton, 5, 4), Mouse(0, 5, 4), Mouse(0, 6, 4)}},
      {"x10 press, drag, release",
       "\x1B[M\x20\x39\x2D\x1B[M\x40\x3A\x2D\x1B[M\x23\x3A\x2D",
       {Mouse(kLeftButton, 24, 12), Mouse(kLeftButton, 25, 12), Mouse(0, 25, 12)}},
      {"x10 motion without buttons", "\x1B[M\x43\x21\x21", {Mouse(0, 0, 0)}},
      {"x10 motion naming a button not held", "\x1B[M\x40\x21\x21", {Mouse(0, 0, 0)}},
      {"x10 wheel ignored", "\x1B[M\x60\x21\x21", {}},
      {"urxvt press and release",
       "\x1B[32;25;13M\x1B[35;25;13M",
       {Mouse(kLeftButton, 24, 12), Mouse(0, 24, 12)}},
      {"keys between reports",
       "\x1B[<0;2;2My\x1B[<0;2;2m",
       {Mouse(kLeftButton, 1, 1), Key('y', 0x15), Mouse(0, 1, 1)}},
  };
  return cases;
}

TEST(InputDecoderTest, DecodesMouseReports) {
  for (const MouseCase& test : MouseCases()) {
    EXPECT_EQ(Decode(test.bytes), test.expected) << test.name;
  }
}

// What terminals send (with any-event tracking and SGR reports on) for a move, a left
// click, moves, a drag with the left button, a right click and moves. Measured under Xvfb
// with xdotool: xterm 379, rxvt-unicode 9.30, st 0.9, mlterm 3.9, tmux 3.3a and screen 4.9
// in each of xterm and urxvt; VTE and kitty send xterm's codes. urxvt names the last button
// pressed in every later move (and -1 before the first press: 31).
struct TerminalReports {
  std::string_view terminal;
  // 35 is motion (32) plus 3 for no button. 31 lacks the motion bit altogether, yet it must still
  // give an event with no button held.
  int first_move;
  int left_drag;
  // In the urxvt rows this is 32, the same code as left_drag, so the code alone can't tell a move
  // after a click from a drag.
  int move_after_left;
  int move_after_right;
};

constexpr TerminalReports kTerminalReports[] = {
    {"xterm", 35, 32, 35, 35},
    {"urxvt", 31, 32, 32, 34},
    {"st", 35, 32, 35, 35},
    {"mlterm", 35, 32, 35, 35},
    {"VTE", 35, 32, 35, 35},
    {"kitty", 35, 32, 35, 35},
    {"tmux in xterm", 35, 32, 35, 35},
    {"tmux in urxvt", 31, 32, 32, 34},
    {"screen in xterm", 35, 32, 35, 35},
    {"screen in urxvt", 31, 32, 32, 34},
};

// Column and row count from 1, as on the wire. The final letter alone tells press from release:
// Sgr(0, 12, 5, true) gives "\x1B[<0;12;5m".
std::string Sgr(int code, int column, int row, bool release = false) {
  return "\x1B[<" + std::to_string(code) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + (release ? "m" : "M");
}

// A button is held from its press report to its release report, and nowhere else: the
// moves after a click press nothing, a drag holds the button it started with.
TEST(InputDecoderTest, ButtonsAreHeldFromPressToReleaseInEveryTerminal) {
  for (const TerminalReports& t : kTerminalReports) {
    const std::string bytes = Sgr(t.first_move, 10, 5) + Sgr(0, 12, 5) + Sgr(0, 12, 5, true) +
                              Sgr(t.move_after_left, 14, 5) + Sgr(t.move_after_left, 16, 6) +
                              Sgr(0, 18, 6) + Sgr(t.left_drag, 20, 6) + Sgr(0, 20, 6, true) +
                              Sgr(t.move_after_left, 21, 6) + Sgr(2, 22, 6) + Sgr(2, 22, 6, true) +
                              Sgr(t.move_after_right, 24, 7) + Sgr(t.move_after_right, 26, 7);
    // One entry for each of the thirteen reports above, in order. For urxvt, reports 3 and 6 both
    // carry code 32, but the first follows a release and must hold nothing, while the second
    // follows a press and must hold the left button. That works only if the decoder remembers
    // presses and releases and doesn't take the button from the move.
    const std::vector<uint16_t> held = {0, kLeftButton,  0, 0, 0, kLeftButton, kLeftButton, 0,
                                        0, kRightButton, 0, 0, 0};
    const std::vector<InputEvent> events = Decode(bytes);
    // The loop and events.back() below rely on this count, so a mismatch must end the test here.
    ASSERT_EQ(events.size(), held.size()) << t.terminal;
    for (size_t i = 0; i < held.size(); ++i) {
      const auto& mouse = std::get<HostMouse>(events[i]);
      EXPECT_EQ(mouse.buttons, held[i]) << t.terminal << ", report " << i;
    }
    const auto& last = std::get<HostMouse>(events.back());
    // The last move was sent to 26;7, counted from 1.
    EXPECT_EQ(last.column, 25) << t.terminal;
    EXPECT_EQ(last.row, 6) << t.terminal;
  }
}

TEST(InputDecoderTest, TracksButtonsHeldAcrossCalls) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed(Bytes("\x1B[<0;5;5M"), 0, events);
  EXPECT_EQ(decoder.ButtonsHeld(), kLeftButton);
  decoder.Feed(Bytes("\x1B[<2;5;5M"), 100, events);
  EXPECT_EQ(decoder.ButtonsHeld(), kLeftButton | kRightButton);
  // Letting go of the left button must clear its bit alone; the right button, pressed 100 ms
  // earlier, stays held.
  decoder.Feed(Bytes("\x1B[<0;5;5m"), 200, events);
  EXPECT_EQ(decoder.ButtonsHeld(), kRightButton);
}

// Every split point of every sequence must give what the whole sequence gives, even when
// the second piece comes a little later.
TEST(InputDecoderTest, SplitReadsDecodeAlike) {
  std::vector<std::string_view> inputs;
  for (const KeyCase& test : kKeyCases) inputs.push_back(test.bytes);
  for (const MouseCase& test : MouseCases()) inputs.push_back(test.bytes);
  for (std::string_view input : inputs) {
    const std::vector<InputEvent> whole = Decode(input);
    // Both pieces hold at least one byte, so inputs of a single byte are not split at all.
    for (size_t split = 1; split < input.size(); ++split) {
      InputDecoder decoder;
      std::vector<InputEvent> events;
      decoder.Feed(Bytes(input.substr(0, split)), 0, events);
      // One millisecond before the deadline nothing may be given up yet. With "\x1By" cut after
      // the Esc, an early Esc here would turn Alt+Y into two keys.
      decoder.Expire(kEscapeTimeoutMs - 1, events);
      decoder.Feed(Bytes(input.substr(split)), kEscapeTimeoutMs - 1, events);
      decoder.Expire(1000, events);
      // Feed and Expire append to events, so it now holds what both pieces gave together.
      EXPECT_EQ(events, whole) << ::testing::PrintToString(std::string(input)) << " split at "
                               << split;
    }
  }
}

TEST(InputDecoderTest, LoneEscBecomesEscAfterTimeout) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  // With nothing pending there is no deadline, so a caller has no timeout to wait for; the same
  // must hold again once the Esc has been given.
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
  decoder.Feed(Bytes("\x1B"), 100, events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(decoder.Deadline(), 100 + kEscapeTimeoutMs);
  decoder.Expire(100 + kEscapeTimeoutMs - 1, events);
  EXPECT_TRUE(events.empty());
  // The deadline itself counts as expired: the Esc comes at exactly 100 + kEscapeTimeoutMs, not
  // one millisecond later.
  decoder.Expire(100 + kEscapeTimeoutMs, events);
  EXPECT_EQ(events, std::vector<InputEvent>{Key(0x1B, 0x01)});
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
}

TEST(InputDecoderTest, LateByteAfterEscIsAKeyOfItsOwn) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed(Bytes("\x1B"), 0, events);
  // No Expire comes between, so Feed must itself time out the pending Esc before it reads the new
  // byte. One millisecond earlier the same two bytes would be Alt+Y.
  decoder.Feed(Bytes("y"), kEscapeTimeoutMs, events);
  EXPECT_EQ(events, (std::vector<InputEvent>{Key(0x1B, 0x01), Key('y', 0x15)}));
}

// What a timeout gives depends on how far the sequence got. Esc and one more character can be a
// key typed with Alt, so "\x1B[" becomes Alt+[ and "\x1BO" Alt+Shift+O. Once parameters or report
// bytes have followed, it can only be a broken sequence, and it is dropped without an event.
TEST(InputDecoderTest, EscPrefixesThatTimeOut) {
  EXPECT_EQ(Decode("\x1B\x1B"), (std::vector<InputEvent>{Key(0x1B, 0x01), Key(0x1B, 0x01)}));
  EXPECT_EQ(Decode("\x1B["), std::vector<InputEvent>{Key(0, 0x1A, kAlt)});
  EXPECT_EQ(Decode("\x1BO"), std::vector<InputEvent>{Key(0, 0x18, kAlt | kShift)});
  EXPECT_EQ(Decode("\x1B[1;"), std::vector<InputEvent>{});
  EXPECT_EQ(Decode("\x1B[<0;5"), std::vector<InputEvent>{});
  EXPECT_EQ(Decode("\x1B[M\x20"), std::vector<InputEvent>{});
  EXPECT_EQ(Decode("\x1B]"), std::vector<InputEvent>{Key(0, 0x1B, kAlt)});
  EXPECT_EQ(Decode("\x1B]4;15;rgb:ff"), std::vector<InputEvent>{});
}

TEST(InputDecoderTest, DropsUnknownAndMalformedInput) {
  // Each input ends in x, so a decoder that lets part of the bad sequence through fails, and so
  // does one that swallows the key after it.
  const std::vector<InputEvent> just_x = {Key('x', 0x2D)};
  // The cases hold views, so this string needs a name to outlive the loop. Its 500 digits make one
  // parameter far too long for an int, and the sequence must still end at its A.
  const std::string overlong = "\x1B[" + std::string(500, '9') + "Ax";
  const std::string_view cases[] = {
      "\x1B[?1;2cx",                          // device attributes
      "\x1B]4;15;rgb:ffff/ffff/ffff\x07x",    // a colour report ended by BEL
      "\x1B]4;15;rgb:ffff/ffff/ffff\x1B\\x",  // and by ESC backslash
      "\x1B[1;2;3;4;5Ax",                     // too many parameters
      "\x1B[1:2Ax",                           // sub-parameters
      "\x1B[99~x",                            // unknown editing key
      "\x1B[ Ax",                             // intermediate byte
      "\x1B[<0;5Mx",                          // mouse report with a missing coordinate
      "\x1B[<0;5;5;5Mx",                      // mouse report with an extra parameter
      "\x1B[[Zx",                             // Linux console key out of range
      "\x1BO!x",                              // SS3 with a byte that ends nothing
      "\x80\xBF\xFFx",                        // stray UTF-8 continuation and invalid bytes
      "\xE2\x82\xACx",                        // euro sign: not in the code page
      "\xC3x",                                // truncated UTF-8 character
      overlong,
  };
  for (std::string_view input : cases) {
    EXPECT_EQ(Decode(input), just_x) << ::testing::PrintToString(std::string(input));
  }
}

// A control byte ends the unfinished sequence without an event and is then read for itself: the
// carriage return is Enter, and an Esc starts a new sequence, even inside an Esc ] string, where
// Esc and a backslash would have ended it.
TEST(InputDecoderTest, ControlByteInsideSequenceAbortsIt) {
  EXPECT_EQ(Decode("\x1B[1\r"), std::vector<InputEvent>{Key(0x0D, 0x1C)});
  EXPECT_EQ(Decode("\x1B[1\x1B[B"), std::vector<InputEvent>{Key(0, 0x50)});
  EXPECT_EQ(Decode("\x1B]4;1\x1B[B"), std::vector<InputEvent>{Key(0, 0x50)});
}

// Whatever came before, once the pending part has timed out the next key decodes right.
TEST(InputDecoderTest, RecoversFromRandomBytes) {
  // A fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 500; ++round) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    std::string noise(random() % 64, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    // Pieces of seven bytes cut sequences across calls; substr shortens the last piece, and empty
    // noise feeds nothing.
    for (size_t at = 0; at < noise.size(); at += 7) {
      decoder.Feed(Bytes(std::string_view(noise).substr(at, 7)), 0, events);
    }
    decoder.Expire(kEscapeTimeoutMs, events);
    // What the noise decoded to doesn't matter, so it is thrown away. The expiry above must have
    // left nothing pending, or the Esc [ B below would be read as part of it.
    events.clear();
    decoder.Feed(Bytes("\x1B[B"), kEscapeTimeoutMs, events);
    EXPECT_EQ(events, std::vector<InputEvent>{Key(0, 0x50)});
  }
}

}  // namespace
}  // namespace molvek
