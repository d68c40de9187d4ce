// Start-up refusals, the ends of a run and the run-time error exit.
#include "program/run/run.h"

#include <gtest/gtest.h>

#include <fstream>

#include "hosts/headless/headless_machine.h"
#include "machine/dos_file.h"
#include "machine/program_end.h"
#include "program/display/glyphs.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

// One start-up that must end with exit code 1. `glyphs_loaded` records how far start-up got before
// it refused: of the three cases only the missing mouse driver leaves a loaded font behind.
struct Refusal {
  const char* name;
  HeadlessSetup setup;
  const char* message;
  bool glyphs_loaded;
};

// Bits 4 and 5 of the equipment word, both set in 0x0030, report a monochrome adapter, and mode 7
// is its text mode. The two are set separately, so a test can keep the first and change the
// second.
HeadlessSetup Monochrome() {
  HeadlessSetup setup;
  setup.equipment_word = 0x0030;
  setup.video_mode = 7;
  return setup;
}
HeadlessSetup NoEga() {
  HeadlessSetup setup;
  setup.ega = {0, 0x10};
  return setup;
}
HeadlessSetup NoMouse() {
  HeadlessSetup setup;
  setup.mouse_status = 0;
  return setup;
}

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* os) { *os << refusal.name; }

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, ShowsTheMessageWaitsForAKeyAndEndsWithOne) {
  const Refusal& refusal = GetParam();
  HeadlessMachine machine(refusal.setup);
  machine.Key(KeyForChar('q'), 1000);
  ProgramRun run(machine);
  // Stop right at the wait for the key to see the message.
  HeadlessMachine peek(refusal.setup);
  ProgramRun peek_run(peek);
  // No key is scripted on this machine, so the wait throws and the message stays on screen. It
  // can't be read after the full run below, which leaves all 25 rows blank.
  EXPECT_THROW(peek_run.Execute(), ScriptEnded);
  const std::string row25 = peek.RowText(25);
  const std::string message = refusal.message;
  EXPECT_EQ(row25.substr(0, message.size()), message.substr(0, 75));
  // `substr` counts from 0 and `AttrAt` from 1: these four characters fill columns 76 to 79.
  EXPECT_EQ(row25.substr(75, 4), "*** ");
  EXPECT_EQ(peek.AttrAt(1, 25), 0x74);
  EXPECT_EQ(peek.AttrAt(80, 25), 0x07);  // column 80 is never written

  EXPECT_EQ(run.Execute(), 1);
  EXPECT_TRUE(machine.ScriptDone());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(machine.RowText(row), std::string(80, ' '));
  EXPECT_EQ(machine.AttrAt(40, 12), 0x07);
  EXPECT_EQ(machine.CursorShape(), refusal.setup.video_mode == 7 ? 0x0B0C : 0x0607);
  EXPECT_EQ(!machine.LoadedFont().empty(), refusal.glyphs_loaded);
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, RefusalTest,
    ::testing::Values(Refusal{"Monochrome", Monochrome(),
                              " Sorry!  This will not work.  You need a color VGA and mouse ... ",
                              false},
                      Refusal{"NoEgaClassAdapter", NoEga(),
                              " Can't detect VGA adaptor.  Terminating program ... ", false},
                      Refusal{"NoMouseDriver", NoMouse(),
                              " Mouse driver not present.  Terminating program ...", true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Unlike the refusals, this end returns 0 and waits for no key.
TEST(RunTest, MonochromeEquipmentOutsideMode7EndsSilentlyBeforeDrawing) {
  HeadlessSetup setup = Monochrome();
  setup.video_mode = 3;
  HeadlessMachine machine(setup);
  // A marker in the top left cell, character 0x41 with attribute 0x17; clearing or drawing over
  // that cell would change it.
  machine.Video()[0] = 0x1741;
  EXPECT_EQ(ProgramRun(machine).Execute(), 0);
  EXPECT_EQ(machine.Video()[0], 0x1741);
  EXPECT_EQ(machine.CursorShape(), 0x0607);  // never hidden
}

TEST(RunTest, StartUpHidesTheCursorAndSwitchesBreakCheckingOn) {
  HeadlessMachine machine;
  ProgramRun run(machine);
  // `StartUp` is called alone because a whole `Execute` would put the cursor back before it could
  // be checked.
  ASSERT_NO_THROW(StartUp(run.program()));
  EXPECT_EQ(machine.CursorShape(), 0x2000);
  EXPECT_TRUE(machine.ExtendedBreak());
  EXPECT_EQ(run.program().keyboard.StatusAttr, 0x74);
  EXPECT_EQ(run.program().PlayerName, " ");
  EXPECT_TRUE(run.program().mouse.MousePresent);
}

// The file holds 5 bytes and the record takes 13, so the read fails part way. The name given to
// `DosFile` comes back in the error text as the place. A missing file throws already in the
// constructor.
TEST(RunTest, ShortRecordReadIsRunTimeError100) {
  testing::TempDir dir;
  const auto path = dir.path() / "short.dat";
  std::ofstream(path, std::ios::binary) << "\x01\x02\x03\x04\x05";
  DosFile file(SystemFiles(), path, "LoadScores");
  uint8_t record[13];
  try {
    file.Read(record);
    FAIL() << "expected a run-time error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.code(), 100);
    EXPECT_STREQ(error.what(), "Runtime error 100 at LoadScores.");
  }
  EXPECT_THROW(DosFile(SystemFiles(), dir.path() / "missing", "X"), RunError);
}

// The first run is started and changed before the second starts, so a player name or cell count
// kept outside `Program` would show up in `b`.
TEST(RunTest, TwoRunsInOneProcessDoNotSeeEachOther) {
  HeadlessMachine first;
  HeadlessMachine second;
  ProgramRun a(first);
  ProgramRun b(second);
  StartUp(a.program());
  a.program().PlayerName = "ALICE     ";
  a.program().game.FreeCells = 12;
  StartUp(b.program());
  EXPECT_EQ(b.program().PlayerName, " ");
  EXPECT_EQ(b.program().game.FreeCells, 0);
  EXPECT_TRUE(second.LoadedFont().size() == first.LoadedFont().size());
  EXPECT_EQ(second.CursorShape(), 0x2000);
}

}  // namespace
}  // namespace molvek
