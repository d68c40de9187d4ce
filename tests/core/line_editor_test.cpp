// The one-line field: its look, its keys and how it ends.
#include "program/input/line_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/program.h"

namespace molvek {
namespace {

// Checks the one-line input field by scripting keys, running EditLine and reading the result, the
// screen and the flags afterwards. Edit runs a field to its end; EditUntilScriptEnds lets the
// script run dry, so that the open field can be seen with its marker. The machine and the editor
// last through a test, so a second field starts empty but inherits EditEscaped and whatever keys
// the script still holds.
constexpr uint8_t kFieldAttr = 0x31;
constexpr uint8_t kMarkerAttr = 0x3C;   // (31h AND 70h) OR 0Ch
constexpr uint16_t kSentinel = 0x5A2A;  // "*" in 5Ah: a cell the field must not touch

class LineEditorTest : public ::testing::Test {
 protected:
  LineEditorTest() {
    // The cells just before and after a ten-cell field at column 21.
    machine.Video()[Index(20, 14)] = kSentinel;
    machine.Video()[Index(31, 14)] = kSentinel;
  }

  // Turns a column and row counted from 1 into a cell index: column 20 of row 14 gives 13 * 80 +
  // 19 = 1059.
  static size_t Index(int column, int row) {
    return static_cast<size_t>((row - 1) * 80 + column - 1);
  }

  // A ten-cell field at column 21 of row 14 with its prompt at column 17 of row 12.
  std::string Edit(int16_t limit = 10) {
    // Not empty, so a test that expects "" proves that EditLine cleared the string itself.
    std::string result = "stale";
    // EditLine takes the row before the column, for the prompt and for the field; Index, AttrAt
    // and the mouse calls take the column first.
    editor.EditLine(0x36, 12, 17, kFieldAttr, 14, 21, limit, " Enter Name Please ", result);
    return result;
  }
  // Runs the field until the script is used up (the field still open).
  void EditUntilScriptEnds(int16_t limit = 10) { EXPECT_THROW(Edit(limit), ScriptEnded); }

  std::string FieldText() const { return machine.RowText(14).substr(20, 10); }
  // Two hex digits a cell: column 21 starts at digit 40, and ten cells take 20 digits.
  std::string FieldAttributes() const { return machine.RowAttributes(14).substr(40, 20); }
  bool SentinelsIntact() const {
    return machine.Video()[Index(20, 14)] == kSentinel &&
           machine.Video()[Index(31, 14)] == kSentinel;
  }

  void Keys(std::initializer_list<KeyWord> keys) {
    for (KeyWord key : keys) machine.Key(key);
  }

