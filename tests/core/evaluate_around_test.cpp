/*
 * Places markers on a board and checks what evaluating around each one leaves behind: values on
 * the free points near it, the band of rows MinRow to MaxRow, and PlayerFive. Values build up from
 * one evaluation to the next, and a new value can depend on the one already held, so the order in
 * which markers are placed is part of many cases. Place stores a marker and evaluates around it,
 * Evaluate repeats that for a given position, and Lay sets out a whole line but evaluates around
 * one marker only. The choice of the computer's move and the end-of-game test rest on these
 * results.
 */
#include "program/game/evaluate_around.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "support/computer_player_fixture.h"

namespace molvek::testing {
namespace {

// A lone marker of the player leaves all values at 0, whereas one of the computer's gives each
// neighbour 15.
TEST(EvaluateAroundTest, SinglePlayerMarkerGivesNothing) {
  ComputerBoard board;
  board.Place(14, 14, kPlayer);
  EXPECT_EQ(board.NonZeroValues(), ValueMap{});
}

TEST(EvaluateAroundTest, SingleComputerMarkerGivesItsNeighbours15) {
  ComputerBoard board;
  board.Place(14, 14, kComputer);
  EXPECT_EQ(board.NonZeroValues(), (ValueMap{{{13, 13}, 15},
                                             {{13, 14}, 15},
                                             {{13, 15}, 15},
                                             {{14, 13}, 15},
                                             {{14, 15}, 15},
                                             {{15, 13}, 15},
                                             {{15, 14}, 15},
                                             {{15, 15}, 15}}));
}

TEST(EvaluateAroundTest, FirstTurnGivesSixPoints15) {
  ComputerBoard board;
  board.WithOpeningMarker();
  board.Place(14, 15, kPlayer);
  EXPECT_EQ(board.NonZeroValues(), ValueMap{});

  // The opening marker is evaluated after the player's: (14, 13) reads the player's
  // marker behind the computer's (code 45) and stays 0.
  board.Evaluate(14, 14);
  EXPECT_EQ(board.NonZeroValues(), (ValueMap{{{13, 13}, 15},
                                             {{13, 14}, 15},
                                             {{13, 15}, 15},
                                             {{15, 13}, 15},
                                             {{15, 14}, 15},
                                             {{15, 15}, 15}}));
  EXPECT_EQ(board.game.MinRow, 14);
  EXPECT_EQ(board.game.MaxRow, 14);
  EXPECT_EQ(board.game.PlayerFive, -1);
}

TEST(EvaluateAroundTest, CornerMarkerScoresOnlyPointsOfThePlayArea) {
  ComputerBoard board;
  board.Place(5, 5, kComputer);
  // Five of the eight neighbours fall on row 4 or column 4, outside the play area, and get no
  // value. At the far corner the same holds for row 24 and column 24.
  EXPECT_EQ(board.NonZeroValues(), (ValueMap{{{5, 6}, 15}, {{6, 5}, 15}, {{6, 6}, 15}}));

  ComputerBoard far_corner;
  far_corner.Place(23, 23, kComputer);
  EXPECT_EQ(far_corner.NonZeroValues(), (ValueMap{{{22, 22}, 15}, {{22, 23}, 15}, {{23, 22}, 15}}));
}

TEST(EvaluateAroundTest, PositionOutsideThePlayAreaChangesNothing) {
  // Two positions lie one step off the edge and two well beyond it. The marker placed first gives
  // the board eight values, so an evaluation that wiped or changed them would show.
  for (const auto [row, col] : std::array<Point, 4>{{{0, 0}, {4, 14}, {14, 24}, {27, 27}}}) {
    ComputerBoard board;
    board.Place(14, 14, kComputer);
    const ValueMap before = board.NonZeroValues();
    board.Evaluate(row, col);
    EXPECT_EQ(board.NonZeroValues(), before) << row << ", " << col;
    EXPECT_EQ(board.game.MinRow, 14);
    EXPECT_EQ(board.game.MaxRow, 14);
  }
}

TEST(EvaluateAroundTest, RowBandWidensExceptForTheEdgeRows) {
  struct Case {
    int row;
    int min_row;
    int max_row;
  };
  // The band starts as 14 to 14, and each case has a fresh board so that widenings do not add up.
  // Rows 5 and 23 leave it alone, while rows 6 and 22, the next ones in, move it.
  for (const Case& c : {Case{5, 14, 14}, Case{6, 6, 14}, Case{13, 13, 14}, Case{14, 14, 14},
                        Case{15, 14, 15}, Case{22, 14, 22}, Case{23, 14, 14}}) {
    ComputerBoard board;
    board.Place(c.row, 9, kPlayer);
    EXPECT_EQ(board.game.MinRow, c.min_row) << "row " << c.row;
    EXPECT_EQ(board.game.MaxRow, c.max_row) << "row " << c.row;
  }

  // The band only widens.
  ComputerBoard board;
  board.Place(8, 9, kPlayer);
  board.Place(20, 9, kPlayer);
  // Rows 12 and 16 already lie inside 8 to 20, so neither end moves back towards them.
  board.Place(12, 9, kPlayer);
  board.Place(16, 9, kPlayer);
  EXPECT_EQ(board.game.MinRow, 8);
  EXPECT_EQ(board.game.MaxRow, 20);
}

TEST(EvaluateAroundTest, OpenFourOfThePlayer) {
  ComputerBoard board;
  for (const int col : {8, 9, 10, 11}) board.Place(10, col, kPlayer);
  EXPECT_EQ(board.Value(10, 12), 90);  // walking right, code 80
  EXPECT_EQ(board.Value(10, 7), 90);   // walking left, reached at k = 4
  EXPECT_EQ(board.Value(10, 13), 21);  // code 26
  EXPECT_EQ(board.game.PlayerFive, -1);
}

TEST(EvaluateAroundTest, FourComputerMarkers) {
  ComputerBoard board;
  for (const int col : {14, 15, 16, 17}) board.Place(14, col, kComputer);
  // Taking either end makes five, which is worth 100. The points one step further out, with a gap
  // before the four, get 47.
  EXPECT_EQ(board.Value(14, 13), 100);
  EXPECT_EQ(board.Value(14, 18), 100);
  EXPECT_EQ(board.Value(14, 12), 47);  // code 13
  EXPECT_EQ(board.Value(14, 19), 47);
}

TEST(EvaluateAroundTest, FiveThatNoPatternRecognisesStaysAt70) {
  ComputerBoard board;
  // The order matters: column 13 comes last, so the walk from it meets column 14 with one marker
  // behind and three ahead. That is the line "...OQooo" of the override table, worth 15 on its own
  // and not 100, so the point ends at 70 although taking it makes five.
  for (const int col : {15, 16, 17, 13}) board.Place(14, col, kComputer);
  EXPECT_EQ(board.Value(14, 14), 70);
}

TEST(EvaluateAroundTest, ClosingAThreeLowersItsFarEnd) {
  ComputerBoard board;
  for (const int col : {9, 10, 11}) board.Place(10, col, kPlayer);
  // Both ends of an open three are worth the same 51. Once the computer takes one of them, the
  // other should count for less.
  EXPECT_EQ(board.Value(10, 8), 51);
  EXPECT_EQ(board.Value(10, 12), 51);

  // The computer's marker on (10, 12), evaluated: (10, 8) reads code 79 with 51 held, drops
  // to 41, and the 40 of code 79 does not raise it again.
  board.Place(10, 12, kComputer);
  EXPECT_EQ(board.Value(10, 8), 41);
}

TEST(EvaluateAroundTest, OnlyA51IsLowered) {
  // (10, 12) holds 90 from an open four; a closed three of the player reaches it from above
  // (code 79) and leaves it at 90.
  ComputerBoard board;
  for (const int col : {8, 9, 10, 11}) board.Place(10, col, kPlayer);
  // Goes down before the three, so that the walk down the column from (9, 12) finds it closing
  // their far end.
  board.Place(6, 12, kComputer);
  for (const int row : {7, 8, 9}) board.Place(row, 12, kPlayer);
  EXPECT_EQ(board.Value(10, 12), 90);
}

// A value can depend on what the point held before, so the same markers may score differently in
// another order. With columns 9, 11, 10 the point (10, 13) first holds 1, and the 21 that follows,
// ending in the same digit, is lifted to 41. With 9, 10, 11 it stays at 21.
TEST(EvaluateAroundTest, LowerValueEndingInTheSameDigitIsLifted) {
  struct Case {
    // Placed in this order. Entries of {0, 0} are padding for cases with fewer than four markers
    // and are skipped by their row 0.
    std::array<Point, 4> markers;
    int16_t side;
    Point point;
    int value;
  };
  const Case cases[] = {
      // Code 26 (21) on a point holding 1 from code 20 becomes 41.
      {{{{10, 9}, {10, 11}, {10, 10}, {0, 0}}}, kPlayer, {10, 13}, 41},
      // Code 78 (51) on a point holding 21: 51 is not below 41, so it stays 51.
      {{{{10, 9}, {10, 11}, {10, 10}, {0, 0}}}, kPlayer, {10, 12}, 51},
      // The same three placed in order: the point held 0, so code 26 gives its 21.
      {{{{10, 9}, {10, 10}, {10, 11}, {0, 0}}}, kPlayer, {10, 13}, 21},
      // Code 36 (39) on a point already holding 39 from another direction becomes 65.
      {{{{14, 14}, {14, 15}, {16, 16}, {15, 16}}}, kComputer, {14, 16}, 65},
      {{{{14, 14}, {14, 15}, {0, 0}, {0, 0}}}, kComputer, {14, 16}, 39},
  };
  for (const Case& c : cases) {
    ComputerBoard board;
    for (const Point& marker : c.markers) {
      if (marker.row != 0) board.Place(marker.row, marker.col, c.side);
    }
    EXPECT_EQ(board.Value(c.point.row, c.point.col), c.value) << c.point;
  }
}

// One evaluation around the marker (capital letter) of a line of cells; the other markers
// are stored without evaluation. Q is the point whose value is read; the line is laid in
// each of the eight directions, so Q is always reached walking away from the marker.
struct OverrideCase {
  // The part before the bar shows the cells behind Q, the part after it the cells ahead, in the
  // direction of the walk; "_" is a free cell.
  std::string_view name;
  // "o" is a computer marker, "x" one of the player's and "." a free cell. Exactly one marker is a
  // capital.
  std::string_view cells;
  // The result of a single evaluation on an otherwise empty board, so no earlier value can lift or
  // lower it.
  int value;
};

// The rows marked "does not apply" differ by a cell or two from one that does, to pin where the
// pattern ends: "..xXQx." gives 90, but a computer marker in place of the last free cell brings it
// down to 31.
constexpr OverrideCase kOverrideCases[] = {
    {"no override: two computer markers", "..oOQ..", 39},
    {"1: _ o o _ | o", ".oO.Qo", 65},
    {"1 does not apply to _ o o x | o", "xoO.Qo", 0},
    {"2: x x | x _", "..xXQx.", 90},
    {"2 does not apply to x x | x o", "..xXQxo", 31},
    {"3: x x | x x", "..xXQxx", 90},
    {"4: x _ | x", "...XQx", 31},
    {"5: x _ x _ | x", ".x.XQx", 50},
    {"6: x x x _ | x, closed ahead", ".xxXQxo", 90},
    {"7: x x x o | x, closed ahead", "oxxXQxo", 90},
    {"8: o o o x | x", "xooOQx", 0},
    {"9: o o _ _ | o", "..oOQo.", 60},
    {"10: o _ o | o", ".o.OQo", 60},
    {"10 does not apply to o _ _ x | o", "x..OQo", 10},
    {"11: x _ | x x", "...XQxx", 90},
    {"12: o o o | o", ".ooOQo", 100},
    {"13: o o | o o", "..oOQoo", 100},
    {"14: o x _ _ | o o o", "x..OQooo", 100},
    {"14 does not apply to o _ _ _ | o o o", "...OQooo", 15},
    {"closing a computer four: o o o o", "oooOQ", 100},
};

TEST(EvaluateAroundTest, OverridesInEveryDirection) {
  // All eight are needed, not four: the lines are not symmetric, and each opposite pair walks the
  // same line from its other end.
  constexpr std::array<Point, 8> kSteps = {
      {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}}};
  for (const OverrideCase& c : kOverrideCases) {
    for (const Point& step : kSteps) {
      ComputerBoard board;
      // Starting half a line back keeps the cells around (14, 14) and inside the play area. With
      // "..xXQx." and step (0, 1), half is 3, the line starts at (14, 11) and Q falls on (14, 15).
      // The longest lines, of eight cells, reach from 4 before the centre to 3 after it.
      const int half = static_cast<int>(c.cells.size()) / 2;
      const Point q =
          board.Lay(14 - half * step.row, 14 - half * step.col, step.row, step.col, c.cells);
      EXPECT_EQ(board.Value(q.row, q.col), c.value)
          << c.name << " \"" << c.cells << "\" along " << step;
    }
  }
}

TEST(EvaluateAroundTest, PlayerFiveWithTheNewMarkerAnywhereInTheRun) {
  // Four directions are enough here, because a run is the same seen from either end and the last
  // marker takes each of its five places in turn.
  constexpr std::array<Point, 4> kLines = {{{0, 1}, {1, 0}, {1, 1}, {1, -1}}};
  for (const Point& step : kLines) {
    for (int last = 0; last < 5; ++last) {
      ComputerBoard board;
      const auto point = [&](int i) { return Point{12 + i * step.row, 12 + i * step.col}; };
      for (int i = 0; i < 5; ++i) {
        // Holds back one marker so that it completes the run: at an end for 0 and 4, filling a gap
        // for 1 to 3.
        if (i != last) board.Place(point(i).row, point(i).col, kPlayer);
      }
      // PlayerFive is -1 until a five is found and 0 afterwards. Without this check a five
      // reported too early would pass unnoticed.
      ASSERT_EQ(board.game.PlayerFive, -1) << "four markers along " << step;
      board.Place(point(last).row, point(last).col, kPlayer);
      EXPECT_EQ(board.game.PlayerFive, 0) << "marker " << last << " along " << step;
    }
  }
}

TEST(EvaluateAroundTest, FiveTestEdgeCases) {
  struct Case {
    std::string_view name;
    Point start;
    std::string_view cells;
    int player_five;
  };
  // Six in a row count as a five too, and a run may touch the edge of the play area. In "xxX.xx"
  // the player has five markers, but the free cell splits them into three and two. Five of the
  // computer's markers leave PlayerFive at -1.
  const Case cases[] = {
      {"six with the gap filled", {14, 8}, "xxxXxx", 0},
      {"five against the left edge", {14, 5}, "Xxxxx", 0},
      {"five against the right edge", {14, 19}, "xxxxX", 0},
      {"four and a computer marker", {14, 8}, "xxxXo", -1},
      {"two pairs across a gap", {14, 8}, "xxX.xx", -1},
      {"five computer markers", {14, 8}, "ooOoo", -1},
  };
  for (const Case& c : cases) {
    ComputerBoard board;
    board.Lay(c.start.row, c.start.col, 0, 1, c.cells);
    EXPECT_EQ(board.game.PlayerFive, c.player_five) << c.name;
  }
}

}  // namespace
}  // namespace molvek::testing
