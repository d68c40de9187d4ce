/*
 * Paints the game screen in layers, each covering part of the one before: texture, side panel
 * text, the board's green ground, its frame and shadow, then the title bar. The order matters
 * because nothing is saved from underneath. The result panel is a later layer over plain texture,
 * which is why it can be removed by filling its area with texture again.
 */
#include "program/display/game_screen.h"

#include <string>
#include <string_view>

#include "program/game/board_picture.h"

namespace molvek {

namespace {

constexpr uint8_t kTextureChar = 178;  // "▓"
constexpr uint8_t kTextureAttr = 0x08;
constexpr uint8_t kShadeChar = 176;  // "░"
constexpr uint8_t kHourglassGlyph = 142;
constexpr uint8_t kLeftJoin = 181;   // "╡"
constexpr uint8_t kRightJoin = 198;  // "╞"

// The side panel's label, 22 characters like the credit lines under it.
constexpr std::string_view kLabel = "        THINK         ";

// The board's frame: the grid lies inside it, the title bar is its top edge.
constexpr uint16_t kBoardLeft = 3;
constexpr uint16_t kBoardTop = 2;
constexpr uint16_t kBoardRight = 43;
constexpr uint16_t kBoardBottom = 22;

// The result panel beside the board; with its shadow it covers columns 55-75, rows 7-14.
constexpr uint16_t kPanelLeft = 55;
constexpr uint16_t kPanelTop = 7;
constexpr uint16_t kPanelRight = 74;
constexpr uint16_t kPanelBottom = 13;

// "╡ Q  GOMOKU  F ╞": the quit figure and the standing figure flank the name.
std::string TitleText() {
  // The title comes to 16 single-byte characters, ten of them the name with its blanks;
  // DrawGameScreen centres it by this length.
  std::string title;
  title += static_cast<char>(kLeftJoin);
  title += ' ';
  title += static_cast<char>(kQuitGlyph);
  title += "  GOMOKU  ";
  title += static_cast<char>(kStandingFigureGlyph);
  title += ' ';
  title += static_cast<char>(kRightJoin);
  return title;
}

void WriteAt(Console& console, int column, int row, std::string_view text) {
  console.GotoXY(column, row);
  console.Write(text);
}

}  // namespace

const std::array<std::string_view, 3> kCreditLines = {
    "     Molvek (V2.0)    ",
    "   Free software by   ",
    "  the molvek authors  ",
};

void DrawGameScreen(Console& console, Screen& screen) {
  console.TextAttr = 0x00;
  console.ClrScr();
  // The texture covers columns 1 to 79 of rows 1 to 24; column 80 and row 25 stay as the clearing
  // left them.
  for (uint16_t row = 1; row <= 24; ++row) {
    screen.FillCells(CellWord(kTextureChar, kTextureAttr), 1, row, 79);
  }

  console.TextAttr = 0x0F;
  WriteAt(console, 54, 2, kLabel);
  console.TextAttr = 0x08;
  for (int i = 0; i < 3; ++i) WriteAt(console, 54, 3 + i, kCreditLines[i]);

  // Attribute 0x22 has the same colour in front and behind, a solid green area up to column 47,
  // short of the side panel at column 54.
  for (uint16_t row = 1; row <= 24; ++row) screen.FillCells(CellWord(' ', 0x22), 1, row, 47);
  screen.DrawFrame(kBoardLeft, kBoardTop, kBoardRight, kBoardBottom, 2, ' ', 0x08, 0x07, 0x00,
                   0x60);
  // The shadow fills column 44 and row 23. The game clock is written on row 23 too, so it has to
  // be started after this or it would be painted over.
  screen.DrawShadow(kBoardLeft, kBoardTop, kBoardRight, kBoardBottom, kShadeChar, 0x06, 0x00);

  const std::string title = TitleText();
  const int title_column =
      (kBoardLeft + kBoardRight) / 2 - static_cast<int>(title.size()) / 2;  // 15
  console.TextAttr = 0x60;
  WriteAt(console, title_column, kBoardTop, title);
  // Each box is five cells wide, at columns 5 to 9 and 37 to 41, clear of the title at 15 to 30.
  // The three hourglasses written below fit between its joins, at 6 to 8 and 38 to 40.
  std::string button_box;
  button_box += static_cast<char>(kLeftJoin);
  button_box += "   ";
  button_box += static_cast<char>(kRightJoin);
  WriteAt(console, 5, kBoardTop, button_box);
  WriteAt(console, 37, kBoardTop, button_box);

  const std::string hourglasses(3, static_cast<char>(kHourglassGlyph));
  console.TextAttr = 0x30;
  WriteAt(console, 6, kBoardTop, hourglasses);
  WriteAt(console, 38, kBoardTop, hourglasses);
}

void DrawResultPanel(Screen& screen) {
  screen.DrawFrame(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, 1, ' ', 0x00, 0x20, 0x00,
                   0x60);
  screen.DrawShadow(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, ' ', 0x00, 0x00);
}

void ClearResultPanel(Screen& screen) {
  // One row more than the panel and 21 columns instead of its 20 take in the shadow. The side
  // panel's text ends at row 5, above this area, so texture is all there is to put back.
  for (uint16_t row = kPanelTop; row <= kPanelBottom + 1; ++row) {
    screen.FillCells(CellWord(kTextureChar, kTextureAttr), kPanelLeft, row, 21);
  }
}

}  // namespace molvek
