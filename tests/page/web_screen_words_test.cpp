// What the page says and offers around the picture, read from the text screen: board points
// named as a player names them, the game's start and both sides' moves, the status line's
// questions with the result and score, the pointer's point when keys walk it, the name as it
// is typed, the framed pages and the list of players with the player's own line, and the
// keys each screen takes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hosts/web/screen_words.h"

namespace molvek {
namespace {

constexpr uint8_t kPoint = 138;
constexpr uint8_t kYours = 135;
constexpr uint8_t kComputers = 136;

// A screen: text written at 1-based columns and rows, the board's 19 x 19 points drawn.
class Screen {
 public:
  Screen() {
    video_.fill(0x0720);
    for (int row = 3; row <= 21; ++row) {
      for (int column = 5; column <= 41; column += 2) Put(column, row, kPoint);
    }
    Write(17, 2, "GOMOKU");
  }
  void Put(int column, int row, uint8_t c) {
    video_[static_cast<size_t>((row - 1) * 80 + column - 1)] = static_cast<uint16_t>(0x0700 | c);
  }
  void Write(int column, int row, std::string_view text) {
    for (char c : text) Put(column++, row, static_cast<uint8_t>(c));
  }
  void ClearRow(int row) {
    for (int column = 1; column <= 80; ++column) Put(column, row, ' ');
  }
  void ClearBoard() {
    for (int row = 2; row <= 21; ++row) ClearRow(row);
  }
  const VideoMemory& video() const { return video_; }

 private:
  VideoMemory video_{};
};

TEST(PointNameTest, NamesColumnsWithoutIFromTheLeftAndRowsFromTheBottom) {
  struct Case {
    int column, row;
    std::string name;
  } const cases[] = {
      {5, 3, "A19"}, {41, 21, "T1"}, {23, 12, "K10"}, {21, 12, "J10"}, {19, 12, "H10"},
      {6, 3, ""},    {3, 3, ""},     {43, 3, ""},     {5, 2, ""},      {5, 22, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointName(c.column, c.row), c.name) << c.column << "," << c.row;
}

TEST(ScreenWordsTest, SaysBothSidesMovesTogether) {
  ScreenWords words;
  Screen screen;
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "");
  screen.Put(23, 12, kComputers);  // the computer's opening
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "Game begins. Computer: K10.");
  screen.Put(23, 11, kYours);
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "You: K11.");
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "");
  screen.Put(25, 13, kComputers);
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "You: K11. Computer: L9.");
}

TEST(ScreenWordsTest, SaysThePointerOnlyWhenKeysWalkedIt) {
  ScreenWords words;
  Screen screen;
  screen.Put(23, 12, kComputers);
  words.Read(screen.video(), -1, false);
  const int k10 = 11 * 80 + 22;
  EXPECT_EQ(words.Read(screen.video(), k10, true).said, "K10, the computer's.");
  EXPECT_EQ(words.Read(screen.video(), k10 + 2, false).said, "");
  EXPECT_EQ(words.Read(screen.video(), k10 + 4, true).said, "M10, free.");
  EXPECT_EQ(words.Read(screen.video(), 0, true).said, "");  // off the board
}

TEST(ScreenWordsTest, OffersTheKeysEachScreenTakesAndSaysItsQuestion) {
  ScreenWords words;
  Screen intro;
  intro.ClearRow(2);
  intro.Write(1, 25, " Wanna Play? (Y/N) ... ");
  ScreenWords::Update update = words.Read(intro.video(), -1, false);
  EXPECT_EQ(update.keys, ScreenKeys::kYesNo);
  EXPECT_TRUE(update.keys_changed);
  EXPECT_EQ(update.said, "Wanna Play? (Y/N) ...");
  update = words.Read(intro.video(), -1, false);
  EXPECT_FALSE(update.keys_changed);
  EXPECT_EQ(update.said, "");

  intro.ClearRow(25);
  intro.Write(17, 12, " Enter Name Please ");
  update = words.Read(intro.video(), -1, false);
  EXPECT_EQ(update.keys, ScreenKeys::kName);
  EXPECT_EQ(update.said, "Enter Name Please.");

  Screen game;
  update = words.Read(game.video(), -1, false);
  EXPECT_EQ(update.keys, ScreenKeys::kBoard);

  game.Write(1, 25, " Press a Key ... ");
  EXPECT_EQ(words.Read(game.video(), -1, false).keys, ScreenKeys::kAnyKey);
}

