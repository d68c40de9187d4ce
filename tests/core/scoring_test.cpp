// Scoring a game by its clock, the best three, the player's place in the log, the score panel
// and the closing screens.
#include "program/scores/scoring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "program/run/run.h"
#include "support/headless_fixture.h"

namespace molvek {
namespace {

using testing::Repeat;

// Builds players, scores and logs in memory, runs the scoring and placing code on them, and checks
// the records left behind and the screen drawn. The fixture holds a headless machine and a program
// run on it, with BOB as the player; its derived fixtures add clock tables, best-three tables and
// a log for the closing screens. PlacePlayer comes before a test reads the previous score or the
// panel, since it finds the player's slot and loads that score. Expected records are built with
// names padded by spaces to ten characters, because names are compared with their padding and
// length.
ScoreRecord Named(std::string_view name, uint16_t score) {
  std::string padded(name);
  padded.resize(10, ' ');
  return ScoreRecord::ForPlayer(padded, score);
}

// `count` cells of the attribute, as RowAttributes spells them.
std::string Attrs(std::string_view attr, int count) {
  std::string attrs;
  for (int i = 0; i < count; ++i) attrs += attr;
  return attrs;
}

// The machine is declared before the run because members are built in declaration order and the
// run's constructor takes the machine. Swapping them would hand the run a machine that does not
// exist yet.
class ScoringTest : public ::testing::Test {
 protected:
  ScoringTest() : run_(machine_) {
    // The name carries its padding to ten characters, as the log's records do, so it can match
    // them. The length of 3 is kept apart, and the panel's heading reads "BOB's Scores" with no
    // gap.
    program().PlayerName = "BOB       ";
    program().PlayerNameLength = 3;
  }
  Program& program() { return run_.program(); }
  ScoreTables& scores() { return program().scores; }

  // A scored game ending with the clock at `clock_text` and `free_cells` points left.
  void Score(std::string_view clock_text, uint16_t free_cells = 100) {
    program().clock.ClockText = clock_text;
    program().game.FreeCells = free_cells;
    ScoreGame(program().Scores(), program().clock.ClockText, program().game.FreeCells);
  }

  // Columns 55 to 75 of a row: the score panel's width.
  std::string PanelRow(int row) const { return machine_.RowText(row).substr(54, 21); }

