#include "program/scores/scoring.h"

#include <algorithm>
#include <string>

#include "program/display/screen.h"
#include "program/scores/score_run.h"

namespace molvek {

namespace {

// Code page 437: the frame's joints that close a title into a double line.
constexpr char kTitleLeft = '\xB5';
constexpr char kTitleRight = '\xC6';
constexpr int kLargestPreviousScore = 32767;
constexpr int kMinutesInAnHour = 60;

// The closing screens' box: columns 7 to 73, rows 3 to 20.
constexpr uint16_t kBoxLeft = 7;
constexpr uint16_t kBoxTop = 3;
constexpr uint16_t kBoxRight = 73;
constexpr uint16_t kBoxBottom = 20;

// The score panel beside the board.
constexpr uint16_t kPanelColumn = 55;
constexpr uint16_t kPanelTop = 16;
constexpr uint16_t kPanelBottom = 22;
constexpr uint16_t kPanelWidth = 21;
constexpr int kPanelTextColumn = 57;

// One two-digit field of the clock text ("HH:MM:SS", fields at 0, 3 and 6) as a number.
// Leading blanks are skipped, so the hours after the 24-hour wrap (" 0") read as 0. A field
// that is not a number reads as 0.
int ClockField(std::string_view clock_text, size_t start) {
  std::string_view field = clock_text.substr(std::min(start, clock_text.size()), 2);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  if (field.empty()) return 0;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A name right-aligned in ten columns.
std::string RightAligned(std::string_view name) {
  std::string text(name);
  if (text.size() < kScoreNameLength) text.insert(0, kScoreNameLength - text.size(), ' ');
  return text;
}

// The rows of the panel that change with a scored game: the three best, then the player's
// previous and current scores, in cyan on black.
void WriteScoreRows(const ScoreRun& run) {
  Console& console = run.console;
  const uint8_t saved_attr = console.TextAttr;
  console.TextAttr = 0x03;
  for (int i = 0; i < kTopScoreRecords; ++i) {
    const ScoreRecord& record = run.player.scores.TopScores[i];
    console.GotoXY(kPanelTextColumn, kPanelTop + 1 + i);
    console.Write(RightAligned(record.Name()));
    console.Write("  ");
    console.WriteNumber(record.score, 5);
  }
  console.GotoXY(kPanelTextColumn, 21);
  console.Write("Previous    ");
  console.WriteNumber(run.player.PreviousScore, 5);
  console.GotoXY(kPanelTextColumn, 22);
  console.Write("Current     ");
  console.WriteNumber(run.player.CurrentScore, 5);
  console.TextAttr = saved_attr;
}

// The box of both closing screens with its shadow and its title centred on the top edge.
void DrawClosingBox(const ScoreRun& run, std::string_view title) {
  Screen& screen = run.screen;
  Console& console = run.console;
  screen.DrawFrame(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom,
                   static_cast<uint16_t>(FrameStyle::kDouble), ' ', 0x07, 0x00, 0x00, 0x20);
  screen.DrawShadow(kBoxLeft, kBoxTop, kBoxRight, kBoxBottom, 177, 0x03, 0x00);
  const int length = static_cast<int>(title.size()) + 2;
  console.TextAttr = 0x20;
  console.GotoXY((kBoxLeft + kBoxRight) / 2 - length / 2, kBoxTop);
  console.WriteChar(static_cast<uint8_t>(kTitleLeft));
  console.Write(title);
  console.WriteChar(static_cast<uint8_t>(kTitleRight));
}

void ShowInfoPage(const ScoreRun& run) {
  Console& console = run.console;
  run.keyboard.FlushKeyboard();
  console.TextAttr = 0x70;
  console.ClrScr();
  DrawClosingBox(run, " GO-MOKU:  MOLVEK (V2.0) ");
  console.TextAttr = 0x07;
  for (int i = 0; i < kInfoPageLines; ++i) {
    console.GotoXY(11, 5 + i);
    console.Write(InfoPageText[i]);
  }
  run.keyboard.StatusMessage(" Press a Key ... ", true);
}

void ShowTopPlayers(const ScoreRun& run) {
  Console& console = run.console;
  console.TextAttr = 0x70;
  console.ClrScr();
  // The three rows under the box stay light grey on black for the farewell lines.
  console.TextAttr = 0x07;
  for (int row = 23; row <= 25; ++row) {
    console.GotoXY(1, row);
    console.ClrEol();
  }
  console.TextAttr = 0x70;
  DrawClosingBox(run, " The Top 25 GO-MOKU Players ");

  std::array<ScoreRecord, kPlayerLogRecords> RankedPlayers = run.player.scores.PlayerLog;
  SortPlayerList(RankedPlayers);
  console.TextAttr = 0x0F;
  for (int i = 1; i <= kPlayerLogRecords; ++i) {
    const ScoreRecord& record = RankedPlayers[i - 1];
    if (i <= 13) {
      console.GotoXY(16, i + 4);
    } else {
      console.GotoXY(45, i - 9);
    }
    console.WriteNumber(i, 2);
    console.Write("  ");
    console.Write(record.Name());
    console.Write(" ");
    console.WriteNumber(record.score, 5);
  }
}

}  // namespace

// Blank lines 1, 3, 7, 12 and 14 give the page its layout.
constexpr std::array<std::string_view, kInfoPageLines> InfoPageText = {
    "                                                              ",
    "  Thank you for playing GO-MOKU against MOLVEK.               ",
    "                                                              ",
    "  A game you win scores 10000 divided by the seconds it took: ",
    "  the faster you win, the higher you score.  A drawn game     ",
    "  scores 10000 divided by its minutes; a lost game, nothing.  ",
    "                                                              ",
    "  Your latest score and the three best scores of all players  ",
    "  are kept in molvek.log and molvek.top, in the folder you    ",
    "  play in.  The log holds the last 25 players; a new name     ",
    "  pushes the oldest out.  Delete both files to start afresh.  ",
    "                                                              ",
    "  To play again, start MOLVEK once more from the same folder. ",
    "                                                              ",
};
static_assert(std::all_of(InfoPageText.begin(), InfoPageText.end(),
                          [](std::string_view line) { return line.size() == kInfoPageWidth; }));

void ScoreGame(const ScoreRun& run, std::string_view clock_text, uint16_t free_cells) {
  const int hours = ClockField(clock_text, 0);
  const int minutes = ClockField(clock_text, 3);
  const int seconds = ClockField(clock_text, 6);
  const int game_time = hours > 0 ? kScoreNumerator : 60 * minutes + seconds;

  run.player.PreviousScore = run.player.CurrentScore;
  if (free_cells > 0) {
    // A win with the clock still at 00:00:00 counts as one second.
    run.player.CurrentScore = static_cast<int16_t>(kScoreNumerator / std::max(game_time, 1));
  } else {
    // A draw is scored by the minutes field alone. A draw takes well over a minute, so a
    // minutes field of 00 means an hour has just been completed: it counts as 60.
    run.player.CurrentScore =
        static_cast<int16_t>(kScoreNumerator / (minutes == 0 ? kMinutesInAnHour : minutes));
  }
  const auto score = static_cast<uint16_t>(run.player.CurrentScore);
  EnterInTopScores(run.player.scores.TopScores, run.player.PlayerName, score);
  run.player.scores.PlayerRecord().score = score;
  run.player.scores.scored_games.push_back(score);
  WriteScoreRows(run);
}

void PlacePlayer(const ScoreRun& run) {
  ScoreTables& scores = run.player.scores;
  const LogPlace place = PlaceInPlayerLog(scores.PlayerLog, run.player.PlayerName);
  scores.PlayerSlot = place.slot;
  // The game never logs more than 10000; a larger score from elsewhere shows as the largest
  // the panel's number can hold.
  run.player.PreviousScore = static_cast<int16_t>(
      place.found ? std::min<int>(scores.PlayerRecord().score, kLargestPreviousScore) : 0);
}

void DrawScorePanel(const ScoreRun& run) {
  Console& console = run.console;
  for (uint16_t row = kPanelTop; row <= kPanelBottom; ++row) {
    run.screen.FillCells(CellWord(' ', 0x07), kPanelColumn, row, kPanelWidth);
  }
  const uint8_t saved_attr = console.TextAttr;
  console.TextAttr = 0x0B;
  console.GotoXY(kPanelTextColumn, kPanelTop);
  console.Write("The Top 3 Scores");
  console.GotoXY(kPanelTextColumn, 20);
  const size_t typed = static_cast<size_t>(std::max(run.player.PlayerNameLength, 0));
  console.Write(std::string_view(run.player.PlayerName).substr(0, typed));
  console.Write("'s");
  console.Write(" Scores");
  WriteScoreRows(run);
  console.TextAttr = saved_attr;
}

void ShowClosingScreens(const ScoreRun& run) {
  ShowInfoPage(run);
  ShowTopPlayers(run);
}

void SortPlayerList(std::array<ScoreRecord, kPlayerLogRecords>& ranked_players) {
  // A bubble sort whose passes end at the last exchange of the pass before. Only a lower
  // score before a higher one is exchanged, so equal scores keep their order.
  size_t n = ranked_players.size();
  for (;;) {
    size_t last = 0;
    for (size_t j = 1; j < n; ++j) {
      if (ranked_players[j - 1].score < ranked_players[j].score) {
        std::swap(ranked_players[j - 1], ranked_players[j]);
        last = j;
      }
    }
    if (last == 0) return;
    n = last;
  }
}

}  // namespace molvek
