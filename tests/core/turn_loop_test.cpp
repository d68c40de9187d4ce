// The turn loop on the headless machine: clicks turned into markers, the computer's answers,
// clicks without a target, leaving a game, the end of a game and the play-again question;
// the pointer walked by the arrow keys and Enter or Space clicking where it stands.
#include "program/run/turn_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/program.h"
#include "support/game_script.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

using testing::BoardPoint;
using testing::ClickPoint;
using testing::ClickPoints;
using testing::kComputerWinsAnswers;
using testing::kComputerWinsMoves;
using testing::kHold_ms;
using testing::kMoveGap_ms;
using testing::kPlayerWinsAnswers;
using testing::kPlayerWinsMoves;

constexpr KeyWord kEscKey{27, scan::kEsc};
constexpr KeyWord kEnterKey{13, scan::kEnter};
constexpr KeyWord kSpaceKey{' ', scan::kSpace};
constexpr KeyWord kLeftKey{0, scan::kLeft};
constexpr KeyWord kRightKey{0, scan::kRight};
constexpr KeyWord kUpKey{0, scan::kUp};
constexpr KeyWord kDownKey{0, scan::kDown};
// The grey arrows of an enhanced keyboard.
constexpr KeyWord kGreyLeftKey{0xE0, scan::kLeft};
constexpr KeyWord kGreyRightKey{0xE0, scan::kRight};
constexpr KeyWord kGreyUpKey{0xE0, scan::kUp};
constexpr KeyWord kGreyDownKey{0xE0, scan::kDown};
// Between two keys of a walk.
constexpr uint32_t kKeyGap_ms = 40;

HeadlessSetup InFolder(const testing::TempDir& dir) {
  HeadlessSetup setup;
  setup.current_directory = dir.path();
  return setup;
}

// One program readied for its turn loop on a fresh headless machine. A loop cut short by
// the end of its script cannot be resumed: a test scripts a whole scenario first, then runs.
struct GameRun {
  GameRun() { testing::PrepareForTurnLoop(program); }

  // Runs the loop; true when it waited for more input than the script held, false when
  // it returned (the player left).
  bool RunUntilScriptEnds() {
    try {
      loop.TurnLoop();
      return false;
    } catch (const ScriptEnded&) {
      return true;
    }
  }

  std::string Text(int column, int row, int count) const {
    return machine.RowText(row).substr(column - 1, count);
  }
  std::string Count() const { return Text(76, 24, 3); }

  // The cell the driver holds the pointer on, and whether it is shown there.
  int PointerColumn() const { return machine.Driver().Status().x / kMouseUnitsPerCell + 1; }
  int PointerRowNow() const { return machine.Driver().Status().y / kMouseUnitsPerCell + 1; }
  void ExpectPointerShownAt(int column, int row) const {
    EXPECT_EQ(PointerColumn(), column);
    EXPECT_EQ(PointerRowNow(), row);
    EXPECT_EQ(machine.Driver().PointerCell(), (row - 1) * kScreenColumns + column - 1);
  }

  // Markers of one side on the board.
  int Markers(int16_t side) const {
    int count = 0;
    for (int r = kFirstPoint; r <= kLastPoint; ++r) {
      for (int c = kFirstPoint; c <= kLastPoint; ++c) count += game.Board(r, c) == side;
    }
    return count;
  }

  void ExpectMarker(BoardPoint point, int16_t side) const {
    const uint8_t glyph = side == kPlayer ? kPlayerStoneGlyph : kComputerStoneGlyph;
    const uint8_t attr = side == kPlayer ? 0x74 : 0x71;
    EXPECT_EQ(game.Board(point.row, point.col), side) << point.row << "," << point.col;
    EXPECT_EQ(game.HitMap(point.ScreenColumn(), point.ScreenRow()), glyph);
    EXPECT_EQ(machine.CharAt(point.ScreenColumn(), point.ScreenRow()), glyph);
    EXPECT_EQ(machine.AttrAt(point.ScreenColumn(), point.ScreenRow()), attr);
  }

