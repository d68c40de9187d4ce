// What the page says and offers around the picture, read from the text screen: board points
// named as a player names them, both sides' moves, the status line's questions with the
// result and score, the pointer's point when keys walk it, and the keys each screen takes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/web/screen_words.h"

namespace molvek {
namespace {

// Codes as they stand in the low byte of a text cell. Put adds the attribute, so a test places or
// replaces a stone simply by overwriting the point's cell with another of these codes.
constexpr uint8_t kPoint = 138;
constexpr uint8_t kYours = 135;
constexpr uint8_t kComputers = 136;

// A screen: text written at 1-based columns and rows, the board's 19 x 19 points drawn.
class Screen {
 public:
  Screen() {
    // Code 20h is a space and 07h its attribute, so cells nobody writes read as blanks and not as
    // code 0.
    video_.fill(0x0720);
    // Points stand on every second column: 5 to 41 gives (41 - 5) / 2 + 1 = 19 of them, and rows 3
    // to 21 give 19 more. The even columns between stay blank and name no point.
    for (int row = 3; row <= 21; ++row) {
      for (int column = 5; column <= 41; column += 2) Put(column, row, kPoint);
    }
    // The title on row 2 is what makes this a game screen for the reader. Tests that want an intro
    // or closing page clear that row.
    Write(17, 2, "GOMOKU");
  }
  void Put(int column, int row, uint8_t c) {
    // The cells lie row after row, 80 to a row, counted from 0: column 23, row 12 is 11 * 80 + 22
    // = 902. Nothing is checked here, so a column past 80 lands on the next row.
    video_[static_cast<size_t>((row - 1) * 80 + column - 1)] = static_cast<uint16_t>(0x0700 | c);
  }
  void Write(int column, int row, std::string_view text) {
    for (char c : text) Put(column++, row, static_cast<uint8_t>(c));
  }
  void ClearRow(int row) {
    for (int column = 1; column <= 80; ++column) Put(column, row, ' ');
  }
  const VideoMemory& video() const { return video_; }

 private:
  VideoMemory video_{};
};

TEST(PointNameTest, NamesColumnsWithoutIFromTheLeftAndRowsFromTheBottom) {
  struct Case {
    int column, row;
    // Empty where the cell is no point: column 6 lies between two points, columns 3 and 43 beside
    // the board, rows 2 and 22 above and below it.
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
  // The first read has no earlier screen to compare with and sets the state later reads are
  // measured against, so one ScreenWords must see the screens in order.
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "");
  screen.Put(23, 12, kComputers);  // the computer's opening
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "Computer: K10.");
  screen.Put(23, 11, kYours);
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "You: K11.");
  // An unchanged board says nothing, so reading again does not repeat a move.
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "");
  screen.Put(25, 13, kComputers);
  // The player's move was already said alone, and is said again with the answer so that the pair
  // is heard as one. Column 25 is index 10, L, and row 13 gives 22 - 13 = 9.
  EXPECT_EQ(words.Read(screen.video(), -1, false).said, "You: K11. Computer: L9.");
}

TEST(ScreenWordsTest, SaysThePointerOnlyWhenKeysWalkedIt) {
  ScreenWords words;
  Screen screen;
  screen.Put(23, 12, kComputers);
  // This read uses up the announcement of the computer's stone, so the next one says the pointer's
  // point alone.
  words.Read(screen.video(), -1, false);
  // The pointer is a 0-based cell index, here column 23, row 12; the other tests pass -1 for no
  // pointer.
  const int k10 = 11 * 80 + 22;
  EXPECT_EQ(words.Read(screen.video(), k10, true).said, "K10, the computer's.");
  // The pointer did move, to L10, but the false flag says that keys did not move it, so it stays
  // unsaid.
  EXPECT_EQ(words.Read(screen.video(), k10 + 2, false).said, "");
  EXPECT_EQ(words.Read(screen.video(), k10 + 4, true).said, "M10, free.");
  EXPECT_EQ(words.Read(screen.video(), 0, true).said, "");  // off the board
}

TEST(ScreenWordsTest, OffersTheKeysEachScreenTakesAndSaysItsQuestion) {
  ScreenWords words;
  Screen intro;
  // Without the title the question is read as the intro's.
  intro.ClearRow(2);
  intro.Write(1, 25, " Wanna Play? (Y/N) ... ");
  ScreenWords::Update update = words.Read(intro.video(), -1, false);
  EXPECT_EQ(update.keys, ScreenKeys::kYesNo);
  EXPECT_TRUE(update.keys_changed);
  EXPECT_EQ(update.said, "Wanna Play? (Y/N) ...");
  // Both the keys and the question are reported on change only: the same screen read again still
  // has its keys, but not as news.
  update = words.Read(intro.video(), -1, false);
  EXPECT_FALSE(update.keys_changed);
  EXPECT_EQ(update.said, "");

  // The old question has to go from the status line, or it would still stand beside the name
  // prompt.
  intro.ClearRow(25);
  intro.Write(17, 12, " Enter Name Please ");
  update = words.Read(intro.video(), -1, false);
  EXPECT_EQ(update.keys, ScreenKeys::kName);
  // A prompt without an end mark gets a full stop, while the question above keeps its own dots and
  // gets none.
  EXPECT_EQ(update.said, "Enter Name Please.");

  Screen game;
  update = words.Read(game.video(), -1, false);
  EXPECT_EQ(update.keys, ScreenKeys::kBoard);

  // The title is still there, so the status line outranks the board in choosing the keys.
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
    // A fresh reader for each case, so no screen is judged against the one before it.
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
    // The score is on screen before the result appears, as in play. The second read then finds the
    // result and the question new together and joins them with the number from the Current line
    // into one sentence run.
    words.Read(screen.video(), -1, false);
    screen.Write(57, 14, c.shown);
    screen.Write(1, 25, " Want to play again (Y/N) ?");
    const ScreenWords::Update update = words.Read(screen.video(), -1, false);
    EXPECT_EQ(update.said, c.said);
    EXPECT_EQ(update.keys, ScreenKeys::kYesNo);
  }
}

}  // namespace
}  // namespace molvek