  HeadlessMachine machine;
  Program program{machine};
  LineEditor& editor = program.line_editor;
};

const KeyWord kEnterKey{13, scan::kEnter};
const KeyWord kEscKey{27, scan::kEsc};
const KeyWord kBackspaceKey{8, scan::kBackspace};
const KeyWord kDeleteKey{0, scan::kDelete};
const KeyWord kEndKey{0, scan::kEnd};
const KeyWord kUpKey{0, scan::kUp};
const KeyWord kDownKey{0, scan::kDown};

// Gives the first attribute once and the other rest_count times, as hex digits: Attrs(0x3C, 0x31,
// 9) is "3C" and nine times "31", the ten cells of a field. With a count of 0 the second attribute
// has no effect.
std::string Attrs(uint8_t first, uint8_t rest, int rest_count) {
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", first);
  std::string text = digits;
  std::snprintf(digits, sizeof digits, "%02X", rest);
  for (int i = 0; i < rest_count; ++i) text += digits;
  return text;
}

TEST_F(LineEditorTest, FreshFieldShowsPromptMarkerAndEmptyCells) {
  EditUntilScriptEnds();
  EXPECT_EQ(machine.RowText(12).substr(16, 19), " Enter Name Please ");
  EXPECT_EQ(machine.RowAttributes(12).substr(32, 38), Attrs(0x36, 0x36, 18));
  // A hex escape in a string takes in every hex digit that follows it. "_" is none, so the marker
  // ends there; a digit or a letter from a to f would need a split string.
  EXPECT_EQ(FieldText(), "\x19_________");
  EXPECT_EQ(FieldAttributes(), Attrs(kMarkerAttr, kFieldAttr, 9));
  EXPECT_TRUE(SentinelsIntact());
}

TEST_F(LineEditorTest, TypingMovesTheMarker) {
  machine.Type("abcdefghi");
  EditUntilScriptEnds();
  EXPECT_EQ(FieldText(), "abcdefghi\x19");
  // Nine cells in the field attribute, then the marker alone in the tenth.
  EXPECT_EQ(FieldAttributes(), Attrs(kFieldAttr, kFieldAttr, 8) + Attrs(kMarkerAttr, 0, 0));
}

TEST_F(LineEditorTest, FullFieldHasNoMarkerAndBeepsOnMoreCharacters) {
  machine.Type("abcdefghijk");
  EditUntilScriptEnds();
  EXPECT_EQ(FieldText(), "abcdefghij");
  EXPECT_EQ(FieldAttributes(), Attrs(kFieldAttr, kFieldAttr, 9));
  EXPECT_EQ(machine.Bells(), 1);  // the eleventh character
  EXPECT_TRUE(SentinelsIntact());

  machine.Key(kEnterKey);
  // The field before was abandoned when its script ran out, so none of its text comes back.
  EXPECT_EQ(Edit(), "");  // a new field
  machine.Type("abcdefghijk");
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "abcdefghij");
  EXPECT_EQ(FieldText(), "abcdefghij");
}

TEST_F(LineEditorTest, BackspaceOnAFullFieldPutsTheMarkerOnTheLastCell) {
  machine.Type("abcdefghij");
  machine.Key(kBackspaceKey);
  EditUntilScriptEnds();
  // Erasing elsewhere turns the old marker cell into "_". Here that cell would be column 31, just
  // past the field, where the sentinel stands.
  EXPECT_EQ(FieldText(), "abcdefghi\x19");
  EXPECT_EQ(machine.AttrAt(30, 14), kMarkerAttr);
  EXPECT_TRUE(SentinelsIntact());  // no "_" past the field
}

TEST_F(LineEditorTest, BackspaceErasesWithTheMarkerAndLeavesAnEmptyCellBehind) {
  machine.Type("abc");
  machine.Key(kBackspaceKey);
  machine.Key({0x7F, scan::kBackspace});  // Ctrl+Backspace erases too
  EditUntilScriptEnds();
  EXPECT_EQ(FieldText(), "a\x19________");
  EXPECT_EQ(FieldAttributes(),
            Attrs(kFieldAttr, kFieldAttr, 0) + Attrs(kMarkerAttr, kFieldAttr, 8));

  machine.Key(kBackspaceKey);
  machine.Key(kBackspaceKey);  // at position 0: nothing
  machine.Type("z");
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "z");
}

TEST_F(LineEditorTest, EnterBlanksOnlyTheRestOfTheField) {
  machine.Type("abc");
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "abc");
  // Enter turns the marker and the "_" cells into blanks but keeps the field attribute.
  EXPECT_EQ(FieldText(), "abc       ");
  EXPECT_EQ(FieldAttributes(), Attrs(kFieldAttr, kFieldAttr, 9));
  EXPECT_TRUE(SentinelsIntact());
  EXPECT_EQ(program.console.TextAttr, kFieldAttr);
  EXPECT_FALSE(editor.EditEscaped);
}

TEST_F(LineEditorTest, EnterOnAnEmptyFieldBlanksItWhole) {
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "");
  EXPECT_EQ(FieldText(), std::string(10, ' '));
  EXPECT_TRUE(SentinelsIntact());
}

TEST_F(LineEditorTest, EscEndsEmptyAndSetsTheFlagThatSkipsTheNextField) {
  machine.Type("ab");
  machine.Key(kEscKey);
  // The two letters typed are dropped from the result, though they stay on the screen.
  EXPECT_EQ(Edit(), "");
  EXPECT_TRUE(editor.EditEscaped);
  EXPECT_EQ(FieldText(), "ab\x19_______");  // left as it was

  // The flag stays: the next field is drawn but reads no key.
  machine.Type("x", 100);
  EXPECT_EQ(Edit(), "");
  EXPECT_EQ(FieldText(), "\x19_________");
  EXPECT_FALSE(machine.ScriptDone());

  // EditLine does not clear the flag on entry, so the caller must. The "x" left unread in the
  // script then goes to this third field.
  editor.EditEscaped = false;
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "x");
}

TEST_F(LineEditorTest, DeleteStartsTheFieldAgain) {
  // Delete empties the field but keeps it open, unlike End, which ends it.
  machine.Type("abc");
  machine.Key(kDeleteKey);
  EditUntilScriptEnds();
  EXPECT_EQ(FieldText(), "\x19_________");

  machine.Type("de");
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "de");
}

TEST_F(LineEditorTest, KeysAreTakenByCharacterBeforeScanCode) {
  // The keypad's "." and "8" carry the scan codes of Delete and Up: they type.
  Keys({{'.', scan::kDelete}, {'8', scan::kUp}});
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), ".8");
}

