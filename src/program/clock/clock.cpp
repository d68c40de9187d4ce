/*
 * Keeps the time as text and moves it on from the machine's tick hook: ticks are counted down, and
 * when a second is complete the string gains one and is written again. Starting saves the current
 * tick hook and exit action and puts the clock's own in their place; stopping, or the exit action,
 * puts the saved ones back. GameClock adds a running flag, so a repeated start or stop does
 * nothing.
 */
#include "program/clock/clock.h"

namespace molvek {

void Clock::ClockTick() {
  if (--TickCountdown != 0) return;
  // This tick completes a second; the reload is the length of the next one: 18 ticks, 19
  // after every fifth second, 20 instead of every 31st 19, which averages 18.20645 a second.
  TickCountdown = 18;
  // Five seconds take 4 x 18 + 19 = 91 ticks; 31 such groups and one extra tick make 2822 ticks in
  // 155 seconds.
  if (--GroupCountdown == 0) {
    GroupCountdown = 5;
    TickCountdown = 19;
    if (--CycleCountdown == 0) {
      CycleCountdown = 31;
      TickCountdown = 20;
    }
  }
  AdvanceClockText();
  RedrawClock();
}

int64_t Clock::TicksToNextSecond() const {
  // The tick that brings the countdown to 0 completes the second; from 0 it wraps first.
  return TickCountdown == 0 ? 256 : TickCountdown;
}

void Clock::AdvanceClockText() {
  if (ClockText.size() < 8) return;
  std::string& t = ClockText;
  if (++t[7] <= '9') return;
  t[7] = '0';
  if (++t[6] != '6') return;
  t[6] = '0';
  if (++t[4] <= '9') return;
  t[4] = '0';
  if (++t[3] != '6') return;
  t[3] = '0';
  ++t[1];
  // Tested before the units carry: 23:59:59 arrives here with '2' and '4' and becomes " 0:00:00".
  if (t[0] == '2' && t[1] == '4') {
    // A day has passed: the hours tens goes blank and counting starts again.
    t[0] = ' ';
    t[1] = '0';
    return;
  }
  if (t[1] <= '9') return;
  t[1] = '0';
  // Both '0' and the blank left by midnight turn into '1', so "09" and " 9" are each followed by
  // "10".
  t[0] = t[0] == '1' ? '2' : '1';
}

void Clock::RedrawClock() {
  const uint8_t saved_attr = console_.TextAttr;
  console_.TextAttr = ClockAttr;
  console_.GotoXY(ClockColumn, ClockRow);
  console_.Write(ClockText);
  console_.TextAttr = saved_attr;
}

void Clock::StartClock(uint16_t column, uint16_t row, uint8_t attribute) {
  ClockColumn = column;
  ClockRow = row;
  ClockAttr = attribute;
  console_.TextAttr = attribute;
  console_.GotoXY(column - 1, row);
  console_.Write("          ");
  ClockText = "00:00:00";
  // A restart while installed must not hook in again, or the clock would save its own hook as the
  // one to restore.
  if (!ClockInstalled) InstallClockTick();
  RedrawClock();
}

void Clock::InstallClockTick() {
  ClockInstalled = true;
  saved_exit_action_ = exit_chain_.Head();
  exit_chain_.SetHead([this] { ClockExitHook(); });
  SavedTickHook = machine_.GetTickHook();
  machine_.SetTickHook(TickHook([this] { ClockTick(); }, [this] { return TicksToNextSecond(); }));
}

void Clock::ClockExitHook() {
  exit_chain_.SetHead(std::move(saved_exit_action_));
  RestoreTickHook();
}

void Clock::RestoreTickHook() {
  machine_.SetTickHook(std::move(SavedTickHook));
  SavedTickHook = nullptr;
}

void Clock::StopClock() {
  const uint8_t saved_attr = console_.TextAttr;
  console_.TextAttr = ClockAttr;
  console_.GotoXY(ClockColumn - 1, ClockRow);
  console_.Write("          ");
  if (ClockInstalled) {
    exit_chain_.SetHead(std::move(saved_exit_action_));
    saved_exit_action_ = nullptr;
    RestoreTickHook();
  }
  console_.TextAttr = saved_attr;
  ClockInstalled = false;
}

void GameClock::StartGameClock() {
  if (GameClockRunning) return;
  clock_.StartClock(kGameClockColumn, kGameClockRow, kGameClockAttr);
  GameClockRunning = true;
}

void GameClock::StopGameClock() {
  if (!GameClockRunning) return;
  clock_.StopClock();
  GameClockRunning = false;
  const uint8_t saved_attr = console_.TextAttr;
  console_.TextAttr = kGameClockAttr;
  console_.GotoXY(kGameClockColumn, kGameClockRow);
  // StopClock has blanked these cells but leaves ClockText as it was, so the final time can be
  // written back.
  console_.Write(clock_.ClockText);
  console_.TextAttr = saved_attr;
}

}  // namespace molvek
