// The games of a run: the player's clicks (or keys), the computer's answers, the play-again
// question.
#pragma once

#include <cstdint>

namespace molvek {

struct Program;

// Plays games until the player leaves (Esc, the quit figure, or No to playing again).
void TurnLoop(Program& program);

// The loop of a run's games with the little state it keeps between wake-ups. TurnLoop
// above runs one; tests build their own to look at the state after a scripted run.
class TurnLoopRun {
 public:
  explicit TurnLoopRun(Program& program) : program_(program) {}

  bool QuitGame = false;
  bool PlayerMoved = false;
  bool PlayAgain = false;
  uint8_t PointerCol = 0;  // screen cell under the pointer at the last wake-up
  uint8_t PointerRow = 0;
  uint8_t GlyphUnderPointer = 0;  // HitMap there: what a click on it would mean

  // Sets up the first game, then plays until QuitGame. Returns with the pointer shown; a
  // game left in the middle keeps its clock running.
  void TurnLoop();
  // Waits for a key or a click and notes the cell under the pointer; Esc sets QuitGame.
  // Keys typed while the computer answered are dropped first.
  void WaitForMove();
  // Asks " Want to play again (Y/N) ?" with the two title-bar buttons and sets PlayAgain.
  void AskPlayAgain();

 private:
  void PlacePlayerMarker();
  // The player's marker is evaluated; unless it won, the computer evaluates its own previous
  // marker, answers and the game-end test follows.
  void Reply();
  void PlaceComputerMarker();
  void ShowFreeCells();
  void NotePointerCell();
  // The wait of WaitForMove without dropping the keys typed ahead.
  void AwaitMove();
  // The key that ended the wait, when it works the pointer: an arrow moves it from point to
  // point (true), Enter or Space turns `buttons` into a left click where it stands. Any
  // other key or a click leaves everything as it was.
  bool ActOnPointerKey(uint16_t& buttons);

  Program& program_;
};

}  // namespace molvek
