// A new game's state and its first screen cells.
#include "program/game/game_state.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_machine.h"
#include "program/run/new_board.h"
#include "program/run/program.h"

namespace molvek {
namespace {

class NewGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Console and mouse are made ready before NewBoard, which leaves the grid drawn and the
    // pointer shown. ResetGame also goes first, so that the opening marker lands on an empty
    // board.
    program.console.Start();
    program.mouse.MouseReset();
    ResetGame(program.game);
    NewBoard(program);
  }
  HeadlessMachine machine;
  Program program{machine};
  // Bound to a member of program, so it has to be declared after it.
  GameState& game = program.game;
};

TEST_F(NewGameTest, StateAfterResetAndNewBoard) {
  // 19 x 19 gives 361 points, less the one taken by the opening marker.
  EXPECT_EQ(game.FreeCells, 360);
  // -1 means no five; 0 would count as a player's five in DecideGameEnd.
  EXPECT_EQ(game.PlayerFive, -1);
  EXPECT_EQ(game.MinRow, 14);
  EXPECT_EQ(game.MaxRow, 14);
  EXPECT_EQ(game.ComputerRow, 14);
  EXPECT_EQ(game.ComputerCol, 14);
  EXPECT_EQ(game.MoverSide, 1);
  // Starts at 1 although the points begin at index 5, so the margin around them is checked too.
  for (int r = 1; r <= kBoardSize; ++r) {
    for (int c = 1; c <= kBoardSize; ++c) {
      EXPECT_EQ(game.Board(r, c), (r == 14 && c == 14) ? kComputer : kEmpty) << r << "," << c;
    }
  }
  for (int r = 1; r <= kValueSize; ++r) {
    for (int c = 1; c <= kValueSize; ++c) EXPECT_EQ(game.CellValue(r, c), 0);
  }
}

TEST_F(NewGameTest, HitMapMarksThePointsAndTheTwoFigures) {
  int points = 0, zeros = 0;
  for (int column = 1; column <= 80; ++column) {
    for (int row = 1; row <= 25; ++row) {
      // HitMap takes the column first, while Board takes the row first.
      const uint8_t hit = game.HitMap(column, row);
      if (hit == kPointGlyph) {
        ++points;
        EXPECT_TRUE(column % 2 == 1 && column >= 5 && column <= 41 && row >= 3 && row <= 21);
      } else if (hit == 0) {
        ++zeros;
      }
    }
  }
  EXPECT_EQ(points, 360);
  // The screen has 80 x 25 = 2000 cells; 360 open points, the opening marker and the two figures
  // leave 1637.
  EXPECT_EQ(zeros, 1637);
  EXPECT_EQ(game.HitMap(23, 12), kComputerStoneGlyph);
  EXPECT_EQ(game.HitMap(17, 2), kQuitGlyph);
  EXPECT_EQ(game.HitMap(28, 2), kStandingFigureGlyph);
  // Columns 4 and 42 are painted as part of the grid but hold no point, so they must not register
  // a hit.
  EXPECT_EQ(game.HitMap(4, 3), 0);
  EXPECT_EQ(game.HitMap(42, 21), 0);
}

TEST_F(NewGameTest, GridOpeningMarkerAndPointer) {
  EXPECT_EQ(machine.CharAt(23, 12), kComputerStoneGlyph);
  EXPECT_EQ(machine.AttrAt(23, 12), 0x71);
  for (int row = 3; row <= 21; ++row) {
    EXPECT_EQ(machine.CharAt(4, row), ' ');
    EXPECT_EQ(machine.AttrAt(4, row), 0x78);
    EXPECT_EQ(machine.CharAt(42, row), ' ');
    EXPECT_EQ(machine.CharAt(43, row), ' ');
    EXPECT_EQ(machine.AttrAt(43, row), 0x07);  // nothing past the grid row
  }
  EXPECT_EQ(machine.CharAt(5, 3), kPointGlyph);
  EXPECT_EQ(machine.CharAt(41, 21), kPointGlyph);
  EXPECT_EQ(machine.CharAt(6, 3), ' ');
  // The pointer rests just right of the opening marker, shown.
  EXPECT_TRUE(program.mouse.PointerVisible);
  EXPECT_TRUE(machine.Driver().Visible());
  // Pointer positions are in pixels, eight to a cell and counted from 0: x 184 is screen column 24
  // and y 88 is screen row 12.
  EXPECT_EQ(machine.Driver().Status().x, 23 * 8);
  EXPECT_EQ(machine.Driver().Status().y, 11 * 8);
  // The game clock runs from 00:00:00.
  EXPECT_TRUE(program.game_clock.GameClockRunning);
  EXPECT_EQ(machine.RowText(23).substr(18, 8), "00:00:00");
}

// Points lie on every second column, so board column c maps to 2c - 5 and board row r to r - 2.
// The centre (14, 14) lands on column 23, row 12. The loops then check that the way back returns
// the same index for all 19 values.
TEST(CoordinateMapping, CornersAndCentre) {
  EXPECT_EQ(PointScreenColumn(5), 5);
  EXPECT_EQ(PointScreenRow(5), 3);
  EXPECT_EQ(PointScreenColumn(23), 41);
  EXPECT_EQ(PointScreenRow(23), 21);
  EXPECT_EQ(PointScreenColumn(14), 23);
  EXPECT_EQ(PointScreenRow(14), 12);
  for (int c = 5; c <= 23; ++c) EXPECT_EQ(BoardColOfScreen(PointScreenColumn(c)), c);
  for (int r = 5; r <= 23; ++r) EXPECT_EQ(BoardRowOfScreen(PointScreenRow(r)), r);
}

}  // namespace
}  // namespace molvek