TEST(ScreenWordsTest, TellsHowToLeaveTheGamesFromEachScreen) {
  struct Case {
    std::string_view what;
    bool game_screen;
    std::string_view status;
    bool in_games;
    LeaveKey leave;
  } const cases[] = {
      {"a move awaited", true, "", true, LeaveKey::kEsc},
      {"the play-again question", true, " Want to play again (Y/N) ?", true, LeaveKey::kNo},
      {"an error that waits for a key", true, "Cannot write molvek.log   ***", true,
       LeaveKey::kNone},
      {"the intro's question", false, " Wanna Play? (Y/N) ... ", false, LeaveKey::kNone},
      {"a closing page", false, " Press a Key ... ", false, LeaveKey::kNone},
  };
  for (const Case& c : cases) {
    ScreenWords words;
    Screen screen;
    if (!c.game_screen) screen.ClearRow(2);
    screen.Write(1, 25, c.status);
    const ScreenWords::Update update = words.Read(screen.video(), -1, false);
    EXPECT_EQ(update.in_games, c.in_games) << c.what;
    EXPECT_EQ(update.leave, c.leave) << c.what;
  }
}

TEST(ScreenWordsTest, SaysTheResultAndScoreWithThePlayAgainQuestion) {
  struct Case {
    std::string_view shown;
    std::string said;
  } const cases[] = {
      {"  YOU WIN !  ", "You win. Your score: 1234. Want to play again (Y/N) ?"},
      {"THE PC WINS !", "The computer wins. Your score: 0. Want to play again (Y/N) ?"},
  };
  for (const Case& c : cases) {
    ScreenWords words;
    Screen screen;
    screen.Write(57, 22, c.shown == "THE PC WINS !" ? "Current         0" : "Current      1234");
    words.Read(screen.video(), -1, false);
    screen.Write(57, 14, c.shown);
    screen.Write(1, 25, " Want to play again (Y/N) ?");
    const ScreenWords::Update update = words.Read(screen.video(), -1, false);
    EXPECT_EQ(update.said, c.said);
    EXPECT_EQ(update.keys, ScreenKeys::kYesNo);
  }
}

TEST(PointWordsTest, NamesThePointAndWhatItHolds) {
  Screen screen;
  screen.Put(23, 12, kComputers);
  screen.Put(23, 11, kYours);
  EXPECT_EQ(PointWords(screen.video(), 23, 12), "K10, the computer's.");
  EXPECT_EQ(PointWords(screen.video(), 23, 11), "K11, yours.");
  EXPECT_EQ(PointWords(screen.video(), 25, 11), "L11, free.");
  EXPECT_EQ(PointWords(screen.video(), 24, 11), "");  // between two points
}

// The board comes up with the computer's opening in one frame, or cleared for the next game
// and the opening in the frame after: either way the game's start is said with the opening.
TEST(ScreenWordsTest, SaysTheGameBeginsWithTheOpening) {
  ScreenWords words;
  Screen names;
  names.ClearBoard();
  names.Write(17, 12, " Enter Name Please ");
  words.Read(names.video(), -1, false);
  Screen game;
  game.Put(23, 12, kComputers);
  EXPECT_EQ(words.Read(game.video(), -1, false).said, "Game begins. Computer: K10.");
  EXPECT_TRUE(words.BoardShown());
  game.Put(23, 11, kYours);
  game.Put(25, 13, kComputers);
  EXPECT_EQ(words.Read(game.video(), -1, false).said, "You: K11. Computer: L9.");
  game.Put(27, 12, kYours);  // the winning move: no answer follows it
  EXPECT_EQ(words.Read(game.video(), -1, false).said, "You: M10.");

  Screen again;  // the next game: the board cleared, then the opening
  EXPECT_EQ(words.Read(again.video(), -1, false).said, "");
  again.Put(23, 12, kComputers);
  EXPECT_EQ(words.Read(again.video(), -1, false).said, "Game begins. Computer: K10.");
}

