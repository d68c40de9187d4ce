#include "program/run/turn_loop.h"

#include <string>

#include "program/display/board_view.h"
#include "program/display/game_screen.h"
#include "program/game/choose_move.h"
#include "program/game/evaluate_around.h"
#include "program/run/check_game_end.h"
#include "program/run/new_board.h"
#include "program/run/program.h"
#include "program/scores/score_files.h"
#include "program/sound/sound.h"

namespace molvek {
namespace {

constexpr uint32_t kComputerPause_ms = 200;

constexpr int16_t kEscCode = 27;
constexpr uint16_t kLeftButtonAlone = 1;
constexpr uint16_t kRightButtonAlone = 2;

// The board's points on the screen: every other column, every row of the grid.
constexpr int kFirstPointColumn = PointScreenColumn(kFirstPoint);
constexpr int kLastPointColumn = PointScreenColumn(kLastPoint);
constexpr int kFirstPointRow = PointScreenRow(kFirstPoint);
constexpr int kLastPointRow = PointScreenRow(kLastPoint);
constexpr int kPointSpacing = 2;

enum class PointerKey { kNone, kLeft, kRight, kUp, kDown, kClick };

// Arrows come with character 0, or E0h from the grey block of an enhanced keyboard.
PointerKey PointerKeyOf(uint8_t character, uint8_t scan_code) {
  if (character == 0 || character == 0xE0) {
    switch (scan_code) {
      case scan::kLeft:
        return PointerKey::kLeft;
      case scan::kRight:
        return PointerKey::kRight;
      case scan::kUp:
        return PointerKey::kUp;
      case scan::kDown:
        return PointerKey::kDown;
      default:
        return PointerKey::kNone;
    }
  }
  return character == '\r' || character == ' ' ? PointerKey::kClick : PointerKey::kNone;
}

bool OnPointColumn(int column) {
  return column >= kFirstPointColumn && column <= kLastPointColumn &&
         (column - kFirstPointColumn) % kPointSpacing == 0;
}

// The point column nearest to `column`, the left one of two equally near.
int NearestPointColumn(int column) {
  if (column <= kFirstPointColumn) return kFirstPointColumn;
  if (column >= kLastPointColumn) return kLastPointColumn;
  return OnPointColumn(column) ? column : column - 1;
}

int NearestPointRow(int row) {
  if (row < kFirstPointRow) return kFirstPointRow;
  return row > kLastPointRow ? kLastPointRow : row;
}

struct Cell {
  int column;
  int row;
};

// Where an arrow takes the pointer from (column, row): the next point in that direction, on
// the nearest line of points across it. From a cell that is not a point the first step thus
// lands on the nearest point ahead. No point ahead: the pointer stays.
Cell StepTarget(PointerKey key, int column, int row) {
  Cell target{NearestPointColumn(column), NearestPointRow(row)};
  switch (key) {
    case PointerKey::kLeft:
      target.column = column > kLastPointColumn ? kLastPointColumn
                      : OnPointColumn(column)   ? column - kPointSpacing
                                                : column - 1;
      break;
    case PointerKey::kRight:
      target.column = column < kFirstPointColumn ? kFirstPointColumn
                      : OnPointColumn(column)    ? column + kPointSpacing
                                                 : column + 1;
      break;
    case PointerKey::kUp:
      target.row = row > kLastPointRow ? kLastPointRow : row - 1;
      break;
    case PointerKey::kDown:
      target.row = row < kFirstPointRow ? kFirstPointRow : row + 1;
      break;
    default:
      break;
  }
  const bool on_board = target.column >= kFirstPointColumn && target.column <= kLastPointColumn &&
                        target.row >= kFirstPointRow && target.row <= kLastPointRow;
  return on_board ? target : Cell{column, row};
}

// The two buttons of the play-again question sit over the hourglass groups of the title bar.
constexpr uint8_t kButtonAttr = 0x30;  // black on cyan
constexpr int kButtonRow = 2;
constexpr int kYesColumn = 6;
constexpr int kNoColumn = 38;
constexpr int kButtonWidth = 3;
constexpr uint8_t kHourglassGlyph = 142;

bool OnButton(int column, int row, int button_column) {
  return row == kButtonRow && column >= button_column && column < button_column + kButtonWidth;
}

}  // namespace

void TurnLoop(Program& program) { TurnLoopRun(program).TurnLoop(); }

void TurnLoopRun::TurnLoop() {
  Program& p = program_;
  p.game.GameEnded = false;
  ResetGame(p.game);
  DrawGameScreen(p.console, p.screen);
  p.game_clock.StartGameClock();
  NewBoard(p);
  LoadScores(p.Scores());
  p.mouse.MouseShow();
  QuitGame = false;
  WaitForMove();
  PlayerMoved = false;
  while (!QuitGame) {
    uint16_t buttons = p.mouse.MouseButtons;
    const bool stepped = ActOnPointerKey(buttons);
    if (buttons == kLeftButtonAlone || buttons == kRightButtonAlone) {
      if (GlyphUnderPointer == kPointGlyph) {
        PlacePlayerMarker();
      } else if (GlyphUnderPointer == kQuitGlyph) {
        QuitGame = true;
      }
    }
    if (!QuitGame && PlayerMoved) {
      Reply();
      if (p.game.GameEnded) {
        AskPlayAgain();
        if (PlayAgain) {
          ResetGame(p.game);
          NewBoard(p);
          p.game.GameEnded = false;
        } else {
          QuitGame = true;
        }
      }
    }
    PlayerMoved = false;
    if (QuitGame) break;
    // Arrows typed ahead are kept: the player is only walking the pointer.
    if (stepped) {
      AwaitMove();
    } else {
      WaitForMove();
    }
  }
}

bool TurnLoopRun::ActOnPointerKey(uint16_t& buttons) {
  const Keyboard& keyboard = program_.keyboard;
  if (keyboard.InputCode < 0) return false;
  const PointerKey key = PointerKeyOf(keyboard.LastKeyChar, keyboard.LastScanCode);
  if (key == PointerKey::kNone) return false;
  Mouse& mouse = program_.mouse;
  // The key works where the pointer stands now, which may lie past the last reading: moved
  // by the computer's answer, an earlier arrow or the hand on the mouse.
  mouse.MouseRead();
  NotePointerCell();
  // That reading belongs to this key; it must not count as a click when a later key ends a
  // wait.
  mouse.MouseButtons = 0;
  if (key == PointerKey::kClick) {
    buttons = kLeftButtonAlone;
    return false;
  }
  buttons = 0;
  const Cell target = StepTarget(key, PointerCol, PointerRow);
  if (target.column != PointerCol || target.row != PointerRow) {
    mouse.MouseMoveTo(static_cast<uint8_t>(target.column - 1),
                      static_cast<uint8_t>(target.row - 1));
  }
  return true;
}

void TurnLoopRun::PlacePlayerMarker() {
  Program& p = program_;
  GameState& game = p.game;
  game.HitMap(PointerCol, PointerRow) = kPlayerStoneGlyph;
  p.mouse.MouseHide();
  DrawMarker(p.screen, kPlayer, PointerCol, PointerRow);
  PlayMoveSound(p.machine, p.SoundOn, true);
  --game.FreeCells;
  ShowFreeCells();
  p.mouse.MouseShow();
  game.PlayerRow = static_cast<int16_t>(BoardRowOfScreen(PointerRow));
  game.PlayerCol = static_cast<int16_t>(BoardColOfScreen(PointerCol));
  game.Board(game.PlayerRow, game.PlayerCol) = kPlayer;
  PlayerMoved = true;
  // A key that ends the next wait must not find this click still counted.
  p.mouse.MouseButtons = 0;
}

void TurnLoopRun::Reply() {
  Program& p = program_;
  GameState& game = p.game;
  game.MoverSide = 0;
  game.EvalRow = game.PlayerRow;
  game.EvalCol = game.PlayerCol;
  EvaluateAround(game);
  if (game.PlayerFive != -1) {
    // The player's five: the computer does not answer a winning move.
    CheckGameEnd(p);
    return;
  }
  // The computer's newest marker is evaluated one turn late, just before it chooses again;
  // in the first turn that is the opening marker on the centre point.
  game.MoverSide = 1;
  game.EvalRow = game.ComputerRow;
  game.EvalCol = game.ComputerCol;
  EvaluateAround(game);
  // Every marked row lies inside the scanned band and the player's marker leaves a point
  // free, so a choice is always found.
  ChooseMove(game);
  PlaceComputerMarker();
  CheckGameEnd(p);
}

void TurnLoopRun::PlaceComputerMarker() {
  Program& p = program_;
  GameState& game = p.game;
  game.Board(game.ComputerRow, game.ComputerCol) = kComputer;
  const int column = PointScreenColumn(game.ComputerCol);
  const int row = PointScreenRow(game.ComputerRow);
  game.HitMap(column, row) = kComputerStoneGlyph;
  p.mouse.MouseHide();
  p.console.Delay(kComputerPause_ms);
  DrawMarker(p.screen, kComputer, column, row);
  // The pointer goes to the cell just right of the new marker (cell numbers from 0), where
  // no click has a target.
  p.mouse.MouseMoveTo(static_cast<uint8_t>(column), static_cast<uint8_t>(row - 1));
  PlayMoveSound(p.machine, p.SoundOn, false);
  --game.FreeCells;
  ShowFreeCells();
  p.mouse.MouseShow();
}

void TurnLoopRun::ShowFreeCells() { DrawFreeCells(program_.console, program_.game.FreeCells); }

void TurnLoopRun::NotePointerCell() {
  const Mouse& mouse = program_.mouse;
  const int column = mouse.MouseX / kMouseUnitsPerCell + 1;
  const int row = mouse.MouseY / kMouseUnitsPerCell + 1;
  PointerCol = static_cast<uint8_t>(column);
  PointerRow = static_cast<uint8_t>(row);
  // The pointer is held on the board, but whatever a driver reports must not reach past
  // the map: a cell off the screen has no target.
  const bool on_screen = column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
  GlyphUnderPointer = on_screen ? program_.game.HitMap(column, row) : 0;
}

void TurnLoopRun::WaitForMove() {
  program_.keyboard.FlushKeyboard();
  AwaitMove();
}

void TurnLoopRun::AwaitMove() {
  Keyboard& keyboard = program_.keyboard;
  keyboard.WaitKeyOrClick();
  if (keyboard.InputCode == kEscCode) QuitGame = true;
  NotePointerCell();
}

void TurnLoopRun::AskPlayAgain() {
  Program& p = program_;
  Console& console = p.console;
  p.mouse.MouseHide();
  const uint8_t saved_attr = console.TextAttr;
  console.TextAttr = kButtonAttr;
  console.GotoXY(kYesColumn, kButtonRow);
  console.Write(" Y ");
  console.GotoXY(kNoColumn, kButtonRow);
  console.Write(" N ");
  console.TextAttr = saved_attr;
  p.keyboard.StatusMessage(" Want to play again (Y/N) ?", false);
  p.mouse.MouseShow();
  // Whatever ended the wait, a click or any key, counts by where the pointer is; the Y and
  // N keys count wherever it is. Yes is tested first.
  for (;;) {
    p.keyboard.WaitKeyOrClick();
    NotePointerCell();
    const uint8_t scan_code = p.keyboard.LastScanCode;
    if (scan_code == scan::kY || OnButton(PointerCol, PointerRow, kYesColumn)) {
      PlayAgain = true;
      ClearResultPanel(p.screen);
      break;
    }
    if (scan_code == scan::kN || OnButton(PointerCol, PointerRow, kNoColumn)) {
      PlayAgain = false;
      break;
    }
  }
  p.mouse.MouseHide();
  console.TextAttr = kButtonAttr;
  const std::string hourglasses(kButtonWidth, static_cast<char>(kHourglassGlyph));
  console.GotoXY(kYesColumn, kButtonRow);
  console.Write(hourglasses);
  console.GotoXY(kNoColumn, kButtonRow);
  console.Write(hourglasses);
  console.TextAttr = saved_attr;
  p.keyboard.StatusMessage("  ", false);
  p.mouse.MouseShow();
}

}  // namespace molvek
