// Clicks as the old polling loop saw them, on the headless machine: a press made and let go
// while the program was busy (the computer's pause, a sweep, the click repeat wait, the name
// entry) is gone, whatever the pointer does afterwards; a press still held when the program
// reads the mouse again counts, once; and a click made after the repeat wait is taken at
// once, wherever the clock's second stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "program/run/program.h"
#include "program/run/run.h"
#include "program/run/turn_loop.h"
#include "support/game_script.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

using testing::BoardPoint;
using testing::ClickPoint;
using testing::kHold_ms;
using testing::kMoveGap_ms;
using testing::kPlayerWinsMoves;

constexpr int64_t kMs = 1'000'000;
// Sound on: the player's sweep and its pause, the computer's 200 ms pause, the computer's
// sweep and its pause; then the click repeat wait of 350 ms.
constexpr int64_t kSweep_ns = 2101 * 50'000;
constexpr int64_t kPlayerSweepEnd_ns = kSweep_ns + 100 * kMs;
constexpr int64_t kPauseEnd_ns = kPlayerSweepEnd_ns + 200 * kMs;
constexpr int64_t kAnswerEnd_ns = kPauseEnd_ns + kSweep_ns + 100 * kMs;
constexpr int64_t kRepeatWaitEnd_ns = kAnswerEnd_ns + 350 * kMs;

const BoardPoint kFirst = kPlayerWinsMoves[0];  // answered by the computer at (15, 15)
// Free points far from the play: where the tap is made, and where the pointer goes after it.
const BoardPoint kTapped = {8, 8};
const BoardPoint kVisited[] = {{20, 6}, {21, 22}, {6, 21}, {22, 10}};

// The headless PC, noting when a frame first showed a player's marker on a watched cell.
class WatchedMachine : public HeadlessMachine {
 public:
  using HeadlessMachine::HeadlessMachine;

  void Watch(BoardPoint point) {
    watched_ = point;
    shown_ns_ = -1;
  }
  int64_t MarkerShown_ns() const { return shown_ns_; }

  void Present(const PcFrame& frame) override {
    HeadlessMachine::Present(frame);
    if (watched_.row == 0) return;
    const size_t cell = static_cast<size_t>((watched_.ScreenRow() - 1) * kScreenColumns +
                                            watched_.ScreenColumn() - 1);
    if (shown_ns_ < 0 && (frame.video[cell] & 0xFF) == kPlayerStoneGlyph) shown_ns_ = Now_ns();
  }

 private:
  BoardPoint watched_;
  int64_t shown_ns_ = -1;
};

HeadlessSetup InFolder(const testing::TempDir& dir) {
  HeadlessSetup setup;
  setup.current_directory = dir.path();
  return setup;
}

// One program readied for its turn loop; the script is written first, then the loop runs
// until the script is used up.
struct GameRun {
  GameRun() { testing::PrepareForTurnLoop(program); }

  void RunUntilScriptEnds() { EXPECT_THROW(loop.TurnLoop(), ScriptEnded); }

  int Markers(int16_t side) const {
    int count = 0;
    for (int r = kFirstPoint; r <= kLastPoint; ++r) {
      for (int c = kFirstPoint; c <= kLastPoint; ++c) count += game.Board(r, c) == side;
    }
    return count;
  }
  bool Free(BoardPoint point) const {
    return game.Board(point.row, point.col) == 0 &&
           machine.CharAt(point.ScreenColumn(), point.ScreenRow()) == kPointGlyph;
  }

  testing::TempDir dir;
  WatchedMachine machine{InFolder(dir)};
  Program program{machine};
  TurnLoopRun loop{program};
  GameState& game = program.game;
};

// Milliseconds from `from_ns` to `to_ns`, both counted from the first click's press.
uint32_t MsBetween(int64_t from_ns, int64_t to_ns) {
  return static_cast<uint32_t>((to_ns - from_ns) / kMs);
}

struct Busy {
  const char* name;
  int64_t tap_ns;  // the second press, from the first click's press; let go 30 ms later
};

TEST(ClickTimingTest, ATapWhileTheProgramIsBusyIsGoneWhereverThePointerGoesAfter) {
  const Busy cases[] = {
      {"in the player's sweep", 60 * kMs},
      {"in the computer's pause", kPlayerSweepEnd_ns + 50 * kMs},
      {"in the computer's sweep", kPauseEnd_ns + 20 * kMs},
      {"in the repeat wait", kAnswerEnd_ns + 100 * kMs},
  };
  for (const Busy& c : cases) {
    SCOPED_TRACE(c.name);
    GameRun run;
    run.program.SoundOn = true;
    ClickPoint(run.machine, kFirst);
    run.machine.Click(kTapped.ScreenColumn(), kTapped.ScreenRow(), kLeftButton,
                      MsBetween(kHold_ms * kMs, c.tap_ns), 30);
    // Then the pointer only moves, onto free points, at several delays after the repeat
    // wait and across the clock's seconds.
    int64_t at_ns = c.tap_ns + 30 * kMs;
    const int64_t visits_ns[] = {kRepeatWaitEnd_ns + 40 * kMs, kRepeatWaitEnd_ns + 400 * kMs,
                                 kRepeatWaitEnd_ns + 1100 * kMs, kRepeatWaitEnd_ns + 2300 * kMs};
    for (size_t i = 0; i < std::size(kVisited); ++i) {
      run.machine.Mouse(kVisited[i].ScreenColumn(), kVisited[i].ScreenRow(), 0,
                        MsBetween(at_ns, visits_ns[i]));
      at_ns = visits_ns[i];
    }
    run.RunUntilScriptEnds();
    EXPECT_EQ(run.Markers(kPlayer), 1);
    EXPECT_EQ(run.Markers(kComputer), 2);
    EXPECT_EQ(run.game.FreeCells, 358);
    EXPECT_TRUE(run.Free(kTapped));
    for (const BoardPoint& point : kVisited) EXPECT_TRUE(run.Free(point));
    EXPECT_FALSE(run.loop.QuitGame);
  }
}

