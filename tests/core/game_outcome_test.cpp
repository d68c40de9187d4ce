/*
 * Checks which GameOutcome DecideGameEnd returns for positions written straight into a board, with
 * no game played. The first test walks a table in which the side that moved, the player's five,
 * the value of the computer's point and the free cells vary, so the order of the checks shows: a
 * win outranks a full board. The second lays five computer markers in a row and still expects no
 * result.
 */
#include "program/game/game_outcome.h"

#include <gtest/gtest.h>

#include "support/computer_player_fixture.h"

namespace molvek::testing {
namespace {

TEST(GameOutcomeTest, OutcomesInTheOrderTheyAreTested) {
  struct Case {
    const char* name;
    uint8_t mover_side;
    int16_t player_five;
    int16_t computer_value;
    uint16_t free_cells;
    GameOutcome outcome;
  };
  const Case cases[] = {
      {"player's five", 0, 0, 0, 300, GameOutcome::kPlayerWins},
      {"player's five on the last point", 0, 0, 0, 0, GameOutcome::kPlayerWins},
      {"player's move without five", 0, -1, 100, 300, GameOutcome::kNone},
      {"player's move filling the board", 0, -1, 0, 0, GameOutcome::kDraw},
      {"computer takes a point valued 100", 1, -1, 100, 300, GameOutcome::kComputerWins},
      {"computer wins on the last point", 1, -1, 100, 0, GameOutcome::kComputerWins},
      {"computer takes a point valued 90", 1, -1, 90, 300, GameOutcome::kNone},
      {"computer takes the last point", 1, -1, 70, 0, GameOutcome::kDraw},
      {"player's five is not read after a computer move", 1, 0, 15, 300, GameOutcome::kNone},
  };
  for (const Case& c : cases) {
    ComputerBoard board;
    board.game.MoverSide = c.mover_side;
    board.game.PlayerFive = c.player_five;
    board.game.ComputerRow = 9;
    board.game.ComputerCol = 20;
    // Stored on the same point as ComputerRow and ComputerCol, because a computer win hangs on the
    // value of the point just taken: 100 wins, 90 does not.
    board.game.ValueOf(9, 20) = c.computer_value;
    board.game.FreeCells = c.free_cells;
    EXPECT_EQ(DecideGameEnd(board.game), c.outcome) << c.name;
  }
}

TEST(GameOutcomeTest, FiveWithoutA100IsNoWin) {
  ComputerBoard board;
  // With the marker put on column 14 below, columns 13 to 17 of row 14 form an unbroken five.
  for (const int col : {15, 16, 17, 13}) board.Place(14, col, kComputer);
  board.Put(14, 14, kComputer);
  board.game.ComputerRow = 14;
  board.game.ComputerCol = 14;
  board.game.MoverSide = 1;
  EXPECT_EQ(DecideGameEnd(board.game), GameOutcome::kNone);
}

}  // namespace
}  // namespace molvek::testing
