#include "hosts/web/screen_words.h"

#include <string_view>

#include "program/game/board_picture.h"

namespace molvek {

namespace {

constexpr int kColumns = 80;
constexpr int kStatusRow = 25;
constexpr int kNameRow = 12;
constexpr int kBoardTitleRow = 2;
constexpr std::string_view kColumnLetters = "ABCDEFGHJKLMNOPQRST";

// The name field: ten cells from column 21 of row 14, the typing marker (code 25) after
// what is typed.
constexpr int kFieldRow = 14;
constexpr int kFieldColumn = 21;
constexpr int kFieldWidth = 10;
constexpr uint8_t kFieldMarker = 25;

// The framed pages (the intro and the two closing pages): a title closed into the frame's
// top line on row 3 between codes 181 and 198, the page's words on the rows below, down to
// the farewell lines under the list of players.
constexpr int kBoxTitleRow = 3;
constexpr int kBoxLastRow = 24;
constexpr uint8_t kTitleLeft = 0xB5;
constexpr uint8_t kTitleRight = 0xC6;

// The list of players: entries of 20 columns (place, name, score) in two columns of rows,
// the name ten columns wide four columns into its entry.
constexpr int kListColumns[] = {16, 45};
constexpr int kListFirstRow = 5;
constexpr int kListLastRow = 17;
constexpr int kEntryWidth = 20;
constexpr int kEntryNameOffset = 4;
constexpr int kEntryNameWidth = 10;

// The score panel beside the board names the player: "ANN's Scores" from column 57, row 20.
constexpr int kPanelNameRow = 20;
constexpr int kPanelColumn = 57;
constexpr std::string_view kPanelNameEnd = "'s Scores";

uint8_t CharAt(const VideoMemory& video, int column, int row) {
  return static_cast<uint8_t>(video[static_cast<size_t>((row - 1) * kColumns + column - 1)] & 0xFF);
}

bool Printable(uint8_t c) { return c > 0x20 && c < 0x7F; }

// Columns `first` to `last` of a row as words: printable characters only, blanks run
// together, none at either end.
std::string Words(const VideoMemory& video, int row, int first = 1, int last = kColumns) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    const uint8_t c = CharAt(video, column, row);
    if (Printable(c)) {
      if (!text.empty() && text.back() == '\x01') text.back() = ' ';
      text += static_cast<char>(c);
    } else if (!text.empty() && text.back() != '\x01') {
      text += '\x01';  // a blank, kept only when a word follows
    }
  }
  if (!text.empty() && text.back() == '\x01') text.pop_back();
  return text;
}

// `width` cells from (column, row) as they read, anything but a printable character a
// blank, without the blanks at the end.
std::string CellsText(const VideoMemory& video, int column, int row, int width) {
  std::string text;
  for (int at = column; at < column + width && at <= kColumns; ++at) {
    const uint8_t c = CharAt(video, at, row);
    text += Printable(c) ? static_cast<char>(c) : ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool RowHas(const VideoMemory& video, int row, std::string_view words) {
  return Words(video, row).find(words) != std::string::npos;
}

void Append(std::string& text, std::string_view words) {
  if (words.empty()) return;
  if (!text.empty()) text += ' ';
  text += words;
}

// The game screen is up: its board's title bar, which every game of a run keeps.
bool InGames(const VideoMemory& video) { return RowHas(video, kBoardTitleRow, "GOMOKU"); }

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
    const std::string words = Words(video, row);
    for (const Result& result : kResults) {
      if (said.empty() && words.find(result.shown) != std::string::npos) said = result.said;
    }
    const size_t current = words.find("Current ");
    if (score.empty() && current != std::string::npos) score = words.substr(current + 8);
  }
  if (said.empty()) return said;
  if (!score.empty()) said += " Your score: " + score + ".";
  return said;
}

// What the name field holds: the characters before the typing marker, or the whole field
// once it has none (full, or ended with Enter).
std::string FieldText(const VideoMemory& video) {
  int width = 0;
  while (width < kFieldWidth && CharAt(video, kFieldColumn + width, kFieldRow) != kFieldMarker) {
    ++width;
  }
  return CellsText(video, kFieldColumn, kFieldRow, width);
}

// The title of the framed page on screen, empty when none is.
std::string BoxTitle(const VideoMemory& video) {
  int left = 0;
  for (int column = 1; column <= kColumns; ++column) {
    const uint8_t c = CharAt(video, column, kBoxTitleRow);
    if (c == kTitleLeft) left = column;
    if (c == kTitleRight && left != 0) return Words(video, kBoxTitleRow, left + 1, column - 1);
  }
  return {};
}

