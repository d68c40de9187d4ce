// A game state for testing the computer player, with helpers that place markers and run the
// evaluation and the move choice as a turn does, without any screen.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string_view>

#include "program/game/choose_move.h"
#include "program/game/evaluate_around.h"
#include "program/game/game_outcome.h"
#include "program/game/game_state.h"

namespace molvek::testing {

struct Point {
  int row = 0;
  int col = 0;
  friend auto operator<=>(const Point&, const Point&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Point& point) {
    return out << "(" << point.row << ", " << point.col << ")";
  }
};

// Values by board point; only the non-zero ones are listed.
using ValueMap = std::map<Point, int>;

struct TurnResult {
  Point answer;  // the computer's marker; (0, 0) when the player's marker won
  GameOutcome outcome = GameOutcome::kNone;
};

class ComputerBoard {
 public:
  // An empty board with the weights filled and the start values of a new game, but without
  // the opening marker (see WithOpeningMarker).
  ComputerBoard() {
    FillPatternWeights(game.PatternWeight);
    game.FreeCells = kAllPoints;
  }

  // The computer's opening marker on the centre point, not yet evaluated.
  ComputerBoard& WithOpeningMarker() {
    Put(14, 14, kComputer);
    game.ComputerRow = 14;
    game.ComputerCol = 14;
    return *this;
  }

  // Stores a marker without evaluating around it.
  void Put(int row, int col, int16_t side) {
    game.Board(row, col) = side;
    --game.FreeCells;
  }

  // Stores a marker and evaluates around it at once.
  void Place(int row, int col, int16_t side) {
    Put(row, col, side);
    Evaluate(row, col);
  }

  void Evaluate(int row, int col) {
    game.EvalRow = static_cast<int16_t>(row);
    game.EvalCol = static_cast<int16_t>(col);
    EvaluateAround(game);
  }

  // One turn as the turn loop plays it for the game state: the player's marker, its
  // evaluation, and unless it won, the evaluation of the computer's previous marker, the
  // move choice and the computer's marker.
  TurnResult PlayTurn(Point player) {
    Put(player.row, player.col, kPlayer);
    game.MoverSide = 0;
    Evaluate(player.row, player.col);
    if (game.PlayerFive != -1) return {Point{}, DecideGameEnd(game)};
    game.MoverSide = 1;
    Evaluate(game.ComputerRow, game.ComputerCol);
    ChooseMove(game);
    const Point answer{game.ComputerRow, game.ComputerCol};
    Put(answer.row, answer.col, kComputer);
    return {answer, DecideGameEnd(game)};
  }

  int Value(int row, int col) const { return game.ValueOf(row, col); }

  // Every non-zero entry of CellValue, including the unused slots of row and column 0,
  // which are reported at board row or column 4.
  ValueMap NonZeroValues() const {
    ValueMap values;
    for (int r = 0; r <= kValueSize; ++r) {
      for (int c = 0; c <= kValueSize; ++c) {
        if (game.CellValue(r, c) != 0) values[{r + 4, c + 4}] = game.CellValue(r, c);
      }
    }
    return values;
  }

  // Lays out a line of cells along (row_step, col_step) starting at (row, col): '.' empty,
  // 'o' computer and 'x' player markers stored without evaluation, 'O' and 'X' markers
  // evaluated after the whole line is stored. Returns the position of the first 'Q'.
  Point Lay(int row, int col, int row_step, int col_step, std::string_view cells) {
    Point query;
    Point marker;
    int16_t marker_side = kEmpty;
    for (const char cell : cells) {
      switch (cell) {
        case 'o':
        case 'O':
          Put(row, col, kComputer);
          break;
        case 'x':
        case 'X':
          Put(row, col, kPlayer);
          break;
        case 'Q':
          query = {row, col};
          break;
        default:
          break;
      }
      if (cell == 'O' || cell == 'X') {
        marker = {row, col};
        marker_side = cell == 'O' ? kComputer : kPlayer;
      }
      row += row_step;
      col += col_step;
    }
    if (marker_side != kEmpty) Evaluate(marker.row, marker.col);
    return query;
  }

  GameState game;
};

}  // namespace molvek::testing
