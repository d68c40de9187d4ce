#include "program/run/run.h"

#include "machine/program_end.h"
#include "program/display/glyphs.h"
#include "program/run/intro.h"
#include "program/run/turn_loop.h"
#include "program/scores/farewell_lines.h"
#include "program/scores/run_counter.h"
#include "program/scores/score_files.h"
#include "program/scores/scoring.h"

namespace molvek {

namespace {

// The run went well but for its count, which was not kept.
constexpr int kCountUnkeptExitCode = 1;

}  // namespace

void ProgramRun::UnitStartUp() {
  Program& p = program_;
  p.console.Start();
  p.screen.SelectVideoSegment(p.console.StartMode());
  p.mouse.Start();
}

void ProgramRun::MainSequence() {
  Program& p = program_;
  CheckRunCounterPlace(p.Scores());
  StartUp(p);
  p.RunOver = false;
  ShowIntro(p);
  // A display closed before the games ends the run as a No at the intro would.
  if (p.machine.DisplayClosed()) p.RunOver = true;
  if (!p.RunOver) {
    EnterPlayerName(p);
    if (!p.machine.DisplayClosed()) {
      // The pointer is held on the board's title bar and grid, and is the pointer glyph in
      // black on light grey whatever lies under it.
      p.mouse.MouseSetWindow(3, 1, 41, 20);
      p.mouse.MouseSetTextCursor(MouseTextMasks(MouseCharPair(kPointerGlyph), MouseAttrPair(0x70)));
      TurnLoop(p);
      SaveScores(p.Scores());
    }
    p.RunOver = true;
  }
  ExitSequence();
}

void ProgramRun::ExitSequence() {
  Program& p = program_;
  p.game_clock.StopGameClock();
  p.mouse.MouseHide();
  UpdateRunCounter(p.Scores());
  // The closing screens are for a player who can still see them.
  if (p.PlayerName != " " && !p.machine.DisplayClosed()) {
    ShowClosingScreens(p.Scores());
    p.console.TextAttr = 0x07;
    p.console.GotoXY(1, 23);
    WriteFarewellLines(p.Scores());
  }
  RestoreCursor(p.machine);
  // A count that could not be kept cost nothing of the run, but the run says so.
  if (!p.run_counter.unkept.empty()) throw ProgramEnd(kCountUnkeptExitCode, p.run_counter.unkept);
}

int ProgramRun::Execute() {
  Program& p = program_;
  int exit_code = 0;
  try {
    UnitStartUp();
    MainSequence();
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
    error_line_ = end.detail;
  } catch (const BreakEnd&) {
    p.console.Write("^C");
    p.console.WriteLn();
    exit_code = 255;
  } catch (const LockWaitEnded& ended) {
    // Ended while it waited for another run: said below the screen, nothing drawn on it but
    // a break's own "^C".
    error_line_ = ended.detail;
    exit_code = kLockWaitEndedExitCode;
    if (ended.by_break) {
      p.console.Write("^C");
      p.console.WriteLn();
      exit_code = 255;
    }
  } catch (const RunError& error) {
    p.exit_chain.RunAll();
    error_line_ = error.detail();
    p.console.Write(error.what());
    p.console.WriteLn();
    return error.code();
  }
  p.exit_chain.RunAll();
  return exit_code;
}

}  // namespace molvek
