// What the page around the picture says and offers, read from the text screen itself: every
// screen's words as it comes (the intro's and the closing pages' boxes, the list of players
// with the player's own line, the farewell), the status line's question or message when it
// changes, the name as it is typed, the game's start and the moves of both sides as board
// coordinates, the pointer's point when keys walk it or a finger aims, the result and the
// score; and which keys the screen is waiting for, so a touch player gets them as buttons.
// The game's screens are left as they are: everything here is read from video memory,
// between two frames.
#pragma once

#include <cstdint>
#include <string>

#include "machine/types/video_types.h"

namespace molvek {

// The keys a screen waits for, as the page offers them (touch_keys.js).
enum class ScreenKeys : int {
  kNone = 0,    // nothing to press: a screen being drawn, the list of players
  kYesNo = 1,   // a Y/N question
  kName = 2,    // the name field: the phone's keyboard, Enter, Esc
  kBoard = 3,   // a game: aim on the board, or arrows, then Place; Esc
  kAnyKey = 4,  // "Press a Key"
};

// How a player who leaves the page's games (by the browser's Back) leaves them from this
// screen: Esc while a move is awaited, N at the play-again question; none while no game is on,
// or while the screen waits for something else (an error message that waits for a key).
enum class LeaveKey : int {
  kNone = 0,
  kEsc = 1,
  kNo = 2,
};

// The board point under a screen cell (1-based column and row) as a player names it: columns
// A to T without I from the left, rows 1 to 19 from the bottom ("K10" is the centre). Empty
// for a cell that is no point.
std::string PointName(int column, int row);

// The point under a screen cell and what it holds, as the page says it: "K11, free.",
// "K11, yours." or "K11, the computer's."; empty for a cell that is no point.
std::string PointWords(const VideoMemory& video, int column, int row);

class ScreenWords {
 public:
  struct Update {
    std::string said;   // words for the live region; empty when there is nothing new
    std::string typed;  // the name field's text as typed, when it changed: said once the
                        // typing pauses, so a fast typist hears the name and not each key
    ScreenKeys keys = ScreenKeys::kNone;
    bool keys_changed = false;
    // The game screen is up: from the first game's board to the closing screens.
    bool in_games = false;
    LeaveKey leave = LeaveKey::kNone;
  };

  // Reads a new frame. `pointer_cell` is the pointer's cell (0..1999, -1 while hidden);
  // `walked` tells that keys moved the pointer since the last frame, so its point is said.
  Update Read(const VideoMemory& video, int pointer_cell, bool walked);

  // The frame last read shows the game's board: the pointer aims at its points.
  bool BoardShown() const { return board_; }
  // The frame last read, for the words about a point between two frames.
  const VideoMemory& LastFrame() const { return last_; }

 private:
  VideoMemory last_{};
  std::string status_;     // the status line as last said
  std::string your_move_;  // "You: K11." until the computer's answer follows it
  std::string box_;        // the words of the framed page on screen, as last said
  std::string field_;      // the name field's text as last read
  std::string player_;     // the player's name as the score panel shows it
  ScreenKeys keys_ = ScreenKeys::kNone;
  int pointer_cell_ = -1;
  int markers_ = 0;           // markers on the board in the frame last read
  bool board_ = false;        // the frame last read shows the board
  bool game_begins_ = false;  // a new game's board is shown; its opening not yet said
  bool first_ = true;
};

}  // namespace molvek
