// Whole games for the headless machine: the player's clicks of two games against the exact
// computer (one the player wins, one the computer wins) and the computer's answers to them,
// and a set-up that readies a program for its turn loop.
#pragma once

#include <cstdint>
#include <span>

#include "hosts/headless/headless_machine.h"
#include "program/run/program.h"

namespace molvek::testing {

struct BoardPoint {
  int row = 0;
  int col = 0;
  int ScreenColumn() const { return 2 * col - 5; }
  int ScreenRow() const { return row - 2; }
};

// The time between one click's release and the next press: enough for the computer's
// answer with its pause and both sweeps, and for the click repeat wait that follows.
inline constexpr uint32_t kMoveGap_ms = 1500;
inline constexpr uint32_t kHold_ms = 50;

// Six clicks that beat the computer: a row of four on board row 16 that is open at both
// ends once the computer has blocked the column of its own four.
inline constexpr BoardPoint kPlayerWinsMoves[] = {{16, 16}, {15, 17}, {16, 18},
                                                  {16, 17}, {16, 15}, {16, 14}};
inline constexpr BoardPoint kPlayerWinsAnswers[] = {
    {15, 15}, {17, 15}, {18, 15}, {19, 15}, {16, 19}};

// Four clicks along the top row that leave the computer free to complete its diagonal.
inline constexpr BoardPoint kComputerWinsMoves[] = {{5, 5}, {5, 7}, {5, 9}, {5, 11}};
inline constexpr BoardPoint kComputerWinsAnswers[] = {{15, 15}, {16, 16}, {17, 17}, {18, 18}};

// A left click on the board point, `after_ms` after the previous scripted event.
inline void ClickPoint(HeadlessMachine& machine, BoardPoint point,
                       uint32_t after_ms = kMoveGap_ms) {
  machine.Click(point.ScreenColumn(), point.ScreenRow(), kLeftButton, after_ms, kHold_ms);
}

inline void ClickPoints(HeadlessMachine& machine, std::span<const BoardPoint> points) {
  for (const BoardPoint& point : points) ClickPoint(machine, point);
}

// What the run does between the name entry and the turn loop: the start-up, then the
// pointer held on the board's title bar and grid and shown as the pointer glyph.
void PrepareForTurnLoop(Program& program);

}  // namespace molvek::testing