TEST(ClickTimingTest, APressFromThePauseStillHeldAfterTheRepeatWaitCountsOnce) {
  GameRun run;
  run.program.SoundOn = true;
  const BoardPoint target = kVisited[0];
  run.machine.Watch(target);
  ClickPoint(run.machine, kFirst);
  // Pressed on a free point in the pause, dragged onto another after the answer, let go
  // during the turn that the press makes.
  const int64_t press_ns = kPlayerSweepEnd_ns + 50 * kMs;
  run.machine.Mouse(kTapped.ScreenColumn(), kTapped.ScreenRow(), kLeftButton,
                    MsBetween(kHold_ms * kMs, press_ns));
  const int64_t drag_ns = kAnswerEnd_ns + 100 * kMs;
  run.machine.Mouse(target.ScreenColumn(), target.ScreenRow(), kLeftButton,
                    MsBetween(press_ns, drag_ns));
  run.machine.Mouse(target.ScreenColumn(), target.ScreenRow(), 0,
                    MsBetween(drag_ns, kRepeatWaitEnd_ns + 100 * kMs));
  run.RunUntilScriptEnds();
  // Taken where the button was when the repeat wait ended: at the answer's end plus 350 ms.
  EXPECT_EQ(run.machine.MarkerShown_ns(), int64_t{kMoveGap_ms} * kMs + kRepeatWaitEnd_ns);
  EXPECT_EQ(run.Markers(kPlayer), 2);
  EXPECT_EQ(run.Markers(kComputer), 3);
  EXPECT_EQ(run.game.Board(target.row, target.col), kPlayer);
  EXPECT_TRUE(run.Free(kTapped));
}

TEST(ClickTimingTest, ATapInTheWinningSweepAnswersNoQuestion) {
  GameRun run;
  run.program.SoundOn = true;
  for (const BoardPoint& point : kPlayerWinsMoves) ClickPoint(run.machine, point);
  // Tapped on " N " while the winning move sounds, then the pointer rests on " N " and on
  // " Y " for seconds.
  run.machine.Click(39, 2, kLeftButton, 10, 30);
  run.machine.Mouse(39, 2, 0, 400);
  run.machine.Mouse(7, 2, 0, 1300);
  run.machine.Mouse(39, 2, 0, 2000);
  run.RunUntilScriptEnds();
  EXPECT_TRUE(run.game.GameEnded);
  EXPECT_FALSE(run.loop.QuitGame);
  EXPECT_EQ(run.machine.RowText(2).substr(37, 3), " N ");  // still asked
  EXPECT_EQ(run.machine.RowText(25).substr(0, 27), " Want to play again (Y/N) ?");
}

TEST(ClickTimingTest, AClickInTheNameEntryIsNoMoveInTheGame) {
  for (const uint32_t first_move_ms : {100u, 400u, 900u, 1500u}) {
    SCOPED_TRACE(first_move_ms);
    testing::TempDir dir;
    WatchedMachine machine(InFolder(dir));
    machine.Key(KeyForChar('y'), 500);
    machine.Key(KeyForChar('n'), 300);
    machine.Type("ann", 300);
    machine.Click(60, 12, kLeftButton, 300, 60);  // to bring the window forward
    machine.Key(KeyWord{13, scan::kEnter}, 200);
    // Only moves, onto free points, from the first moments of the game on.
    machine.Mouse(kVisited[0].ScreenColumn(), kVisited[0].ScreenRow(), 0, first_move_ms);
    machine.Mouse(kVisited[1].ScreenColumn(), kVisited[1].ScreenRow(), 0, 700);
    ProgramRun run(machine);
    EXPECT_THROW(run.Execute(), ScriptEnded);
    EXPECT_EQ(run.program().game.FreeCells, 360);
    for (int row = 3; row <= 21; ++row) {
      EXPECT_EQ(machine.RowText(row).find(static_cast<char>(kPlayerStoneGlyph)), std::string::npos);
    }
  }
}

// The player's click after the repeat wait, with the clock's second at every phase of the
// turn: the frame with its marker is shown the moment the click is made, not at the clock's
// next second or 350 ms after some wake-up.
TEST(ClickTimingTest, AClickAfterTheRepeatWaitIsTakenAtOnceInEveryPhaseOfTheSecond) {
  const BoardPoint second = {16, 18};
  for (uint32_t phase_ms = 0; phase_ms < 1000; phase_ms += 50) {
    for (const uint32_t after_answer_ms : {350u, 400u, 700u, 1000u}) {
      SCOPED_TRACE(::testing::Message()
                   << "first click at " << kMoveGap_ms + phase_ms << " ms, second "
                   << after_answer_ms << " ms after the answer");
      GameRun run;
      run.machine.Watch(second);
      ClickPoint(run.machine, kFirst, kMoveGap_ms + phase_ms);
      // Sound off: the answer ends with the computer's 200 ms pause.
      ClickPoint(run.machine, second, 200 + after_answer_ms - kHold_ms);
      run.RunUntilScriptEnds();
      const int64_t press_ns = int64_t{kMoveGap_ms + phase_ms + 200 + after_answer_ms} * kMs;
      EXPECT_EQ(run.machine.MarkerShown_ns(), press_ns);
      EXPECT_EQ(run.Markers(kPlayer), 2);
    }
  }
}

}  // namespace
}  // namespace molvek
