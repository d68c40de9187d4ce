#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "support/computer_player_fixture.h"

namespace molvek::testing {
namespace {

// One turn of a recorded game: the player's marker in, the computer's answer out ((0, 0)
// when the player's marker ends the game).
struct Move {
  Point player;
  Point computer;
};

// The player's side of these games was played by a second copy of the same evaluation
// taking the other colour, with a few moves put at random near the centre. The first three
// answers are worked out by hand from the weights:
// 1. Around the player's (15, 23) every point reads only one player marker: nothing. Around
//    the opening marker its eight neighbours get 15; the band is rows 14..15, so the scan
//    runs over rows 13..16 and the last 15 is (15, 15).
// 2. Around the player's (16, 16), walking up-left, (13, 13) reads 1 1 2 0 (code 42): 30.
//    Around (15, 15), (16, 14), (16, 15), (15, 16) and (14, 16) get 15 and (13, 13) keeps
//    30, the only value above 15: the answer is (13, 13).
// 3. Around the player's (12, 12) every free point again reads one player marker: nothing.
//    Around (13, 13), (14, 12), (12, 14), (12, 13) and (13, 12) get 15; no point holds more,
//    the band is rows 12..16, and the last 15 in rows 11..17 is (16, 15).
// The answers after those are the sequence this evaluation played when the games were
// recorded; they guard the evaluation and the move choice against any change.
constexpr Move kComputerWinsGame[] = {
    {{15, 23}, {15, 15}}, {{16, 16}, {13, 13}}, {{12, 12}, {16, 15}}, {{17, 15}, {18, 14}},
    {{14, 15}, {15, 17}}, {{15, 16}, {17, 16}}, {{15, 14}, {13, 16}}, {{16, 17}, {17, 18}},
    {{13, 14}, {12, 13}}, {{17, 17}, {17, 20}}, {{17, 21}, {14, 13}}, {{15, 13}, {11, 13}},
    {{10, 13}, {18, 16}}, {{18, 17}, {19, 17}}, {{18, 15}, {18, 12}}, {{18, 13}, {16, 22}},
    {{18, 11}, {16, 14}}, {{17, 13}, {19, 13}}, {{20, 14}, {16, 13}}, {{19, 11}, {16, 12}},
    {{16, 11}, {17, 11}}, {{17, 19}, {16, 10}}, {{15, 9}, {20, 11}},  {{14, 16}, {17, 14}},
    {{20, 15}, {19, 15}}, {{17, 12}, {19, 14}}, {{19, 16}, {21, 16}}, {{21, 14}, {22, 13}},
    {{15, 10}, {14, 9}},  {{12, 10}, {21, 15}}, {{15, 12}, {15, 11}}, {{14, 12}, {13, 12}},
    {{11, 9}, {13, 11}},  {{19, 18}, {13, 10}}, {{13, 9}, {20, 17}},  {{19, 12}, {20, 13}},
    {{21, 13}, {22, 15}}, {{18, 18}, {23, 14}}, {{21, 12}, {23, 12}}, {{21, 11}, {21, 10}},
    {{19, 19}, {20, 20}}, {{23, 13}, {18, 20}}, {{19, 20}, {18, 19}}, {{19, 21}, {19, 22}},
    {{22, 11}, {21, 21}}, {{21, 20}, {20, 19}}, {{20, 18}, {22, 21}}, {{21, 18}, {22, 18}},
    {{14, 18}, {14, 17}}, {{20, 21}, {18, 21}}, {{20, 23}, {16, 19}}, {{15, 18}, {18, 22}},
    {{18, 23}, {20, 22}}, {{17, 22}, {21, 22}}, {{22, 22}, {15, 22}}, {{16, 21}, {15, 20}},
    {{16, 20}, {15, 19}}, {{15, 21}, {14, 22}}, {{14, 21}, {13, 21}}, {{22, 20}, {13, 22}},
    {{12, 22}, {21, 19}}, {{20, 16}, {23, 17}}, {{11, 14}, {19, 23}}, {{22, 16}, {21, 17}},
    {{22, 17}, {23, 15}}, {{23, 16}, {17, 10}}, {{23, 19}, {15, 8}},  {{16, 7}, {12, 11}},
    {{11, 12}, {11, 11}}, {{14, 11}, {11, 10}}, {{10, 9}, {10, 11}},  {{9, 11}, {15, 7}},
    {{9, 9}, {12, 9}},    {{8, 9}, {7, 9}},     {{13, 8}, {9, 12}},   {{8, 13}, {14, 7}},
    {{23, 18}, {22, 19}}, {{20, 10}, {22, 12}}, {{10, 16}, {13, 6}},  {{16, 9}, {12, 5}},
    {{17, 8}, {18, 7}},   {{14, 10}, {19, 9}},  {{18, 10}, {20, 12}}, {{20, 9}, {19, 10}},
    {{20, 8}, {22, 14}},  {{20, 7}, {20, 6}},   {{17, 9}, {21, 8}},   {{13, 17}, {15, 6}},
    {{21, 7}, {15, 5}},   {{17, 6}, {17, 7}},   {{13, 19}, {18, 8}},  {{16, 6}, {22, 7}},
    {{16, 5}, {16, 8}},   {{14, 23}, {17, 23}}, {{14, 20}, {17, 5}},  {{11, 17}, {12, 18}},
    {{14, 6}, {14, 19}},  {{13, 23}, {16, 23}}, {{12, 23}, {11, 23}}, {{13, 20}, {13, 18}},
    {{9, 14}, {12, 17}},  {{9, 18}, {11, 16}},
};

// A game the player wins with its 21st marker.
constexpr Move kPlayerWinsGame[] = {
    {{17, 15}, {15, 15}}, {{16, 16}, {18, 14}}, {{13, 13}, {15, 17}}, {{15, 16}, {17, 16}},
    {{14, 16}, {13, 16}}, {{15, 18}, {12, 16}}, {{9, 15}, {16, 12}},  {{13, 15}, {19, 15}},
    {{17, 13}, {20, 16}}, {{17, 11}, {21, 17}}, {{22, 18}, {17, 14}}, {{15, 14}, {17, 10}},
    {{19, 14}, {18, 10}}, {{19, 11}, {15, 13}}, {{15, 11}, {18, 11}}, {{21, 11}, {18, 13}},
    {{18, 12}, {20, 10}}, {{19, 10}, {22, 11}}, {{19, 13}, {19, 12}}, {{20, 14}, {21, 15}},
    {{16, 10}, {0, 0}},
};

// Length of the line of same markers through (row, col) in its longest direction.
int LongestLine(const GameState& game, Point point) {
  const int16_t side = game.Board(point.row, point.col);
  int longest = 0;
  for (const auto [row_step, col_step] : {Point{0, 1}, Point{1, 0}, Point{1, 1}, Point{1, -1}}) {
    int length = 1;
    for (const int sign : {-1, 1}) {
      int row = point.row + sign * row_step;
      int col = point.col + sign * col_step;
      while (game.Board(row, col) == side) {
        ++length;
        row += sign * row_step;
        col += sign * col_step;
      }
    }
    longest = std::max(longest, length);
  }
  return longest;
}

// Plays a recorded game from the opening marker and checks every answer; only the last turn
// ends the game, with the given outcome.
void Replay(std::span<const Move> moves, GameOutcome last_outcome) {
  ComputerBoard board;
  board.WithOpeningMarker();
  for (size_t turn = 0; turn < moves.size(); ++turn) {
    const Move& move = moves[turn];
    ASSERT_EQ(board.game.Board(move.player.row, move.player.col), kEmpty) << "turn " << turn + 1;
    const TurnResult result = board.PlayTurn(move.player);
    ASSERT_EQ(result.answer, move.computer) << "turn " << turn + 1 << ", player " << move.player;
    const bool last = turn + 1 == moves.size();
    ASSERT_EQ(result.outcome, last ? last_outcome : GameOutcome::kNone) << "turn " << turn + 1;
  }
  const Move& end = moves.back();
  if (last_outcome == GameOutcome::kPlayerWins) {
    EXPECT_GE(LongestLine(board.game, end.player), 5);
    EXPECT_EQ(board.game.FreeCells, 360 - 2 * moves.size() + 1);
  } else {
    EXPECT_EQ(board.Value(end.computer.row, end.computer.col), 100);
    EXPECT_GE(LongestLine(board.game, end.computer), 5);
    EXPECT_EQ(board.game.FreeCells, 360 - 2 * moves.size());
  }
}

TEST(ReplayGameTest, ComputerWinsALongGame) {
  Replay(kComputerWinsGame, GameOutcome::kComputerWins);
}

TEST(ReplayGameTest, PlayerWinsAndTheComputerDoesNotAnswer) {
  Replay(kPlayerWinsGame, GameOutcome::kPlayerWins);
}

// A full board without five in a row for either side, the markers laid two by two along
// each row and shifted every row; two points are left, one for each side.
TEST(ReplayGameTest, TakingTheLastFreePointIsADraw) {
  ComputerBoard board;
  for (int row = kFirstPoint; row <= kLastPoint; ++row) {
    for (int col = kFirstPoint; col <= kLastPoint; ++col) {
      if (row == 14 && (col == 10 || col == 20)) continue;
      board.Put(row, col, (col + 2 * row) % 4 < 2 ? kComputer : kPlayer);
    }
  }
  board.game.ComputerRow = 14;
  board.game.ComputerCol = 12;
  ASSERT_EQ(board.game.FreeCells, 2);

  const TurnResult result = board.PlayTurn({14, 10});
  EXPECT_EQ(result.answer, (Point{14, 20}));
  EXPECT_EQ(result.outcome, GameOutcome::kDraw);
  EXPECT_EQ(board.game.FreeCells, 0);
  EXPECT_LT(board.Value(14, 20), 100);
}

}  // namespace
}  // namespace molvek::testing