  void ExpectPlayAgainQuestion() const {
    EXPECT_EQ(Text(6, 2, 3), " Y ");
    EXPECT_EQ(Text(38, 2, 3), " N ");
    EXPECT_EQ(machine.AttrAt(7, 2), 0x30);
    EXPECT_EQ(machine.AttrAt(39, 2), 0x30);
    EXPECT_EQ(Text(1, 25, 27), " Want to play again (Y/N) ?");
    EXPECT_EQ(machine.AttrAt(1, 25), 0x74);
  }

  testing::TempDir dir;
  HeadlessMachine machine{InFolder(dir)};
  Program program{machine};
  TurnLoopRun loop{program};
  GameState& game = program.game;
};

class TurnLoopTest : public ::testing::Test, protected GameRun {};

TEST_F(TurnLoopTest, TheFirstClickPlacesTheMarkerAndTheComputerAnswersBesideIt) {
  ClickPoint(machine, kPlayerWinsMoves[0]);
  ASSERT_TRUE(RunUntilScriptEnds());
  const int64_t press_ns = int64_t{kMoveGap_ms} * 1'000'000;
  ExpectMarker(kPlayerWinsMoves[0], kPlayer);
  ExpectMarker(kPlayerWinsAnswers[0], kComputer);
  EXPECT_EQ(Markers(kPlayer), 1);
  EXPECT_EQ(Markers(kComputer), 2);
  EXPECT_EQ(game.FreeCells, 358);
  EXPECT_EQ(Count(), "358");
  for (int column = 76; column <= 78; ++column) EXPECT_EQ(machine.AttrAt(column, 24), 0x08);
  // The pointer rests just right of the answer at (25, 13), shown.
  EXPECT_EQ(machine.Driver().Status().x, 25 * 8);
  EXPECT_EQ(machine.Driver().Status().y, 12 * 8);
  EXPECT_TRUE(machine.Driver().Visible());
  // With sound off the only wait of the turn is the computer's 200 ms pause; the click's
  // 350 ms repeat wait follows at once, before the loop sleeps for the next input.
  EXPECT_EQ(machine.Now_ns(), press_ns + 200'000'000 + 350'000'000);
  EXPECT_TRUE(program.game_clock.GameClockRunning);
  EXPECT_FALSE(game.GameEnded);
  EXPECT_TRUE(machine.Tones().empty());
}

TEST_F(TurnLoopTest, DriverCoordinatesGiveTheCellAndThePoint) {
  machine.Click(25, 13, kRightButton, kMoveGap_ms, kHold_ms);  // driver (192, 96)
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(loop.PointerCol, 25);
  EXPECT_EQ(loop.PointerRow, 13);
  EXPECT_EQ(game.Board(15, 15), kPlayer);
  EXPECT_EQ(game.PlayerRow, 15);
  EXPECT_EQ(game.PlayerCol, 15);
}

struct NoTarget {
  const char* name;
  int column;
  int row;
  uint16_t buttons;
};

void PrintTo(const NoTarget& c, std::ostream* os) { *os << c.name; }

class ClickWithoutTargetTest : public TurnLoopTest,
                               public ::testing::WithParamInterface<NoTarget> {};

TEST_P(ClickWithoutTargetTest, DoesNothingAndTheLoopWaitsAgain) {
  const NoTarget& c = GetParam();
  {
    GameRun run;
    run.machine.Click(c.column, c.row, c.buttons, kMoveGap_ms, kHold_ms);
    run.machine.Click(c.column, c.row, c.buttons, kMoveGap_ms, kHold_ms);
    ASSERT_TRUE(run.RunUntilScriptEnds());
    EXPECT_EQ(run.game.FreeCells, 360);
    EXPECT_EQ(run.Markers(kPlayer), 0);
    EXPECT_EQ(run.Markers(kComputer), 1);
    for (const char ch : run.Count()) EXPECT_FALSE(ch >= '0' && ch <= '9');  // no count yet
  }
  // The loop still waits: the next single-button click on a free point is a move.
  machine.Click(c.column, c.row, c.buttons, kMoveGap_ms, kHold_ms);
  machine.Click(25, 13, kLeftButton, kMoveGap_ms, kHold_ms);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(game.Board(15, 15), kPlayer);
  EXPECT_EQ(Markers(kPlayer), 1);
  EXPECT_EQ(game.FreeCells, 358);
  EXPECT_FALSE(loop.QuitGame);
}