TEST(ScreenWordsTest, SaysTheNameAsTypedOncePerChange) {
  ScreenWords words;
  Screen screen;
  screen.ClearBoard();
  screen.Write(17, 12, " Enter Name Please ");
  screen.Write(21, 14, "\x19_________");
  ScreenWords::Update update = words.Read(screen.video(), -1, false);
  EXPECT_EQ(update.said, "Enter Name Please.");
  EXPECT_EQ(update.typed, "");
  struct Case {
    std::string_view field;  // columns 21 to 30 of row 14
    std::string typed;
  } const cases[] = {
      {"a\x19________", "Name: a"},
      {"a_\x19_______", "Name: a_"},  // an underscore typed, before the marker
      {"a_\x19_______", ""},          // nothing changed
      {"a\x19________", "Name: a"},   // erased
      {"\x19_________", "Name field empty."},
      {"abcdefghij", "Name: abcdefghij"},  // full: no marker
      {"ann       ", "Name: ann"},         // Enter: the rest of the field blanked
  };
  for (const Case& c : cases) {
    screen.Write(21, 14, c.field);
    update = words.Read(screen.video(), -1, false);
    EXPECT_EQ(update.typed, c.typed) << c.field;
    EXPECT_EQ(update.said, "") << c.field;
  }
}

// A framed page with its title closed into the frame on row 3.
void WriteBox(Screen& screen, std::string_view title) {
  for (int row = 1; row <= 25; ++row) screen.ClearRow(row);
  screen.Put(26, 3, 0xB5);
  screen.Write(27, 3, title);
  screen.Put(27 + static_cast<int>(title.size()), 3, 0xC6);
}

TEST(ScreenWordsTest, SaysAFramedPageAsItComesThenWhatIsAdded) {
  ScreenWords words;
  Screen screen;
  WriteBox(screen, " GO-MOKU:  MOLVEK (V2.0) ");
  screen.Write(11, 6, "  Thank you for playing.  ");
  screen.Write(11, 7, "  Come again.");
  screen.Write(1, 25, " Press a Key ... ");
  screen.Write(76, 25, "*** ");
  EXPECT_EQ(words.Read(screen.video(), -1, false).said,
            "GO-MOKU: MOLVEK (V2.0). Thank you for playing. Come again. Press a Key ... ***");
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "");
  screen.Write(11, 23, " So long, ANN.");
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "So long, ANN.");
}

// The list of players in its order, down the left column of entries, then the right; unused
// records left out; the player's own line, known from the score panel, said as such.
TEST(ScreenWordsTest, SaysTheListOfPlayersWithThePlayersOwnLine) {
  ScreenWords words;
  Screen game;
  game.Write(57, 20, "ANN's Scores");
  words.Read(game.video(), -1, false);

  Screen list;
  WriteBox(list, " The Top 25 GO-MOKU Players ");
  list.Write(16, 5, " 1  BOB          120");
  list.Write(16, 6, " 2  ANN           90");
  list.Write(16, 7, " 3  ANNA          90");
  list.Write(16, 8, " 4  ..........     0");
  list.Write(45, 5, "14  ..........     0");
  list.Write(16, 17, "13  ZOE            0");
  list.Write(45, 16, "25  ..........     0");
  list.Write(1, 23, " O.K.  To date this copy of MOLVEK was used     3  times.");
  EXPECT_EQ(words.Read(list.video(), -1, false).said,
            "The Top 25 GO-MOKU Players. 1 BOB 120. 2 ANN 90, yours. 3 ANNA 90. 13 ZOE 0. "
            "O.K. To date this copy of MOLVEK was used 3 times.");
}

}  // namespace
}  // namespace molvek
