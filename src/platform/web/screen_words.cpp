/*
 * Turns the 80 x 25 text screen into sentences for a screen reader and into the set of keys the
 * screen is waiting for. Rows are first flattened to plain words, and the state of the program is
 * then recognised by searching those words for known phrases. Read() compares each frame with the
 * one it kept from the call before, so frames must be passed in the order they were shown. The
 * first frame only sets the baseline for moves.
 */
#include "platform/web/screen_words.h"

#include <string_view>

#include "platform/board_picture.h"

namespace molvek {

namespace {

constexpr int kColumns = 80;
constexpr int kStatusRow = 25;
constexpr int kNameRow = 12;
constexpr int kBoardTitleRow = 2;
// Nineteen letters without I, so the ninth board column is J.
constexpr std::string_view kColumnLetters = "ABCDEFGHJKLMNOPQRST";

// Column and row are 1-based: column 1 of row 2 is cell 80. The mask drops the attribute byte.
uint8_t CharAt(const VideoMemory& video, int column, int row) {
  return static_cast<uint8_t>(video[static_cast<size_t>((row - 1) * kColumns + column - 1)] & 0xFF);
}

// A row as words: printable characters only, blanks run together, none at either end.
std::string RowWords(const VideoMemory& video, int row) {
  std::string text;
  for (int column = 1; column <= kColumns; ++column) {
    const uint8_t c = CharAt(video, column, row);
    const bool printable = c > 0x20 && c < 0x7F;
    if (printable) {
      // The marker \x01 cannot come from the screen, since only codes 0x21 to 0x7E are copied. A
      // row holding "  A   B  " therefore becomes "A", marker, "B", marker, and ends as "A B".
      if (!text.empty() && text.back() == '\x01') text.back() = ' ';
      text += static_cast<char>(c);
    } else if (!text.empty() && text.back() != '\x01') {
      text += '\x01';  // a blank, kept only when a word follows
    }
  }
  if (!text.empty() && text.back() == '\x01') text.pop_back();
  return text;
}

bool RowHas(const VideoMemory& video, int row, std::string_view words) {
  return RowWords(video, row).find(words) != std::string::npos;
}

// The game screen is up: its board's title bar, which every game of a run keeps.
bool InGames(const VideoMemory& video) { return RowHas(video, kBoardTitleRow, "GOMOKU"); }

// The order matters: the board title can stay up during a question or message, so the board is
// tested after the prompts.
ScreenKeys KeysOf(const VideoMemory& video, const std::string& status) {
  if (status.find("(Y/N)") != std::string::npos) return ScreenKeys::kYesNo;
  if (status.find("Press a Key") != std::string::npos) return ScreenKeys::kAnyKey;
  if (RowHas(video, kNameRow, "Enter Name Please")) return ScreenKeys::kName;
  if (InGames(video)) return ScreenKeys::kBoard;
  return ScreenKeys::kNone;
}

LeaveKey LeaveKeyOf(const VideoMemory& video, const std::string& status) {
  if (!InGames(video)) return LeaveKey::kNone;
  if (status.empty()) return LeaveKey::kEsc;
  if (status.find("(Y/N)") != std::string::npos) return LeaveKey::kNo;
  return LeaveKey::kNone;
}

// The ended game's result and the player's score, as the result panel and the score panel
// show them; empty while no result is shown.
std::string ResultWords(const VideoMemory& video) {
  struct Result {
    std::string_view shown;
    std::string_view said;
  };
  constexpr Result kResults[] = {
      {"YOU WIN", "You win."}, {"THE PC WINS", "The computer wins."}, {"IT'S A DRAW", "A draw."}};
  std::string said;
  std::string score;
  for (int row = 1; row <= kStatusRow; ++row) {
    const std::string words = RowWords(video, row);
    for (const Result& result : kResults) {
      if (said.empty() && words.find(result.shown) != std::string::npos) said = result.said;
    }
    // The score is everything after "Current " (8 characters) in the topmost row that has it.
    const size_t current = words.find("Current ");
    if (score.empty() && current != std::string::npos) score = words.substr(current + 8);
  }
  if (said.empty()) return said;
  if (!score.empty()) said += " Your score: " + score + ".";
  return said;
}

void Append(std::string& text, std::string_view words) {
  if (words.empty()) return;
  if (!text.empty()) text += ' ';
  text += words;
}

}  // namespace

// Points lie on odd screen columns only; an even column gives an empty name. Rows count upwards
// from the bottom, so board row kLastPoint is 1.
std::string PointName(int column, int row) {
  const int col = BoardColOfScreen(column);
  const int board_row = BoardRowOfScreen(row);
  if (column % 2 == 0 || col < kFirstPoint || col > kLastPoint || board_row < kFirstPoint ||
      board_row > kLastPoint) {
    return {};
  }
  return kColumnLetters[static_cast<size_t>(col - kFirstPoint)] +
         std::to_string(kLastPoint + 1 - board_row);
}

ScreenWords::Update ScreenWords::Read(const VideoMemory& video, int pointer_cell, bool walked) {
  Update update;
  const std::string status = RowWords(video, kStatusRow);

  // The moves: points that were free in the last frame and hold a marker now.
  std::string yours;
  std::string computers;
  for (int row = kFirstPoint; row <= kLastPoint && !first_; ++row) {
    for (int col = kFirstPoint; col <= kLastPoint; ++col) {
      const int x = PointScreenColumn(col);
      const int y = PointScreenRow(row);
      // Only a free point that gained a stone counts, so clearing the board announces nothing.
      if (CharAt(last_, x, y) != kPointGlyph) continue;
      const uint8_t now = CharAt(video, x, y);
      if (now == kPlayerStoneGlyph) Append(yours, PointName(x, y));
      if (now == kComputerStoneGlyph) Append(computers, PointName(x, y));
    }
  }
  if (!yours.empty()) {
    your_move_ = "You: " + yours + ".";
    update.said = your_move_;
  }
  if (!computers.empty()) {
    // The player's move is repeated before the reply, even if it was said in an earlier frame.
    // Assigning instead of appending keeps it from being said twice when both stones appear in one
    // frame.
    update.said = your_move_;
    Append(update.said, "Computer: " + computers + ".");
    your_move_.clear();
  }

  // The cell is 0-based, with a negative value for none: cell 85 is column 6, row 2.
  if (walked && pointer_cell >= 0 && pointer_cell != pointer_cell_) {
    const int column = pointer_cell % kColumns + 1;
    const int row = pointer_cell / kColumns + 1;
    const std::string point = PointName(column, row);
    if (!point.empty()) {
      const uint8_t c = CharAt(video, column, row);
      const std::string_view holds = c == kPlayerStoneGlyph     ? "yours"
                                     : c == kComputerStoneGlyph ? "the computer's"
                                                                : "free";
      Append(update.said, point + ", " + std::string(holds) + ".");
    }
  }
  // Kept even when nothing was said, so a later walk reporting this same cell stays silent.
  pointer_cell_ = pointer_cell;

  const ScreenKeys keys = KeysOf(video, status);
  if (status != status_) {
    status_ = status;
    // The result goes before the question that follows a game, so the listener hears it first.
    if (keys == ScreenKeys::kYesNo) Append(update.said, ResultWords(video));
    Append(update.said, status);
  }
  // The first frame reports its keys even if they equal the initial value.
  if (keys != keys_ || first_) {
    if (keys == ScreenKeys::kName && keys_ != ScreenKeys::kName) {
      Append(update.said, "Enter Name Please.");
    }
    keys_ = keys;
    update.keys_changed = true;
  }
  update.keys = keys_;
  update.in_games = InGames(video);
  update.leave = LeaveKeyOf(video, status);
  // Replaced only now, because the move search above needs the previous frame.
  last_ = video;
  first_ = false;
  return update;
}

}  // namespace molvek