INSTANTIATE_TEST_SUITE_P(
    Clicks, ClickWithoutTargetTest,
    ::testing::Values(
        NoTarget{"BetweenTwoPoints", 26, 13, kLeftButton},  // driver (200, 96)
        NoTarget{"GridEdge", 4, 12, kLeftButton}, NoTarget{"GridEdgeRight", 42, 21, kRightButton},
        NoTarget{"FrameInTheTitleBar", 4, 2, kLeftButton}, NoTarget{"ButtonBox", 5, 2, kLeftButton},
        NoTarget{"Hourglass", 7, 2, kLeftButton}, NoTarget{"StandingFigure", 28, 2, kRightButton},
        NoTarget{"OpeningMarker", 23, 12, kLeftButton},
        NoTarget{"BothButtonsOnAFreePoint", 25, 13, kLeftButton | kRightButton},
        NoTarget{"MiddleButtonOnAFreePoint", 25, 13, kMiddleButton},
        NoTarget{"BothButtonsOnTheQuitFigure", 17, 2, kLeftButton | kRightButton}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TurnLoopTest, ClicksOnMarkersAndKeysWithoutATargetDoNothing) {
  const BoardPoint first = kPlayerWinsMoves[0];
  const BoardPoint answer = kPlayerWinsAnswers[0];
  ClickPoint(machine, first);
  ClickPoint(machine, first);
  ClickPoint(machine, answer);
  machine.Key(KeyForChar('a'), kMoveGap_ms);
  machine.Key(kEnterKey, kMoveGap_ms);  // the pointer stands on the computer's answer
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(game.FreeCells, 358);
  EXPECT_EQ(Markers(kPlayer), 1);
  EXPECT_EQ(Markers(kComputer), 2);
  EXPECT_FALSE(loop.QuitGame);
}

TEST_F(TurnLoopTest, EscMidGameLeavesAtOnceWithTheClockRunning) {
  ClickPoint(machine, kPlayerWinsMoves[0]);
  machine.Key(kEscKey, kMoveGap_ms);
  const std::string row9_before = Text(1, 9, 80);
  EXPECT_FALSE(RunUntilScriptEnds());
  EXPECT_TRUE(loop.QuitGame);
  EXPECT_FALSE(game.GameEnded);
  EXPECT_TRUE(program.game_clock.GameClockRunning);
  EXPECT_TRUE(machine.Driver().Visible());
  EXPECT_EQ(game.FreeCells, 358);
  EXPECT_EQ(Markers(kPlayer), 1);
  EXPECT_EQ(Text(1, 25, 80), std::string(80, ' '));  // no question asked
}

TEST_F(TurnLoopTest, EscTypedDuringTheComputersAnswerIsDropped) {
  ClickPoint(machine, kPlayerWinsMoves[0]);
  machine.Key(kEscKey, 100);  // arrives during the 200 ms pause
  EXPECT_TRUE(RunUntilScriptEnds());
  EXPECT_FALSE(loop.QuitGame);
}

TEST_F(TurnLoopTest, TheQuitFigureLeavesWithEitherButton) {
  for (const uint16_t button : {kLeftButton, kRightButton}) {
    GameRun run;
    run.machine.Click(17, 2, button, kMoveGap_ms, kHold_ms);
    EXPECT_FALSE(run.RunUntilScriptEnds());
    EXPECT_TRUE(run.loop.QuitGame);
    EXPECT_EQ(run.loop.GlyphUnderPointer, kQuitGlyph);
    EXPECT_EQ(run.game.FreeCells, 360);
    EXPECT_TRUE(run.program.game_clock.GameClockRunning);
  }
}

TEST_F(TurnLoopTest, AGameTheComputerWins) {
  ClickPoints(machine, kComputerWinsMoves);
  ASSERT_TRUE(RunUntilScriptEnds());
  for (const BoardPoint& point : kComputerWinsMoves) ExpectMarker(point, kPlayer);
  for (const BoardPoint& point : kComputerWinsAnswers) ExpectMarker(point, kComputer);
  EXPECT_TRUE(game.GameEnded);
  EXPECT_EQ(Text(59, 9, 13), "GAME OVER ...");
  EXPECT_EQ(Text(59, 11, 13), "THE PC WINS !");
  EXPECT_EQ(Count(), "352");
  EXPECT_FALSE(program.game_clock.GameClockRunning);
  ExpectPlayAgainQuestion();
}

TEST_F(TurnLoopTest, AGameThePlayerWinsEndsAtOnceWithoutAnAnswer) {
  program.SoundOn = true;
  ClickPoints(machine, kPlayerWinsMoves);
  ASSERT_TRUE(RunUntilScriptEnds());
  for (const BoardPoint& point : kPlayerWinsMoves) ExpectMarker(point, kPlayer);
  for (const BoardPoint& point : kPlayerWinsAnswers) ExpectMarker(point, kComputer);
  EXPECT_EQ(Markers(kComputer), 6);  // the opening marker and five answers, no sixth
  EXPECT_TRUE(game.GameEnded);
  EXPECT_EQ(Text(57, 9, 14), " GAME OVER ...");
  EXPECT_EQ(Text(59, 11, 13), "  YOU WIN !  ");
  EXPECT_EQ(machine.AttrAt(57, 9), 0x20);
  EXPECT_EQ(game.FreeCells, 349);
  EXPECT_EQ(Count(), "349");  // the count after the player's marker
  EXPECT_FALSE(program.game_clock.GameClockRunning);
  ExpectPlayAgainQuestion();
  // Eleven sweeps, low and high by turns, the last one the player's.
  int low = 0, high = 0;
  uint16_t last_first_tone = 0;
  const auto& tones = machine.Tones();
  for (size_t i = 0; i < tones.size(); ++i) {
    if (tones[i].hz != 0 && (i == 0 || tones[i - 1].hz == 0)) {
      last_first_tone = tones[i].hz;
      (tones[i].hz == 100 ? low : high) += 1;
    }
  }
  EXPECT_EQ(low, 6);
  EXPECT_EQ(high, 5);
  EXPECT_EQ(last_first_tone, 100);
}

TEST_F(TurnLoopTest, WithSoundOnTheAnswerWaitsForTheSweepThePauseAndTheSweep) {
  program.SoundOn = true;
  ClickPoint(machine, kPlayerWinsMoves[0]);
  ASSERT_TRUE(RunUntilScriptEnds());
  const int64_t press_ns = int64_t{kMoveGap_ms} * 1'000'000;
  const int64_t sweep_ns = 2101 * 50'000;
  const auto& tones = machine.Tones();
  ASSERT_GE(tones.size(), 2u * 2101);
  EXPECT_EQ(tones.front().time_ns, press_ns);
  EXPECT_EQ(tones.front().hz, 100);
  EXPECT_EQ(tones[2100].hz, 1150);
  EXPECT_EQ(tones[2101].hz, 0);
  // The high sweep begins after the low one, its 100 ms pause and the 200 ms pause.
  size_t high = 2101;
  while (tones[high].hz == 0) ++high;
  EXPECT_EQ(tones[high].hz, 200);
  EXPECT_EQ(tones[high].time_ns, press_ns + sweep_ns + 100'000'000 + 200'000'000);
  EXPECT_EQ(tones[high + 2100].hz, 2300);
  EXPECT_EQ(tones.back().hz, 0);
  // Then the click's repeat wait, at once.
  EXPECT_EQ(machine.Now_ns(), tones[high].time_ns + sweep_ns + 100'000'000 + 350'000'000);
}

struct Answer {
  const char* name;
  void (*script)(HeadlessMachine&);
  bool yes;
};

void PrintTo(const Answer& c, std::ostream* os) { *os << c.name; }

class PlayAgainTest : public TurnLoopTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(PlayAgainTest, AnswersByKeyOrByThePointersPlace) {
  const Answer& answer = GetParam();
  ClickPoints(machine, kComputerWinsMoves);
  answer.script(machine);
  const bool waiting = RunUntilScriptEnds();
  EXPECT_EQ(loop.PlayAgain, answer.yes);
  EXPECT_EQ(waiting, answer.yes);  // after Yes the loop waits for the new game's first move
  EXPECT_EQ(loop.QuitGame, !answer.yes);
  // Either way the buttons are hourglasses again and the status line is cleared.
  for (int column : {6, 7, 8, 38, 39, 40}) {
    EXPECT_EQ(machine.CharAt(column, 2), 142) << column;
    EXPECT_EQ(machine.AttrAt(column, 2), 0x30) << column;
  }
  EXPECT_EQ(Text(1, 25, 79), std::string(79, ' '));
  EXPECT_EQ(machine.AttrAt(1, 25), 0x74);
  EXPECT_TRUE(machine.Driver().Visible());
  if (answer.yes) {
    EXPECT_FALSE(game.GameEnded);
    EXPECT_EQ(game.FreeCells, 360);
    EXPECT_EQ(Markers(kComputer), 1);
    EXPECT_EQ(Markers(kPlayer), 0);
    EXPECT_TRUE(program.game_clock.GameClockRunning);
  } else {
    EXPECT_TRUE(game.GameEnded);
    EXPECT_EQ(Text(59, 11, 13), "THE PC WINS !");  // the result stays
  }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PlayAgainTest,
    ::testing::Values(
        Answer{"YKey", [](HeadlessMachine& m) { m.Key(KeyForChar('y'), kMoveGap_ms); }, true},
        Answer{"ShiftedYKey", [](HeadlessMachine& m) { m.Key(KeyForChar('Y'), kMoveGap_ms); },
               true},
        Answer{"YButton",
               [](HeadlessMachine& m) { m.Click(6, 2, kLeftButton, kMoveGap_ms, kHold_ms); }, true},
        Answer{"YButtonRightEdgeWithTheRightButton",
               [](HeadlessMachine& m) { m.Click(8, 2, kRightButton, kMoveGap_ms, kHold_ms); },
               true},
        Answer{"AnyKeyWithThePointerOnY",
               [](HeadlessMachine& m) {
                 m.Mouse(7, 2, 0, kMoveGap_ms);
                 m.Key(KeyForChar('q'), 500);
               },
               true},
        Answer{"EscWithThePointerOnY",
               [](HeadlessMachine& m) {
                 m.Mouse(6, 2, 0, kMoveGap_ms);
                 m.Key(kEscKey, 500);
               },
               true},
        Answer{"YKeyWithThePointerOnN",
               [](HeadlessMachine& m) {
                 m.Mouse(39, 2, 0, kMoveGap_ms);
                 m.Key(KeyForChar('y'), 500);
               },
               true},
        Answer{"NKey", [](HeadlessMachine& m) { m.Key(KeyForChar('n'), kMoveGap_ms); }, false},
        Answer{"NButton",
               [](HeadlessMachine& m) { m.Click(40, 2, kLeftButton, kMoveGap_ms, kHold_ms); },
               false},
        Answer{"AnyKeyWithThePointerOnN",
               [](HeadlessMachine& m) {
                 m.Mouse(38, 2, 0, kMoveGap_ms);
                 m.Key(KeyForChar('x'), 500);
               },
               false},
        Answer{"OthersIgnoredUntilN",
               [](HeadlessMachine& m) {
                 m.Key(KeyForChar('a'), kMoveGap_ms);
                 m.Key(kEscKey, 500);
                 m.Click(5, 2, kLeftButton, 500, kHold_ms);
                 m.Click(9, 2, kLeftButton, 500, kHold_ms);
                 m.Click(37, 2, kLeftButton, 500, kHold_ms);
                 m.Click(17, 2, kLeftButton, 500, kHold_ms);  // the quit figure
                 m.Click(23, 10, kLeftButton, 500, kHold_ms);
                 m.Key(KeyForChar('n'), 500);
               },
               false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TurnLoopTest, ANewGameStartsOnTheSameScreenWithTheOldCountUntilTheFirstMove) {
  ClickPoints(machine, kComputerWinsMoves);
  machine.Key(KeyForChar('y'), kMoveGap_ms);
  {
    GameRun before_first_move;
    ClickPoints(before_first_move.machine, kComputerWinsMoves);
    before_first_move.machine.Key(KeyForChar('y'), kMoveGap_ms);
    GameRun& run = before_first_move;
    ASSERT_TRUE(run.RunUntilScriptEnds());
    // The grid is drawn afresh with the opening marker, the pointer beside it and the clock
    // from zero; the count still shows the last game's value.
    for (const BoardPoint& point : kComputerWinsAnswers) {
      EXPECT_EQ(run.machine.CharAt(point.ScreenColumn(), point.ScreenRow()), kPointGlyph);
    }
    for (const BoardPoint& point : kComputerWinsMoves) {
      EXPECT_EQ(run.machine.CharAt(point.ScreenColumn(), point.ScreenRow()), kPointGlyph);
      EXPECT_EQ(run.game.HitMap(point.ScreenColumn(), point.ScreenRow()), kPointGlyph);
    }
    EXPECT_EQ(run.machine.CharAt(23, 12), kComputerStoneGlyph);
    EXPECT_EQ(run.machine.Driver().Status().x, 23 * 8);
    EXPECT_EQ(run.machine.Driver().Status().y, 11 * 8);
    EXPECT_EQ(run.Text(18, 23, 10), " 00:00:00 ");
    EXPECT_EQ(run.Count(), "352");
  }
  {
    GameRun first_move;
    ClickPoints(first_move.machine, kComputerWinsMoves);
    first_move.machine.Key(KeyForChar('y'), kMoveGap_ms);
    ClickPoint(first_move.machine, kComputerWinsMoves[0]);
    ASSERT_TRUE(first_move.RunUntilScriptEnds());
    EXPECT_EQ(first_move.Count(), "358");
    first_move.ExpectMarker(kComputerWinsAnswers[0], kComputer);
    EXPECT_EQ(first_move.Markers(kComputer), 2);
  }
  // The same clicks win the new game for the computer again, the count going on from 360.
  ClickPoints(machine, kComputerWinsMoves);
  ASSERT_TRUE(RunUntilScriptEnds());
  for (const BoardPoint& point : kComputerWinsAnswers) ExpectMarker(point, kComputer);
  EXPECT_TRUE(game.GameEnded);
  EXPECT_EQ(Count(), "352");
  EXPECT_EQ(Text(59, 11, 13), "THE PC WINS !");
  ExpectPlayAgainQuestion();
}

// Scripts the arrow keys from the pointer's cell to the point, across first, then Enter. The
// first step from a cell between two points lands on the point next to it; every other step
// is two columns or one row.
void WalkAndEnter(HeadlessMachine& machine, int column, int row, BoardPoint point,
                  uint32_t first_after_ms) {
  uint32_t after_ms = first_after_ms;
  auto press = [&](KeyWord key) {
    machine.Key(key, after_ms);
    after_ms = kKeyGap_ms;
  };
  while (column != point.ScreenColumn()) {
    const bool right = column < point.ScreenColumn();
    press(right ? kRightKey : kLeftKey);
    const int step = column % 2 == 0 ? 1 : 2;
    column += right ? step : -step;
  }
  while (row != point.ScreenRow()) {
    const bool down = row < point.ScreenRow();
    press(down ? kDownKey : kUpKey);
    row += down ? 1 : -1;
  }
  press(kEnterKey);
}

TEST_F(TurnLoopTest, AWholeGameWonByKeysAloneGetsTheAnswersOfTheClickedGame) {
  // The pointer starts beside the opening marker, then rests beside each answer.
  BoardPoint beside = {14, 14};
  for (size_t move = 0; move < std::size(kPlayerWinsMoves); ++move) {
    WalkAndEnter(machine, beside.ScreenColumn() + 1, beside.ScreenRow(), kPlayerWinsMoves[move],
                 kMoveGap_ms);
    if (move < std::size(kPlayerWinsAnswers)) beside = kPlayerWinsAnswers[move];
  }
  ASSERT_TRUE(RunUntilScriptEnds());
  for (const BoardPoint& point : kPlayerWinsMoves) ExpectMarker(point, kPlayer);
  for (const BoardPoint& point : kPlayerWinsAnswers) ExpectMarker(point, kComputer);
  EXPECT_EQ(Markers(kComputer), 6);
  EXPECT_TRUE(game.GameEnded);
  EXPECT_EQ(Text(59, 11, 13), "  YOU WIN !  ");
  EXPECT_EQ(Count(), "349");
  ExpectPlayAgainQuestion();
}

struct Step {
  const char* name;
  int column;  // where the pointer stands
  int row;
  KeyWord key;
  int to_column;  // where the key takes it
  int to_row;
};

void PrintTo(const Step& c, std::ostream* os) { *os << c.name; }

class PointerStepTest : public TurnLoopTest, public ::testing::WithParamInterface<Step> {};

TEST_P(PointerStepTest, AnArrowMovesThePointerAndNothingElse) {
  const Step& step = GetParam();
  machine.Mouse(step.column, step.row, 0, kMoveGap_ms);
  machine.Key(step.key, kKeyGap_ms);
  ASSERT_TRUE(RunUntilScriptEnds());
  ExpectPointerShownAt(step.to_column, step.to_row);
  EXPECT_EQ(game.FreeCells, 360);
  EXPECT_FALSE(loop.QuitGame);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PointerStepTest,
    ::testing::Values(
        // On a point: to the neighbouring point of its row or column.
        Step{"RightOnAPoint", 25, 13, kRightKey, 27, 13},
        Step{"LeftOnAPoint", 25, 13, kLeftKey, 23, 13}, Step{"UpOnAPoint", 25, 13, kUpKey, 25, 12},
        Step{"DownOnAPoint", 25, 13, kDownKey, 25, 14},
        // Over a marker like over a free point.
        Step{"RightOnTheOpeningMarker", 23, 12, kRightKey, 25, 12},
        // Between two points, where the pointer rests after an answer: the nearest point
        // that way, the left one of two equally near.
        Step{"RightBetweenPoints", 26, 13, kRightKey, 27, 13},
        Step{"LeftBetweenPoints", 26, 13, kLeftKey, 25, 13},
        Step{"UpBetweenPoints", 26, 13, kUpKey, 25, 12},
        Step{"DownBetweenPoints", 26, 13, kDownKey, 25, 14},
        // The grey arrows of an enhanced keyboard.
        Step{"GreyRight", 25, 13, kGreyRightKey, 27, 13},
        Step{"GreyLeft", 25, 13, kGreyLeftKey, 23, 13}, Step{"GreyUp", 25, 13, kGreyUpKey, 25, 12},
        Step{"GreyDown", 25, 13, kGreyDownKey, 25, 14},
        // The edges of the board: no step past them, no wrap.
        Step{"LeftOnTheFirstColumn", 5, 13, kLeftKey, 5, 13},
        Step{"RightOnTheLastColumn", 41, 13, kRightKey, 41, 13},
        Step{"UpOnTheFirstRow", 25, 3, kUpKey, 25, 3},
        Step{"DownOnTheLastRow", 25, 21, kDownKey, 25, 21},
        Step{"UpInTheTopLeftCorner", 5, 3, kUpKey, 5, 3},
        // From the frame and the title bar onto the board, never the other way.
        Step{"RightFromTheLeftFrame", 4, 12, kRightKey, 5, 12},
        Step{"LeftFromTheLeftFrame", 4, 12, kLeftKey, 4, 12},
        Step{"LeftFromTheRightFrame", 42, 21, kLeftKey, 41, 21},
        Step{"UpFromTheRightFrame", 42, 21, kUpKey, 41, 20},
        Step{"DownFromTheRightFrame", 42, 21, kDownKey, 42, 21},
        Step{"DownFromTheQuitFigure", 17, 2, kDownKey, 17, 3},
        Step{"LeftFromTheQuitFigure", 17, 2, kLeftKey, 15, 3},
        Step{"UpFromTheQuitFigure", 17, 2, kUpKey, 17, 2},
        Step{"UpFromTheFirstRowNeverReachesTheQuitFigure", 17, 3, kUpKey, 17, 3},
        // Other keys without a character leave it.
        Step{"Home", 25, 13, KeyWord{0, scan::kHome}, 25, 13},
        Step{"CtrlRight", 25, 13, KeyWord{0, 0x74}, 25, 13},
        Step{"KeypadSixWithNumLock", 25, 13, KeyWord{'6', scan::kRight}, 25, 13}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TurnLoopTest, ArrowsTypedAheadAreAllWalkedAndStopAtTheEdge) {
  // Two bursts of twelve Right keys (each fits the 15-key buffer) from the first column:
  // eighteen steps to the last, the rest stop at the edge.
  machine.Mouse(5, 13, 0, kMoveGap_ms);
  for (int burst = 0; burst < 2; ++burst) {
    for (int i = 0; i < 12; ++i) machine.Key(kRightKey, i == 0 ? kKeyGap_ms : 0);
  }
  machine.Key(kUpKey, kKeyGap_ms);
  ASSERT_TRUE(RunUntilScriptEnds());
  ExpectPointerShownAt(41, 12);
}

TEST_F(TurnLoopTest, ArrowsTypedDuringTheComputersAnswerAreDropped) {
  ClickPoint(machine, kPlayerWinsMoves[0]);
  machine.Key(kLeftKey, 100);  // arrives during the 200 ms pause
  ASSERT_TRUE(RunUntilScriptEnds());
  const BoardPoint answer = kPlayerWinsAnswers[0];
  ExpectPointerShownAt(answer.ScreenColumn() + 1, answer.ScreenRow());
}

TEST_F(TurnLoopTest, TheMouseWorksAlongsideTheKeys) {
  // Walk away from the opening marker, then click elsewhere: the click counts where the
  // mouse is, and the next arrow starts from beside the computer's answer.
  machine.Key(kDownKey, kMoveGap_ms);
  machine.Key(kDownKey, kKeyGap_ms);
  ClickPoint(machine, kPlayerWinsMoves[0]);
  machine.Key(kRightKey, kMoveGap_ms);
  ASSERT_TRUE(RunUntilScriptEnds());
  ExpectMarker(kPlayerWinsMoves[0], kPlayer);
  ExpectMarker(kPlayerWinsAnswers[0], kComputer);
  EXPECT_EQ(Markers(kPlayer), 1);
  const BoardPoint answer = kPlayerWinsAnswers[0];
  ExpectPointerShownAt(answer.ScreenColumn() + 2, answer.ScreenRow());
}

struct KeyClick {
  const char* name;
  KeyWord key;
  int column;  // where the pointer stands
  int row;
  bool places;
  bool leaves;
};

void PrintTo(const KeyClick& c, std::ostream* os) { *os << c.name; }

class KeyClickTest : public TurnLoopTest, public ::testing::WithParamInterface<KeyClick> {};

TEST_P(KeyClickTest, EnterOrSpaceActsAsALeftClickWhereThePointerStands) {
  const KeyClick& c = GetParam();
  machine.Mouse(c.column, c.row, 0, kMoveGap_ms);
  machine.Key(c.key, kKeyGap_ms);
  EXPECT_EQ(RunUntilScriptEnds(), !c.leaves);
  EXPECT_EQ(loop.QuitGame, c.leaves);
  EXPECT_EQ(Markers(kPlayer), c.places ? 1 : 0);
  EXPECT_EQ(game.FreeCells, c.places ? 358 : 360);
  if (c.places) {
    ExpectMarker({BoardRowOfScreen(c.row), BoardColOfScreen(c.column)}, kPlayer);
    EXPECT_EQ(Markers(kComputer), 2);
  }
  if (c.leaves) {
    EXPECT_TRUE(program.game_clock.GameClockRunning);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyClickTest,
    ::testing::Values(KeyClick{"EnterOnAFreePoint", kEnterKey, 25, 13, true, false},
                      KeyClick{"SpaceOnAFreePoint", kSpaceKey, 41, 21, true, false},
                      KeyClick{"KeypadEnterOnAFreePoint", KeyWord{13, 0xE0}, 5, 3, true, false},
                      KeyClick{"EnterOnTheOpeningMarker", kEnterKey, 23, 12, false, false},
                      KeyClick{"SpaceBetweenPoints", kSpaceKey, 26, 13, false, false},
                      KeyClick{"EnterOnTheStandingFigure", kEnterKey, 28, 2, false, false},
                      KeyClick{"SpaceOnTheQuitFigure", kSpaceKey, 17, 2, false, true},
                      KeyClick{"EnterOnTheQuitFigure", kEnterKey, 17, 2, false, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(TurnLoopTest, EnterOnAnOccupiedPointWaitsForTheNextMove) {
  // From beside the opening marker, Left onto it: Enter does nothing. Then two points to the
  // right, where Enter places the marker.
  machine.Key(kLeftKey, kMoveGap_ms);
  machine.Key(kEnterKey, kKeyGap_ms);
  machine.Key(kRightKey, kKeyGap_ms);
  machine.Key(kRightKey, kKeyGap_ms);
  machine.Key(kEnterKey, kKeyGap_ms);
  ASSERT_TRUE(RunUntilScriptEnds());
  EXPECT_EQ(Markers(kPlayer), 1);
  ExpectMarker({14, 16}, kPlayer);
  EXPECT_EQ(game.FreeCells, 358);
}

}  // namespace
}  // namespace molvek