TEST_F(LineEditorTest, ApostropheGraveAndNonAsciiAreRefusedDoubleQuoteTaken) {
  machine.Type("a'`\"~ b");
  // Codes above 7Fh, Tab, Left and Home leave the text alone and, like the refused quotes, ring no
  // bell; the bell is for a character too many.
  Keys({{0xE1, 0}, {0x81, 0x1A}, {9, scan::kTab}, {0, scan::kLeft}, {0, scan::kHome}});
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "a\"~ b");
  EXPECT_EQ(machine.Bells(), 0);
}

struct EndingKey {
  const char* name;
  KeyWord key;
  uint8_t shift_flags;
  bool ends;
};

void PrintTo(const EndingKey& ending, std::ostream* os) { *os << ending.name; }

class LineEditorEndingTest : public LineEditorTest,
                             public ::testing::WithParamInterface<EndingKey> {};

// A key that ends the field leaves "c" and Enter unread and gives ""; an ignored one lets them
// through and gives "abc". EditEscaped stays false either way, so the next field would still read
// keys.
TEST_P(LineEditorEndingTest, EndsEmptyOrIsIgnored) {
  const EndingKey& ending = GetParam();
  machine.Type("ab");
  machine.Key(ending.key, 0, ending.shift_flags);
  machine.Type("c", 10);  // later, so the flags still hold when the arrow is read
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), ending.ends ? "" : "abc");
  EXPECT_FALSE(editor.EditEscaped);
  if (ending.ends) {
    EXPECT_EQ(FieldText(), "ab\x19_______");  // the screen stays
  }
}

// An arrow is ignored when NumLock is the one flag set. With no flag, or with Shift or CapsLock
// beside NumLock, it ends the field.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditorEndingTest,
    ::testing::Values(EndingKey{"End", kEndKey, 0, true},
                      EndingKey{"UpNumLockOff", kUpKey, 0, true},
                      EndingKey{"DownNumLockOff", kDownKey, 0, true},
                      EndingKey{"UpNumLockAlone", kUpKey, kNumLockFlag, false},
                      EndingKey{"DownNumLockAlone", kDownKey, kNumLockFlag, false},
                      EndingKey{"UpNumLockAndShift", kUpKey, kNumLockFlag | kLeftShiftFlag, true},
                      EndingKey{"UpCapsLockAndNumLock", kUpKey, 0x60, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(LineEditorTest, OneCellFieldEndsOnItsFirstCharacterAsIfEnter) {
  // Neither key fills the cell: Backspace finds nothing to erase and the apostrophe is refused.
  Keys({kBackspaceKey, {'\'', 0x28}});
  machine.Type("qr");
  EXPECT_EQ(Edit(1), "q");
  // Enter was not pressed: filling the single cell reports its scan code, whereas a full ten-cell
  // field stays open and beeps.
  EXPECT_EQ(program.keyboard.LastScanCode, scan::kEnter);
  EXPECT_EQ(machine.CharAt(21, 14), 'q');
  EXPECT_EQ(machine.AttrAt(21, 14), kFieldAttr);
  EXPECT_EQ(machine.Video()[Index(22, 14)], 0x0720);  // nothing beyond the one cell
  program.keyboard.ReadKeyCode();                     // "r" is still waiting
  EXPECT_EQ(program.keyboard.LastKeyChar, 'r');
}

TEST_F(LineEditorTest, KeysTypedBeforeTheFieldIsDrawnAreDiscarded) {
  machine.Type("zz");
  machine.Delay(0);  // the keys arrive before the field starts
  machine.Type("ok");
  machine.Key(kEnterKey);
  EXPECT_EQ(Edit(), "ok");
}

TEST_F(LineEditorTest, MarkerIsLightRedOnTheFieldBackgroundWithoutBlink) {
  std::string result;
  EXPECT_THROW(editor.EditLine(0x36, 12, 17, 0xF1, 14, 21, 10, "", result), ScriptEnded);
  // (F1h AND 70h) OR 0Ch is 7Ch: the mask drops the top bit, which the other cells keep.
  EXPECT_EQ(machine.AttrAt(21, 14), 0x7C);
  EXPECT_EQ(machine.AttrAt(22, 14), 0xF1);
}

TEST_F(LineEditorTest, NoPromptWhenItIsEmpty) {
  machine.Key(kEnterKey);
  std::string result;
  editor.EditLine(0x36, 12, 17, kFieldAttr, 14, 21, 10, "", result);
  EXPECT_EQ(machine.RowText(12), std::string(80, ' '));
  // The prompt attribute 36h is not written either.
  EXPECT_EQ(machine.AttrAt(17, 12), 0x07);
}

}  // namespace
}  // namespace molvek