// The list of players in its order, down the first column of entries and then the second;
// records never used (a name of dots) are left out, and the player's own line says so.
std::string ListWords(const VideoMemory& video, const std::string& player) {
  std::string said;
  bool found = false;
  for (const int column : kListColumns) {
    for (int row = kListFirstRow; row <= kListLastRow; ++row) {
      const std::string entry = Words(video, row, column, column + kEntryWidth - 1);
      if (entry.empty()) continue;
      const std::string name = CellsText(video, column + kEntryNameOffset, row, kEntryNameWidth);
      const bool own = !found && !player.empty() && name == player;
      if (!own && name.find_first_not_of('.') == std::string::npos) continue;
      Append(said, entry + (own ? ", yours." : "."));
      found = found || own;
    }
  }
  return said;
}

// A framed page in words: its title, then its rows (the list of players in its order).
std::string BoxWords(const VideoMemory& video, const std::string& title,
                     const std::string& player) {
  std::string said = title + ".";
  int row = kBoxTitleRow + 1;
  if (title.find("Top 25") != std::string::npos) {
    Append(said, ListWords(video, player));
    row = kListLastRow + 1;
  }
  for (; row <= kBoxLastRow; ++row) Append(said, Words(video, row));
  return said;
}

}  // namespace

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

std::string PointWords(const VideoMemory& video, int column, int row) {
  const std::string point = PointName(column, row);
  if (point.empty()) return {};
  const uint8_t c = CharAt(video, column, row);
  const std::string_view holds = c == kPlayerStoneGlyph     ? "yours"
                                 : c == kComputerStoneGlyph ? "the computer's"
                                                            : "free";
  return point + ", " + std::string(holds) + ".";
}

ScreenWords::Update ScreenWords::Read(const VideoMemory& video, int pointer_cell, bool walked) {
  Update update;
  const std::string status = Words(video, kStatusRow);

  // A game begins where the board comes up, or where its markers are cleared for the next
  // game: the markers then shown are the computer's opening.
  const bool board = RowHas(video, kBoardTitleRow, "GOMOKU");
  int markers = 0;
  for (int row = kFirstPoint; row <= kLastPoint && board; ++row) {
    for (int col = kFirstPoint; col <= kLastPoint; ++col) {
      const uint8_t now = CharAt(video, PointScreenColumn(col), PointScreenRow(row));
      if (now == kPlayerStoneGlyph || now == kComputerStoneGlyph) ++markers;
    }
  }
  const bool new_board = board && (!board_ || markers < markers_);
  if (new_board) {
    game_begins_ = true;
    your_move_.clear();
  }
  if (board) {
    const std::string panel = CellsText(video, kPanelColumn, kPanelNameRow, kColumns);
    const size_t end = panel.find(kPanelNameEnd);
    if (end != std::string::npos) player_ = CellsText(video, kPanelColumn, kPanelNameRow, end);
  }

  // The moves: points that were free in the last frame and hold a marker now.
  std::string yours;
  std::string computers;
  for (int row = kFirstPoint; row <= kLastPoint && board; ++row) {
    for (int col = kFirstPoint; col <= kLastPoint; ++col) {
      const int x = PointScreenColumn(col);
      const int y = PointScreenRow(row);
      if (!new_board && CharAt(last_, x, y) != kPointGlyph) continue;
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
    update.said = your_move_;
    if (game_begins_) Append(update.said, "Game begins.");
    Append(update.said, "Computer: " + computers + ".");
    your_move_.clear();
    game_begins_ = false;
  }

  if (walked && pointer_cell >= 0 && pointer_cell != pointer_cell_) {
    Append(update.said,
           PointWords(video, pointer_cell % kColumns + 1, pointer_cell / kColumns + 1));
  }
  pointer_cell_ = pointer_cell;

  // A framed page is said as it comes, and what is added to it later (the farewell lines).
  const std::string title = BoxTitle(video);
  const std::string box = title.empty() ? title : BoxWords(video, title, player_);
  if (box != box_) {
    const bool added = !box_.empty() && box.size() > box_.size() && box.starts_with(box_) &&
                       box[box_.size()] == ' ';
    Append(update.said, added ? std::string_view(box).substr(box_.size() + 1) : box);
    box_ = box;
  }

  const ScreenKeys keys = KeysOf(video, status);
  if (status != status_) {
    status_ = status;
    if (keys == ScreenKeys::kYesNo) Append(update.said, ResultWords(video));
    Append(update.said, status);
  }
  const std::string field = keys == ScreenKeys::kName ? FieldText(video) : std::string();
  if (keys == ScreenKeys::kName && keys_ == ScreenKeys::kName && field != field_) {
    update.typed = field.empty() ? "Name field empty." : "Name: " + field;
  }
  field_ = field;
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
  last_ = video;
  board_ = board;
  markers_ = markers;
  first_ = false;
  return update;
}

}  // namespace molvek
