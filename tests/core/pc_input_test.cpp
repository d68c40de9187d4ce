// The PC's input rules as a transition matrix: every state against every event, with the
// state each gives and what it makes the PC do. The button rules are written for the left
// button alone (each button follows them on its own bit, tried apart), the key and break
// rules for every mix of the game held, break checking and a break pending; each part is then
// tried in every state of the other, which it must leave as it was.
#include "pc/pc_input.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "machine/types/bios_types.h"

namespace molvek {
namespace {

using Kind = PcInputKind;

// --- The buttons.
//
// A state is written [H][R]<button>[L]: H the game is held, R the program reads the mouse,
// the left button u(p), d(own) or i (down, pressed outside the range or while held: no
// click), L a press latched since the last query. A cell gives the next state, then "m" when
// the pointer follows the device, and "=1" or "=0" for the button a query reports.

PcInputState ButtonState(std::string_view code) {
  PcInputState state;
  size_t at = 0;
  if (code[at] == 'H') {
    state.holding = true;
    ++at;
  }
  if (code[at] == 'R') {
    state.reading = true;
    ++at;
  }
  state.held = code[at] == 'u' ? 0 : kLeftButton;
  state.ignored = code[at] == 'i' ? kLeftButton : 0;
  ++at;
  if (at < code.size() && code[at] == 'L') state.latched = kLeftButton;
  return state;
}

std::string ButtonCode(const PcInputState& state) {
  std::string code;
  if (state.holding) code += 'H';
  if (state.reading) code += 'R';
  code += state.held == 0 ? 'u' : state.ignored != 0 ? 'i' : 'd';
  if (state.latched != 0) code += 'L';
  return code;
}

enum ButtonEvent {
  kPressInRange,
  kPressOutOfRange,
  kRelease,
  kMotion,  // the buttons as they are
  kBeginReading,
  kEndReading,
  kQuery,
  kHold,
  kResume,
  kButtonEvents
};

constexpr std::array<const char*, kButtonEvents> kButtonEventNames = {
    "press in range", "press out of range", "release", "motion",
    "begin reading",  "end reading",        "query",   "hold",
    "resume"};

PcInputEvent MakeButtonEvent(ButtonEvent event, const PcInputState& state) {
  switch (event) {
    case kPressInRange:
      return {Kind::kMouse, kLeftButton, true};
    case kPressOutOfRange:
      return {Kind::kMouse, kLeftButton, false};
    case kRelease:
      return {Kind::kMouse, 0, true};
    case kMotion:
      return {Kind::kMouse, state.held, true};
    case kBeginReading:
      return {Kind::kBeginReading};
    case kEndReading:
      return {Kind::kEndReading};
    case kQuery:
      return {Kind::kQuery};
    case kHold:
      return {Kind::kHoldBegins};
    case kResume:
    case kButtonEvents:
      break;
  }
  return {Kind::kHoldEnds};
}

std::string ButtonCell(const PcInputStep& step, ButtonEvent event) {
  std::string cell = ButtonCode(step.next);
  if (step.move_pointer) cell += " m";
  if (event == kQuery) cell += step.answer != 0 ? " =1" : " =0";
  return cell;
}

struct ButtonRow {
  const char* state;
  std::array<const char*, kButtonEvents> cells;
};

// clang-format off
const ButtonRow kButtonMatrix[] = {
//  state     press in  press out release   motion    begin   end    query      hold     resume
  {"u",     {"d m",    "i m",    "u m",    "u m",    "Ru",   "u",   "Ru =0",   "Hu",    "u"}},
  {"d",     {"d m",    "d m",    "u m",    "d m",    "RdL",  "d",   "Rd =1",   "Hd",    "d"}},
  {"i",     {"i m",    "i m",    "u m",    "i m",    "Ri",   "i",   "Ri =0",   "Hi",    "i"}},
  {"Ru",    {"RdL m",  "Ri m",   "Ru m",   "Ru m",   "Ru",   "u",   "Ru =0",   "HRu",   "Ru"}},
  {"RuL",   {"RdL m",  "RiL m",  "RuL m",  "RuL m",  "RuL",  "u",   "Ru =1",   "HRuL",  "RuL"}},
  {"Rd",    {"Rd m",   "Rd m",   "Ru m",   "Rd m",   "Rd",   "d",   "Rd =1",   "HRd",   "Rd"}},
  {"RdL",   {"RdL m",  "RdL m",  "RuL m",  "RdL m",  "RdL",  "d",   "Rd =1",   "HRdL",  "RdL"}},
  {"Ri",    {"Ri m",   "Ri m",   "Ru m",   "Ri m",   "Ri",   "i",   "Ri =0",   "HRi",   "Ri"}},
  {"RiL",   {"RiL m",  "RiL m",  "RuL m",  "RiL m",  "RiL",  "i",   "Ri =1",   "HRiL",  "RiL"}},
  {"Hu",    {"Hi",     "Hi",     "Hu",     "Hu",     "HRu",  "Hu",  "HRu =0",  "Hu",    "u"}},
  {"Hd",    {"Hd",     "Hd",     "Hu",     "Hd",     "HRdL", "Hd",  "HRd =1",  "Hd",    "d"}},
  {"Hi",    {"Hi",     "Hi",     "Hu",     "Hi",     "HRi",  "Hi",  "HRi =0",  "Hi",    "i"}},
  {"HRu",   {"HRi",    "HRi",    "HRu",    "HRu",    "HRu",  "Hu",  "HRu =0",  "HRu",   "Ru"}},
  {"HRuL",  {"HRiL",   "HRiL",   "HRuL",   "HRuL",   "HRuL", "Hu",  "HRu =1",  "HRuL",  "RuL"}},
  {"HRd",   {"HRd",    "HRd",    "HRu",    "HRd",    "HRd",  "Hd",  "HRd =1",  "HRd",   "Rd"}},
  {"HRdL",  {"HRdL",   "HRdL",   "HRuL",   "HRdL",   "HRdL", "Hd",  "HRd =1",  "HRdL",  "RdL"}},
  {"HRi",   {"HRi",    "HRi",    "HRu",    "HRi",    "HRi",  "Hi",  "HRi =0",  "HRi",   "Ri"}},
  {"HRiL",  {"HRiL",   "HRiL",   "HRuL",   "HRiL",   "HRiL", "Hi",  "HRi =1",  "HRiL",  "RiL"}},
};
// clang-format on

// The key and break flags every button state is tried with.
constexpr std::array<std::array<bool, 2>, 4> kFlagMixes = {
    {{false, false}, {false, true}, {true, false}, {true, true}}};

TEST(PcInputTest, ButtonMatrix) {
  for (const ButtonRow& row : kButtonMatrix) {
    for (const auto& [checking, pending] : kFlagMixes) {
      PcInputState state = ButtonState(row.state);
      state.break_checking = checking;
      state.break_pending = pending;
      ASSERT_EQ(ButtonCode(state), row.state);
      for (int e = 0; e < kButtonEvents; ++e) {
        const auto event = static_cast<ButtonEvent>(e);
        SCOPED_TRACE(std::string(row.state) + ", " + kButtonEventNames[e] +
                     (checking ? ", break checking" : "") + (pending ? ", break pending" : ""));
        const PcInputStep step = NextPcInput(state, MakeButtonEvent(event, state));
        EXPECT_EQ(ButtonCell(step, event), row.cells[e]);
        // Buttons take no key and end nothing; the key and break flags stay as they were.
        EXPECT_FALSE(step.take_key);
        EXPECT_FALSE(step.end_program);
        EXPECT_EQ(step.next.break_checking, checking);
        EXPECT_EQ(step.next.break_pending, pending);
      }
    }
  }
}

// Each button follows the rules on its own: what one does leaves the others as they were.
TEST(PcInputTest, EachButtonKeepsItsOwnState) {
  struct Case {
    const char* name;
    PcInputState state;
    PcInputEvent event;
    PcInputState next;
    uint16_t answer;
  };
  constexpr uint16_t kLeft = kLeftButton;
  constexpr uint16_t kRight = kRightButton;
  const Case cases[] = {
      {"right pressed in range while left is ignored",
       {kLeft, kLeft, 0, true},
       {Kind::kMouse, kLeft | kRight, true},
       {kLeft | kRight, kLeft, kRight, true},
       0},
      {"right pressed outside while left is held",
       {kLeft, 0, kLeft, true},
       {Kind::kMouse, kLeft | kRight, false},
       {kLeft | kRight, kRight, kLeft, true},
       0},
      {"left let go, right pressed, in one report",
       {kLeft, 0, 0, true},
       {Kind::kMouse, kRight, true},
       {kRight, 0, kRight, true},
       0},
      {"a query reports the held left and the latched right",
       {kLeft | kMiddleButton, kMiddleButton, kRight, true},
       {Kind::kQuery},
       {kLeft | kMiddleButton, kMiddleButton, 0, true},
       kLeft | kRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PcInputStep step = NextPcInput(c.state, c.event);
    EXPECT_EQ(step.next, c.next);
    EXPECT_EQ(step.answer, c.answer);
  }
}

// --- Keys and breaks.
//
// A state is written with H (the game held), C (break checking on) and B (a break pending),
// "-" for none. A cell gives the next state, then "k" when the key goes into the key buffer
// and "end" when the program ends.

PcInputState FlagState(std::string_view code) {
  PcInputState state;
  state.holding = code.find('H') != std::string_view::npos;
  state.break_checking = code.find('C') != std::string_view::npos;
  state.break_pending = code.find('B') != std::string_view::npos;
  return state;
}

std::string FlagCode(const PcInputState& state) {
  std::string code;
  if (state.holding) code += 'H';
  if (state.break_checking) code += 'C';
  if (state.break_pending) code += 'B';
  return code.empty() ? "-" : code;
}

constexpr std::array<Kind, 8> kFlagEvents = {
    Kind::kKey,        Kind::kCtrlC,           Kind::kBreak,
    Kind::kSettle,     Kind::kBreakCheckingOn, Kind::kBreakCheckingOff,
    Kind::kHoldBegins, Kind::kHoldEnds};
constexpr std::array<const char*, 8> kFlagEventNames = {
    "key", "ctrl-c", "break", "settle", "checking on", "checking off", "hold", "resume"};

struct FlagRow {
  const char* state;
  std::array<const char*, 8> cells;
};

// clang-format off
const FlagRow kFlagMatrix[] = {
//  state    key     ctrl-c   break    settle    on      off     hold    resume
  {"-",    {"- k",  "- k",   "B",     "-",      "C",    "-",    "H",    "-"}},
  {"B",    {"B k",  "B k",   "B",     "- end",  "CB",   "B",    "HB",   "B"}},
  {"C",    {"C k",  "CB",    "CB",    "C",      "C",    "-",    "HC",   "C"}},
  {"CB",   {"CB k", "CB",    "CB",    "C end",  "CB",   "B",    "HCB",  "CB"}},
  {"H",    {"H",    "H",     "HB",    "H",      "HC",   "H",    "H",    "-"}},
  {"HB",   {"HB",   "HB",    "HB",    "H end",  "HCB",  "HB",   "HB",   "B"}},
  {"HC",   {"HC",   "HCB",   "HCB",   "HC",     "HC",   "H",    "HC",   "C"}},
  {"HCB",  {"HCB",  "HCB",   "HCB",   "HC end", "HCB",  "HB",   "HCB",  "CB"}},
};
// clang-format on

TEST(PcInputTest, KeyAndBreakMatrix) {
  for (const FlagRow& row : kFlagMatrix) {
    // Every button state the matrix above has, with these flags.
    for (const ButtonRow& buttons : kButtonMatrix) {
      PcInputState state = ButtonState(buttons.state);
      const PcInputState flags = FlagState(row.state);
      if (state.holding != flags.holding) continue;
      state.break_checking = flags.break_checking;
      state.break_pending = flags.break_pending;
      ASSERT_EQ(FlagCode(state), row.state);
      for (size_t e = 0; e < kFlagEvents.size(); ++e) {
        SCOPED_TRACE(std::string(row.state) + " with buttons " + buttons.state + ", " +
                     kFlagEventNames[e]);
        const PcInputStep step = NextPcInput(state, {kFlagEvents[e]});
        std::string cell = FlagCode(step.next);
        if (step.take_key) cell += " k";
        if (step.end_program) cell += " end";
        EXPECT_EQ(cell, row.cells[e]);
        EXPECT_FALSE(step.move_pointer);
        // The buttons stay as they were (holding is the key part's, and read above).
        EXPECT_EQ(step.next.held, state.held);
        EXPECT_EQ(step.next.ignored, state.ignored);
        EXPECT_EQ(step.next.latched, state.latched);
        EXPECT_EQ(step.next.reading, state.reading);
      }
    }
  }
}

}  // namespace
}  // namespace molvek
