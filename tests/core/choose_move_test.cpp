/*
 * Drives ChooseMove over boards whose point values come either from evaluating markers or from
 * being written straight into the game, and pins which free point the computer answers on. A call
 * scans a band of rows, from one above MinRow to one below MaxRow, and takes the highest value
 * there, the later point on a tie. The result comes back through ComputerRow and ComputerCol.
 * Evaluating markers is what widens the band, so that has to happen before the choice.
 */
#include "program/game/choose_move.h"

#include <gtest/gtest.h>

#include "support/computer_player_fixture.h"

namespace molvek::testing {
namespace {

// A failed EXPECT_TRUE lets the test go on, and the point returned is then whatever ComputerRow
// and ComputerCol already held. ASSERT_TRUE cannot stand here because the function returns a
// value.
Point Choose(ComputerBoard& board) {
  EXPECT_TRUE(ChooseMove(board.game));
  return {board.game.ComputerRow, board.game.ComputerCol};
}

TEST(ChooseMoveTest, FirstTurnAnswersOnTheLast15) {
  ComputerBoard board;
  board.WithOpeningMarker();
  const TurnResult turn = board.PlayTurn({14, 15});
  EXPECT_EQ(turn.answer, (Point{15, 15}));
  EXPECT_EQ(turn.outcome, GameOutcome::kNone);
  // The play area is 19 by 19 (rows and columns 5 to 23): 361 points less the opening marker, the
  // player's and the answer.
  EXPECT_EQ(board.game.FreeCells, 358);
  EXPECT_EQ(board.game.Board(15, 15), kComputer);
}

TEST(ChooseMoveTest, OpenFourIsBlockedOnTheLater90) {
  ComputerBoard board;
  for (const int col : {8, 9, 10, 11}) board.Place(10, col, kPlayer);
  EXPECT_EQ(Choose(board), (Point{10, 12}));
}

TEST(ChooseMoveTest, TiesGoToTheLastPointInScanOrder) {
  struct Case {
    const char* name;
    Point first;
    Point second;
    Point chosen;
  };
  // Rows are scanned before columns, so (15, 6) beats (13, 22) although it lies further left.
  const Case cases[] = {
      {"same row", {14, 9}, {14, 20}, {14, 20}},
      {"different rows", {15, 6}, {13, 22}, {15, 6}},
      {"band edges", {13, 23}, {15, 5}, {15, 5}},
  };
  for (const Case& c : cases) {
    ComputerBoard board;
    board.game.ValueOf(c.first.row, c.first.col) = 40;
    board.game.ValueOf(c.second.row, c.second.col) = 40;
    // In the last two cases this lower value is met between the two 40s, and must not displace the
    // first.
    board.game.ValueOf(14, 14) = 39;
    EXPECT_EQ(Choose(board), c.chosen) << c.name;
  }
}

TEST(ChooseMoveTest, HigherValueWinsOverLaterPoints) {
  ComputerBoard board;
  board.game.ValueOf(13, 5) = 41;
  board.game.ValueOf(15, 23) = 40;
  EXPECT_EQ(Choose(board), (Point{13, 5}));
}

TEST(ChooseMoveTest, ValueZeroIsStillChosen) {
  ComputerBoard board;
  // With every value 0, the tie rule leads to the last point of the starting band, rows 13 to 15.
  EXPECT_EQ(Choose(board), (Point{15, 23}));
}

TEST(ChooseMoveTest, OccupiedPointsAreSkippedWhateverTheirValue) {
  ComputerBoard board;
  board.game.ValueOf(14, 10) = 100;
  board.Put(14, 10, kPlayer);
  board.game.ValueOf(13, 12) = 30;
  EXPECT_EQ(Choose(board), (Point{13, 12}));
}

TEST(ChooseMoveTest, BandHidesHigherValues) {
  ComputerBoard board;
  // Rows 12 and 16 are the first ones outside the starting band, so even 90 loses there to 15.
  board.game.ValueOf(12, 14) = 90;
  board.game.ValueOf(16, 14) = 90;
  board.game.ValueOf(13, 14) = 15;
  EXPECT_EQ(Choose(board), (Point{13, 14}));

  // Markers on row 5 are evaluated but never widen the band: the player's open four there
  // holds 90 on (5, 9) and the computer still answers within rows 13 to 15.
  ComputerBoard edge;
  for (const int col : {5, 6, 7, 8}) edge.Place(5, col, kPlayer);
  ASSERT_EQ(edge.Value(5, 9), 90);
  const Point chosen = Choose(edge);
  EXPECT_GE(chosen.row, 13);
  EXPECT_LE(chosen.row, 15);
}

TEST(ChooseMoveTest, BandReachesOneRowBeyondTheEvaluatedMarkers) {
  ComputerBoard board;
  board.Place(8, 10, kComputer);
  board.Place(19, 10, kComputer);
  board.game.ValueOf(7, 5) = 60;
  board.game.ValueOf(20, 5) = 60;
  board.game.ValueOf(21, 23) = 100;
  // Markers on rows 8 and 19 make the band 7 to 20; the 100 on row 21 stays out of reach.
  EXPECT_EQ(Choose(board), (Point{20, 5}));
  // Put does not evaluate the marker. Evaluating it would move MaxRow to 20, bring row 21 into the
  // band and let its 100 win.
  board.Put(20, 5, kComputer);
  EXPECT_EQ(Choose(board), (Point{7, 5}));
}

TEST(ChooseMoveTest, FullBandLeavesTheChoiceAsItWas) {
  ComputerBoard board;
  for (int row = 13; row <= 15; ++row) {
    for (int col = kFirstPoint; col <= kLastPoint; ++col) board.Put(row, col, kPlayer);
  }
  board.game.ComputerRow = 14;
  board.game.ComputerCol = 14;
  EXPECT_FALSE(ChooseMove(board.game));
  EXPECT_EQ(board.game.ComputerRow, 14);
  EXPECT_EQ(board.game.ComputerCol, 14);
}

TEST(ChooseMoveTest, BandOutsideThePlayAreaIsHeldToIt) {
  ComputerBoard board;
  board.game.MinRow = -3;
  board.game.MaxRow = 40;
  board.game.ValueOf(5, 5) = 20;
  board.game.ValueOf(23, 5) = 20;
  // The band is cut to rows 5 to 23, and both edge rows remain in it: their 20s tie and the later
  // one wins.
  EXPECT_EQ(Choose(board), (Point{23, 5}));
}

}  // namespace
}  // namespace molvek::testing