  HeadlessMachine machine_;
  ProgramRun run_;
};

// One finished game and the score it must give. A win is 10000 div the seconds while the hours are
// zero, so 00:01:23 is 83 seconds and gives 120. From one hour on a win gives 1, although 10000
// div 3600 would be 2.
struct ScoreCase {
  const char* clock_text;
  uint16_t free_cells;  // 0: a drawn game
  int16_t score;
};

class ScoreGameTest : public ScoringTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(ScoreGameTest, ScoresTheGameByTheClock) {
  // The 55 stands for an earlier game's score. Scoring must move it to PreviousScore before the
  // new score replaces it, so a wrong order of the two steps would show here.
  program().CurrentScore = 55;
  Score(GetParam().clock_text, GetParam().free_cells);
  EXPECT_EQ(program().CurrentScore, GetParam().score);
  EXPECT_EQ(program().PreviousScore, 55);
  EXPECT_EQ(scores().PlayerRecord().score, static_cast<uint16_t>(GetParam().score));
}

// Draws divide 10000 by the minutes field and ignore hours and seconds: 00:40:59 gives 10000 div
// 40 = 250, and 01:05:10 gives 10000 div 5 = 2000. The win with one free cell shows that only a
// count of 0 makes a draw.
INSTANTIATE_TEST_SUITE_P(
    Scoring, ScoreGameTest,
    ::testing::Values(ScoreCase{"00:00:50", 100, 200}, ScoreCase{"00:00:30", 100, 333},
                      ScoreCase{"00:01:23", 1, 120}, ScoreCase{"00:59:59", 100, 2},
                      ScoreCase{"02:10:00", 100, 1}, ScoreCase{"01:00:00", 100, 1},
                      // After the 24-hour wrap the hours read " 0": under an hour again.
                      ScoreCase{" 0:00:50", 100, 200}, ScoreCase{" 1:00:00", 100, 1},
                      // Draws count the minutes field alone.
                      ScoreCase{"00:40:59", 0, 250}, ScoreCase{"00:45:10", 0, 222},
                      ScoreCase{"01:05:10", 0, 2000},
                      // A win at 0 seconds counts as 1 second; a draw at a minutes field
                      // of 0 has just completed an hour and counts as 60 minutes.
                      ScoreCase{"00:00:00", 100, 10000}, ScoreCase{"01:00:40", 0, 166},
                      ScoreCase{"02:00:00", 0, 166}));

struct TopCase {
  const char* name;
  const char* clock_text;  // won games: 10000 div the seconds
  std::vector<ScoreRecord> expected;
};

// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter, so it has to stay in the same namespace as TopCase.
void PrintTo(const TopCase& top_case, std::ostream* os) { *os << top_case.name; }

class TopScoresTest : public ScoringTest, public ::testing::WithParamInterface<TopCase> {};

TEST_P(TopScoresTest, TheScoreTakesTheFirstSlotBelowIt) {
  // The table starts full and in falling order, so each insertion must push the records below it
  // down and drop the last one.
  scores().TopScores = {Named("ANN", 300), Named("CY", 200), Named("DON", 100)};
  Score(GetParam().clock_text);
  EXPECT_EQ(std::vector<ScoreRecord>(scores().TopScores.begin(), scores().TopScores.end()),
            GetParam().expected);
}

// A score has to be greater than a slot's to take it. With 00:01:40 the score is 10000 div 100 =
// 100, which equals DON's in the last slot, so BOB gets no place and the table is unchanged. The
// names given to the cases become parts of test names and must be unique letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Scoring, TopScoresTest,
    ::testing::Values(
        // An equal score goes below the one it equals.
        TopCase{"Equal200", "00:00:50", {Named("ANN", 300), Named("CY", 200), Named("BOB", 200)}},
        TopCase{"Equal100", "00:01:40", {Named("ANN", 300), Named("CY", 200), Named("DON", 100)}},
        TopCase{"Best303", "00:00:33", {Named("BOB", 303), Named("ANN", 300), Named("CY", 200)}},
        TopCase{"Second250", "00:00:40", {Named("ANN", 300), Named("BOB", 250), Named("CY", 200)}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The games score 200, 250 and 333 in that order, each better than the last, so each one enters at
// the top and moves the earlier ones down. Slots are not merged by name.
TEST_F(ScoringTest, TheSamePlayerMayHoldSeveralSlots) {
  Score("00:00:50");
  Score("00:00:40");
  Score("00:00:30");
  EXPECT_EQ(std::vector<ScoreRecord>(scores().TopScores.begin(), scores().TopScores.end()),
            (std::vector<ScoreRecord>{Named("BOB", 333), Named("BOB", 250), Named("BOB", 200)}));
  Score("00:01:00");  // 166: lower, but still the player's latest
  EXPECT_EQ(scores().PlayerRecord().score, 166);
  // 166 is below the lowest slot's 200, so the table stays as it was while the log's record drops
  // from 333 to 166: the log keeps the latest score, not the best.
  EXPECT_EQ(scores().TopScores[2], Named("BOB", 200));
}

// The log as 25 players P01 .. P25 scoring 1 .. 25.
std::array<ScoreRecord, kPlayerLogRecords> NumberedLog() {
  std::array<ScoreRecord, kPlayerLogRecords> log;
  for (int i = 0; i < kPlayerLogRecords; ++i) {
    // The index is one less than the number, so the leading zero is needed up to index 8, which
    // gives P09; index 9 gives P10.
    const std::string name = "P" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    log[i] = Named(name, static_cast<uint16_t>(i + 1));
  }
  return log;
}

TEST_F(ScoringTest, ANewPlayerGoesOnTopAndTheLastRecordDropsOut) {
  scores().PlayerLog = NumberedLog();
  // A leftover 99 shows that placing a new player resets the previous score and does not merely
  // leave it alone.
  program().PreviousScore = 99;
  PlacePlayer(program().Scores());
  // PlayerSlot counts from 1 while the PlayerLog array counts from 0, so slot 1 is PlayerLog[0].
  EXPECT_EQ(scores().PlayerSlot, 1);
  EXPECT_EQ(program().PreviousScore, 0);
  EXPECT_EQ(scores().PlayerLog[0], Named("BOB", 0));
  // Each old record moves down one place, so P01 lands at index 1 and P24 at index 24; P25 has no
  // place left.
  for (int i = 1; i < kPlayerLogRecords; ++i)
    EXPECT_EQ(scores().PlayerLog[i], NumberedLog()[i - 1]);
}

TEST_F(ScoringTest, AReturningPlayerKeepsTheirSlotAndTheLogItsOrder) {
  auto log = NumberedLog();
  log[6] = Named("BOB", 345);
  log[9] = Named("BOB", 999);  // the first match wins
  scores().PlayerLog = log;
  PlacePlayer(program().Scores());
  // Index 6 is slot 7. The second BOB at index 9 would have given slot 10 and a previous score of
  // 999.
  EXPECT_EQ(scores().PlayerSlot, 7);
  EXPECT_EQ(program().PreviousScore, 345);
  EXPECT_EQ(scores().PlayerLog, log);
}

TEST_F(ScoringTest, NamesMatchByteForByte) {
  auto log = NumberedLog();
  log[3] = Named("Bob", 345);                   // another case is another player
  log[4] = ScoreRecord::ForPlayer("BOB", 346);  // so is a name of another length
  scores().PlayerLog = log;
  PlacePlayer(program().Scores());
  EXPECT_EQ(scores().PlayerSlot, 1);
  // Neither near match counts, so BOB is inserted on top and the record from index 3 is found at
  // index 4.
  EXPECT_EQ(scores().PlayerLog[4], Named("Bob", 345));
}

// The log holds scores as unsigned 16-bit numbers, so 40000 is a valid stored value, but as a
// signed 16-bit number it would read as -25536. The limit keeps the previous score from turning
// negative.
TEST_F(ScoringTest, ALoggedScoreAbove32767IsTakenAs32767) {
  scores().PlayerLog[2] = Named("BOB", 40000);
  PlacePlayer(program().Scores());
  EXPECT_EQ(program().PreviousScore, 32767);
}

TEST_F(ScoringTest, ThePanelShowsTheBestThreeAndThePlayersScores) {
  // A shorter name (never written by this game) shows right-aligned.
  scores().TopScores = {Named("ANN", 300), ScoreRecord::ForPlayer("CY", 200), ScoreRecord{}};
  scores().PlayerLog[4] = Named("BOB", 500);
  program().console.TextAttr = 0x1E;
  PlacePlayer(program().Scores());
  DrawScorePanel(program().Scores());
  const std::vector<std::string> expected = {
      "  The Top 3 Scores   ",  //
      "  ANN           300  ",  //
      "          CY    200  ",  //
      "  ..........      0  ",  //
      "  BOB's Scores       ",  //
      "  Previous      500  ",  //
      "  Current         0  ",
  };
  for (int row = 16; row <= 22; ++row) EXPECT_EQ(PanelRow(row), expected[row - 16]) << row;
  // RowAttributes gives two hex digits for each cell, so offsets and lengths are doubled: column
  // 55 starts at 2 * 54, and the 21 cells of the panel take 42 digits.
  EXPECT_EQ(machine_.RowAttributes(16).substr(2 * 54, 2 * 21),
            Attrs("07", 2) + Attrs("0B", 16) + Attrs("07", 3));
  for (int row : {17, 18, 19, 21, 22}) {
    EXPECT_EQ(machine_.RowAttributes(row).substr(2 * 54, 2 * 21),
              Attrs("07", 2) + Attrs("03", 17) + Attrs("07", 2))
        << row;
  }
  // Drawing the panel uses its own colours and must put the console's attribute back, or later
  // text would come out in the panel's colours.
  EXPECT_EQ(program().console.TextAttr, 0x1E);
}

TEST_F(ScoringTest, PreviousFollowsTheScoredGamesOfTheRun) {
  scores().PlayerLog[0] = Named("BOB", 500);
  PlacePlayer(program().Scores());
  DrawScorePanel(program().Scores());
  EXPECT_EQ(PanelRow(21), "  Previous      500  ");
  EXPECT_EQ(PanelRow(22), "  Current         0  ");
  // The refresh rewrites only the score rows: the headings stay as they are on screen.
  machine_.Video()[(16 - 1) * 80 + 56] = CellWord('#', 0x0B);
  // Video memory is indexed from 0, so index 19 * 80 + 56 is row 20, column 57, the cell that
  // CharAt(57, 20) reads back below.
  machine_.Video()[(20 - 1) * 80 + 56] = CellWord('#', 0x0B);
  Score("00:00:50");
  // The first scored game moves the run's current score of 0 into Previous, so the 500 from the
  // log disappears. The second game then moves 200 there.
  EXPECT_EQ(PanelRow(21), "  Previous        0  ");
  EXPECT_EQ(PanelRow(22), "  Current       200  ");
  EXPECT_EQ(PanelRow(17), "  BOB           200  ");
  Score("00:00:30");
  EXPECT_EQ(PanelRow(21), "  Previous      200  ");
  EXPECT_EQ(PanelRow(22), "  Current       333  ");
  EXPECT_EQ(PanelRow(18), "  BOB           200  ");
  EXPECT_EQ(machine_.CharAt(57, 16), '#');
  EXPECT_EQ(machine_.CharAt(57, 20), '#');
}

ScoreRecord Letter(char c, uint16_t score) { return Named(std::string(1, c), score); }

// The two 9s and the two 5s carry different names, so a sort that swapped equal scores would be
// caught: a5, b9, c5, d9 must become b9, d9, a5, c5. The zero scores, with the empty record at
// index 10 among them, must not move at all.
TEST(SortPlayerListTest, HigherScoresRiseAndEqualScoresKeepTheirOrder) {
  std::array<ScoreRecord, kPlayerLogRecords> ranked;
  ranked[0] = Letter('a', 5);
  ranked[1] = Letter('b', 9);
  ranked[2] = Letter('c', 5);
  ranked[3] = Letter('d', 9);
  for (int i = 4; i < kPlayerLogRecords; ++i) ranked[i] = Letter(static_cast<char>('e' + i), 0);
  ranked[10] = ScoreRecord{};
  const auto log = ranked;
  SortPlayerList(ranked);
  EXPECT_EQ(ranked[0], log[1]);
  EXPECT_EQ(ranked[1], log[3]);
  EXPECT_EQ(ranked[2], log[0]);
  EXPECT_EQ(ranked[3], log[2]);
  for (int i = 4; i < kPlayerLogRecords; ++i) EXPECT_EQ(ranked[i], log[i]) << i;
}

TEST(SortPlayerListTest, SortsAReversedLogWhole) {
  std::array<ScoreRecord, kPlayerLogRecords> ranked;
  for (int i = 0; i < kPlayerLogRecords; ++i) ranked[i] = Letter('a', static_cast<uint16_t>(i));
  ranked[3].score = 65535;  // unsigned: the largest score there is
  SortPlayerList(ranked);
  EXPECT_EQ(ranked[0].score, 65535);
  // Index 3 lost its score of 3 to 65535, so the rest run 24 down to 4 at indexes 1 to 21, then
  // skip 3 and go on with 2, 1, 0 at indexes 22 to 24.
  for (int i = 1; i < kPlayerLogRecords; ++i) EXPECT_EQ(ranked[i].score, i < 22 ? 25 - i : 24 - i);
}

TEST(InfoPageTextTest, FourteenLinesOf62WithTheBlankLinesInPlace) {
  for (int i = 0; i < kInfoPageLines; ++i) {
    EXPECT_EQ(InfoPageText[i].size(), 62u) << i + 1;
    const bool blank = InfoPageText[i].find_first_not_of(' ') == std::string_view::npos;
    EXPECT_EQ(blank, i == 0 || i == 2 || i == 6 || i == 11 || i == 13) << i + 1;
  }
}

class ClosingScreensTest : public ScoringTest {
 protected:
  void SetUp() override {
    scores().PlayerLog[0] = Named("BOB", 120);
    program().keyboard.StatusAttr = 0x74;
  }
};

TEST_F(ClosingScreensTest, TheInformationPageWaitsForAKey) {
  // No key is scripted, so the wait for one throws ScriptEnded and leaves the information page on
  // screen to be read back.
  EXPECT_THROW(ShowClosingScreens(program().Scores()), ScriptEnded);
  const std::string frame_top = Repeat(' ', 6) + "\xC9" + Repeat('\xCD', 19) +
                                "\xB5 GO-MOKU:  MOLVEK (V2.0) \xC6" + Repeat('\xCD', 19) + "\xBB" +
                                Repeat(' ', 7);
  EXPECT_EQ(machine_.RowText(3), frame_top);
  // Columns 27 and 53 are the two joints that hold the title: 6 blanks, a corner and 19 edge cells
  // come before the first.
  EXPECT_EQ(machine_.AttrAt(27, 3), 0x20);
  EXPECT_EQ(machine_.AttrAt(53, 3), 0x20);
  for (int i = 0; i < kInfoPageLines; ++i) {
    EXPECT_EQ(machine_.RowText(5 + i).substr(10, 62), InfoPageText[i]);
    EXPECT_EQ(machine_.AttrAt(11, 5 + i), 0x07);
  }
  EXPECT_EQ(machine_.CharAt(74, 4), 177);  // the shadow
  EXPECT_EQ(machine_.AttrAt(74, 4), 0x03);
  EXPECT_EQ(machine_.AttrAt(1, 1), 0x70);
  EXPECT_EQ(machine_.RowText(25).substr(0, 17), " Press a Key ... ");
  EXPECT_EQ(machine_.RowText(25).substr(75, 4), "*** ");
}

TEST_F(ClosingScreensTest, TheTop25ListStaysInTwoColumns) {
  // This one key answers the information page. The list itself does not wait, so the call returns
  // with the list still shown.
  machine_.Type("x");
  ShowClosingScreens(program().Scores());
  const std::string frame_top = Repeat(' ', 6) + "\xC9" + Repeat('\xCD', 17) +
                                "\xB5 The Top 25 GO-MOKU Players \xC6" + Repeat('\xCD', 18) +
                                "\xBB" + Repeat(' ', 7);
  EXPECT_EQ(machine_.RowText(3), frame_top);
  // An entry is 20 cells: two for the rank, two blanks, ten for the name and six for the
  // right-aligned score. Columns count from 1, hence the minus one.
  auto line = [this](int column, int row) { return machine_.RowText(row).substr(column - 1, 20); };
  EXPECT_EQ(line(16, 5), " 1  BOB          120");
  for (int i = 2; i <= 13; ++i) {
    EXPECT_EQ(line(16, i + 4), (i < 10 ? " " : "") + std::to_string(i) + "  ..........     0");
  }
  // The first column holds 13 entries on rows 5 to 17 and the second 12 on rows 5 to 16, so entry
  // 14 is on row 14 - 9 = 5.
  for (int i = 14; i <= 25; ++i) {
    EXPECT_EQ(line(45, i - 9), std::to_string(i) + "  ..........     0");
  }
  EXPECT_EQ(machine_.AttrAt(16, 5), 0x0F);
  EXPECT_EQ(machine_.AttrAt(64, 16), 0x0F);
  EXPECT_EQ(machine_.AttrAt(45, 17), 0x07);  // the box's fill below the second column
  EXPECT_EQ(machine_.RowText(17).substr(44, 20), Repeat(' ', 20));
  for (int row = 23; row <= 25; ++row) {
    EXPECT_EQ(machine_.RowText(row), Repeat(' ', 80)) << row;
    EXPECT_EQ(machine_.RowAttributes(row), Attrs("07", 80)) << row;
  }
  EXPECT_EQ(machine_.AttrAt(1, 22), 0x70);
  EXPECT_EQ(machine_.AttrAt(1, 1), 0x70);
}

TEST_F(ClosingScreensTest, TheListIsSortedAndShowsNamesAsStored) {
  scores().PlayerLog[3] = Named("ANN", 9000);
  // The record's length byte says 200, but only ten name bytes follow, and only those may be
  // shown. The last two bytes are the score, low byte first: 0x10 and 0 make 16.
  std::array<uint8_t, 13> odd = {200, 'L', 'O', 'N', 'G', 'E', 'R', 'N', 'A', 'M', 'E', 0x10, 0};
  scores().PlayerLog[7] = ScoreRecord::Decode(odd);
  machine_.Type("x");
  ShowClosingScreens(program().Scores());
  EXPECT_EQ(machine_.RowText(5).substr(15, 20), " 1  ANN         9000");
  EXPECT_EQ(machine_.RowText(6).substr(15, 20), " 2  BOB          120");
  EXPECT_EQ(machine_.RowText(7).substr(15, 20), " 3  LONGERNAME    16");
}

}  // namespace
}  // namespace molvek
