// The game screen as the first game shows it, and the result panel drawn and cleared.
#include "program/display/game_screen.h"

#include <gtest/gtest.h>

#include "hosts/headless/headless_machine.h"
#include "program/game/game_state.h"
#include "program/run/new_board.h"
#include "program/run/program.h"
#include "support/expected_screen.h"

namespace molvek {
namespace {

using testing::ExpectedScreen;

constexpr uint8_t kTexture = 178;
constexpr uint8_t kShade = 176;
constexpr uint8_t kHourglass = 142;

class GameScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartUp(program);
    ResetGame(program.game);
    DrawGameScreen(program.console, program.screen);
    program.game_clock.StartGameClock();
    NewBoard(program);
  }

  HeadlessMachine machine;
  Program program{machine};
};

// The screen map, region by region, with the grid and the opening marker of a new game.
ExpectedScreen FirstGameScreen() {
  ExpectedScreen screen(' ', 0x00);
  screen.Rect(1, 1, 79, 24, kTexture, 0x08);
  screen.Text(54, 2, "        THINK         ", 0x0F);
  for (int i = 0; i < 3; ++i) screen.Text(54, 3 + i, kCreditLines[static_cast<size_t>(i)], 0x08);
  screen.Rect(1, 1, 47, 24, ' ', 0x22);
  // The board's double frame; its title bar is checked cell by cell below.
  screen.Rect(3, 2, 43, 22, ' ', 0x0F);
  screen.Fill(4, 22, 39, 0xCD, 0x60);
  screen.Set(3, 22, 0xC8, 0x60);
  screen.Set(43, 22, 0xBC, 0x60);
  for (int row = 3; row <= 21; ++row) {
    screen.Set(3, row, 0xBA, 0x60);
    screen.Set(43, row, 0xBA, 0x60);
  }
  // Row 2 from column 3 to 43.
  const std::string hourglasses(3, static_cast<char>(kHourglass));
  std::string bar = "\xC9\xCD\xB5" + hourglasses + "\xC6" + std::string(5, '\xCD');
  bar += "\xB5 \x8D  GOMOKU  \x84 \xC6";
  bar += std::string(6, '\xCD') + "\xB5" + hourglasses + "\xC6\xCD\xBB";
  EXPECT_EQ(bar.size(), 41u);
  screen.Text(3, 2, bar, 0x60);
  screen.Fill(6, 2, 3, kHourglass, 0x30);
  screen.Fill(38, 2, 3, kHourglass, 0x30);
  // The shadow.
  screen.Fill(4, 23, 41, kShade, 0x06);
  for (int row = 3; row <= 23; ++row) screen.Set(44, row, kShade, 0x06);
  // The grid of a new game and the computer's opening marker on the centre point.
  for (int row = 3; row <= 21; ++row) {
    for (int column = 4; column <= 42; ++column) {
      screen.Set(column, row, column % 2 == 1 ? 138 : ' ', 0x78);
    }
  }
  screen.Set(23, 12, 136, 0x71);
  // The game clock's field on the shadow row: a blank, the time, a blank.
  screen.Text(18, 23, " 00:00:00 ", 0x06);
  return screen;
}

TEST_F(GameScreenTest, FirstGameScreenMatchesTheScreenMapCellByCell) {
  FirstGameScreen().ExpectOn(machine);

  // The cells the rest of the program relies on.
  EXPECT_EQ(machine.CharAt(17, 2), 141);
  EXPECT_EQ(machine.AttrAt(17, 2), 0x60);
  EXPECT_EQ(machine.CharAt(28, 2), 132);
  EXPECT_EQ(machine.AttrAt(28, 2), 0x60);
  EXPECT_EQ(machine.CharAt(23, 12), 136);
  EXPECT_EQ(machine.AttrAt(23, 12), 0x71);
  EXPECT_EQ(machine.CharAt(5, 3), 138);
  EXPECT_EQ(machine.AttrAt(5, 3), 0x78);
  EXPECT_EQ(machine.CharAt(4, 3), ' ');
  EXPECT_EQ(machine.AttrAt(4, 3), 0x78);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(machine.Video()[static_cast<size_t>(row * 80 - 1)], 0x0020) << "row " << row;
    EXPECT_EQ(machine.CharAt(79, row), kTexture);
    EXPECT_EQ(machine.AttrAt(79, row), 0x08);
  }
  EXPECT_TRUE(program.game_clock.GameClockRunning);
}

TEST_F(GameScreenTest, CreditLinesAreTwentyTwoCharacters) {
  EXPECT_EQ(kCreditLines[0], "     Molvek (V2.0)    ");
  for (std::string_view line : kCreditLines) EXPECT_EQ(line.size(), 22u) << line;
}

TEST_F(GameScreenTest, ResultPanelIsDrawnBesideTheBoardAndClearedBackExactly) {
  const VideoMemory before = machine.Video();

  DrawResultPanel(program.screen);
  ExpectedScreen panel(' ', 0x00);
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const uint16_t cell = before[static_cast<size_t>((row - 1) * 80 + column - 1)];
      panel.Set(column, row, static_cast<uint8_t>(cell & 0xFF), static_cast<uint8_t>(cell >> 8));
    }
  }
  panel.Rect(55, 7, 74, 13, ' ', 0x20);
  panel.Fill(56, 7, 18, 0xC4, 0x60);
  panel.Fill(56, 13, 18, 0xC4, 0x60);
  for (int row = 8; row <= 12; ++row) {
    panel.Set(55, row, 0xB3, 0x60);
    panel.Set(74, row, 0xB3, 0x60);
  }
  panel.Set(55, 7, 0xDA, 0x60);
  panel.Set(74, 7, 0xBF, 0x60);
  panel.Set(55, 13, 0xC0, 0x60);
  panel.Set(74, 13, 0xD9, 0x60);
  panel.Fill(56, 14, 20, ' ', 0x00);
  for (int row = 8; row <= 14; ++row) panel.Set(75, row, ' ', 0x00);
  panel.ExpectOn(machine);

  ClearResultPanel(program.screen);
  EXPECT_EQ(machine.Video(), before);
}

}  // namespace
}  // namespace molvek
