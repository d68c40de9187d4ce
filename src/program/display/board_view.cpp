/*
 * Shows the changing parts of a game in two ways: the grid, the count and the result words go
 * through the console, which needs TextAttr and the cursor set before each write, while markers
 * and the result panel go straight into video memory through Screen. The console routines leave
 * TextAttr at their own colours; DrawMarker leaves it alone.
 */
#include "program/display/board_view.h"

#include <string>
#include <string_view>

#include "program/display/game_screen.h"
#include "program/game/game_state.h"

namespace molvek {
namespace {

constexpr uint8_t kGridAttr = 0x78;
constexpr int kGridColumn = 4;
constexpr int kGridFirstRow = 3;
constexpr int kGridLastRow = 21;

constexpr uint8_t kPlayerStoneAttr = 0x74;    // red on light grey
constexpr uint8_t kComputerStoneAttr = 0x71;  // blue on light grey

constexpr uint8_t kFreeCellsAttr = 0x08;
constexpr int kFreeCellsColumn = 76;
constexpr int kFreeCellsRow = 24;

constexpr uint8_t kResultAttr = 0x20;  // black on green, the result panel's colours
constexpr int kTitleRow = 9;
constexpr int kResultColumn = 59;
constexpr int kResultRow = 11;

struct ResultTexts {
  int title_column;
  std::string_view title;
  std::string_view result;
};

}  // namespace

void DrawEmptyGrid(Console& console) {
  console.TextAttr = kGridAttr;
  // The leading blank puts the first point at column 5. With 19 points the row is 39 characters,
  // columns 4 to 42, which just fills the inside of the frame at columns 3 and 43.
  std::string grid_row = " ";
  for (int point = 0; point < kValueSize; ++point) {
    grid_row.push_back(static_cast<char>(kPointGlyph));
    grid_row.push_back(' ');
  }
  for (int row = kGridFirstRow; row <= kGridLastRow; ++row) {
    console.GotoXY(kGridColumn, row);
    console.Write(grid_row);
  }
}

void DrawMarker(Screen& screen, int16_t side, int column, int row) {
  // A side other than kPlayer gets the computer's marker.
  const uint16_t cell = side == kPlayer ? CellWord(kPlayerStoneGlyph, kPlayerStoneAttr)
                                        : CellWord(kComputerStoneGlyph, kComputerStoneAttr);
  screen.FillCells(cell, static_cast<uint16_t>(column), static_cast<uint16_t>(row), 1);
}

void DrawFreeCells(Console& console, uint16_t free_cells) {
  console.TextAttr = kFreeCellsAttr;
  console.GotoXY(kFreeCellsColumn, kFreeCellsRow);
  console.WriteNumber(free_cells, 3);
}

void ShowGameResult(Console& console, Screen& screen, GameOutcome outcome) {
  console.TextAttr = kResultAttr;
  // The computer's win is the default, and the two tests below replace it for the other outcomes.
  ResultTexts texts{59, "GAME OVER ...", "THE PC WINS !"};
  if (outcome == GameOutcome::kPlayerWins) texts = {57, " GAME OVER ...", "  YOU WIN !  "};
  if (outcome == GameOutcome::kDraw) texts = {59, "GAME OVER ...", "IT'S A DRAW!"};
  // The panel's fill covers its whole rectangle, so it has to come before the words.
  DrawResultPanel(screen);
  console.GotoXY(texts.title_column, kTitleRow);
  console.Write(texts.title);
  console.GotoXY(kResultColumn, kResultRow);
  console.Write(texts.result);
}

}  // namespace molvek
