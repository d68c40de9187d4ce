#include "program/game/evaluate_around.h"

#include <array>

namespace molvek {
namespace {

struct Direction {
  int RowStep;
  int ColStep;
};

// Down-left, down, down-right, right, up-right, up, up-left, left: the walking order. The
// rays share only the marker, so each free point is scored once per call.
constexpr std::array<Direction, 8> kDirections = {{
    {+1, -1},
    {+1, 0},
    {+1, +1},
    {0, +1},
    {-1, +1},
    {-1, 0},
    {-1, -1},
    {0, -1},
}};

constexpr int kWalkSteps = 4;
constexpr int kNoPattern = 81;
constexpr int kFourPlayers = 80;           // 2 2 2 2
constexpr int kThreePlayersClosed = 79;    // 2 2 2 1
constexpr int16_t kOpenThreeValue = 51;    // weight of 2 2 2 0
constexpr int16_t kClosedThreeValue = 41;  // what the far end of a closed three drops to
constexpr int kIndexOfWeight41 = 74;
constexpr int kIndexOfWeight65 = 37;

bool InPlayArea(int row, int col) {
  return row >= kFirstPoint && row <= kLastPoint && col >= kFirstPoint && col <= kLastPoint;
}

int LastDigit(int value) { return value % 10; }

// The fixed overrides, in their order; each test sees the values the tests above it left.
// B is the code behind the point, A the code ahead, F the first cell ahead, C the candidate
// index. The shapes name the cells behind the point nearest first, then those ahead of it:
// o computer, x player, _ empty, * any.
void ApplyOverrides(int& BehindCode, int AheadCode, int FirstAhead, int& CandidateCode) {
  int& B = BehindCode;
  const int A = AheadCode;
  const int F = FirstAhead;
  int& C = CandidateCode;
  if (11 < B && B < 14 && F == 1) C = 37;            // 1: _ o o _/o | o
  if (B > 71 && 53 < A && A < 63) C = 80;            // 2: x x * * | x _ *
  if (B > 71 && A > 71) C = 80;                      // 3: x x * * | x x *
  if (53 < B && B < 63 && F == 2) C = 72;            // 4: x _ * * | x
  if (C == 72 && B == 60) C = 31;                    // 5: x _ x _ | x (after 4)
  if (F == 2 && B == 78) C = 80;                     // 6: x x x _ | x
  if (F == 2 && B == 79) C = 80;                     // 7: x x x o | x
  if (F == 2 && B == 41) B = 81;                     // 8: o o o x | x
  if (35 < B && B < 42 && F == 1) C = 41;            // 9: o o _/o * | o
  if (29 < B && B < 33 && F == 1) C = 41;            // 10: o _ o * | o
  if (53 < B && B < 63 && A > 71) C = 80;            // 11: x _ * * | x x *
  if (38 < B && B < 42 && F == 1) B = 40;            // 12: o o o * | o
  if (35 < B && B < 45 && 35 < A && A < 45) B = 40;  // 13: o o * * | o o *
  if (27 < B && B < 54 && 38 < A && A < 42) B = 40;  // 14: o, not _ _ _ | o o o
}

// Scores the point (row, col), met walking along (RowStep, ColStep) away from the marker.
void ScorePoint(GameState& game, int row, int col, const Direction& direction) {
  const auto cell = [&](int steps) -> int {
    return game.Board(row + steps * direction.RowStep, col + steps * direction.ColStep);
  };

  int CandidateCode = kNoPattern;
  const int OldValue = game.ValueOf(row, col);
  const int FirstAhead = cell(+1);
  int BehindCode = 27 * cell(-1) + 9 * cell(-2) + 3 * cell(-3) + cell(-4);
  const int AheadCode = 27 * cell(+1) + 9 * cell(+2) + 3 * cell(+3);

  // The point and the four behind it, which include the marker: five player markers.
  const int here = game.Board(row, col);
  if (BehindCode == kFourPlayers && here == kPlayer) game.PlayerFive = 0;
  if (here != kEmpty) return;

  ApplyOverrides(BehindCode, AheadCode, FirstAhead, CandidateCode);

  if (BehindCode == kThreePlayersClosed && OldValue == kOpenThreeValue) {
    game.ValueOf(row, col) = kClosedThreeValue;
  }
  if (BehindCode == 0) BehindCode = kNoPattern;

  const PatternWeights& weight = game.PatternWeight;
  if (weight[CandidateCode] > weight[BehindCode]) BehindCode = CandidateCode;
  if (LastDigit(weight[BehindCode]) == 1 && LastDigit(OldValue) == 1 && weight[BehindCode] < 41) {
    BehindCode = kIndexOfWeight41;
  }
  if (LastDigit(weight[BehindCode]) == 9 && LastDigit(OldValue) == 9 && weight[BehindCode] < 65) {
    BehindCode = kIndexOfWeight65;
  }
  int16_t& value = game.ValueOf(row, col);
  if (weight[BehindCode] > value) value = weight[BehindCode];
}

}  // namespace

void EvaluateAround(GameState& game) {
  const int row = game.EvalRow;
  const int col = game.EvalCol;
  if (row < game.MinRow && row > kFirstPoint) game.MinRow = game.EvalRow;
  if (row > game.MaxRow && row < kLastPoint) game.MaxRow = game.EvalRow;

  for (const Direction& direction : kDirections) {
    for (int k = 0; k <= kWalkSteps; ++k) {
      const int q_row = row + k * direction.RowStep;
      const int q_col = col + k * direction.ColStep;
      if (!InPlayArea(q_row, q_col)) break;
      ScorePoint(game, q_row, q_col, direction);
    }
  }
}

}  // namespace molvek
