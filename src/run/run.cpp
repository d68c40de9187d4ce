/*
 * Runs the program from unit start-up to its exit code; endings thrown at any depth are caught in
 * Execute, which runs the exit chain once for each.
 */
#include "run/run.h"

#include "display/glyphs.h"
#include "platform/program_end.h"

namespace molvek {

void ProgramRun::UnitStartUp() {
  Program& p = program_;
  p.console.Start();
  p.screen.SelectVideoSegment(p.console.StartMode());
  p.mouse.Start();
}

void ProgramRun::MainSequence() {
  Program& p = program_;
  StartUp(p);
  p.RunOver = false;
  // The intro, the name entry and the games are wired in here as they arrive.
  p.RunOver = true;
  ExitSequence();
}

void ProgramRun::ExitSequence() {
  Program& p = program_;
  p.game_clock.StopGameClock();
  p.mouse.MouseHide();
  if (p.PlayerName != " ") {
    p.console.TextAttr = 0x07;
    p.console.GotoXY(1, 23);
  }
  RestoreCursor(p.machine);
}

int ProgramRun::Execute() {
  Program& p = program_;
  int exit_code = 0;
  try {
    UnitStartUp();
    MainSequence();
  } catch (const ProgramEnd& end) {
    // A FatalExit in StartUp lands here with code 1; ExitSequence is skipped, but FatalExit has
    // already restored the cursor.
    exit_code = end.exit_code;
  } catch (const BreakEnd&) {
    p.console.Write("^C");
    p.console.WriteLn();
    exit_code = 255;
  } catch (const RunError& error) {
    // This handler returns directly, so it runs the chain itself, before the error text is
    // written.
    p.exit_chain.RunAll();
    p.console.Write(error.what());
    p.console.WriteLn();
    return error.code();
  }
  p.exit_chain.RunAll();
  return exit_code;
}

}  // namespace molvek
