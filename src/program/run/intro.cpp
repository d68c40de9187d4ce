#include "program/run/intro.h"

#include <string>

#include "program/run/program.h"

namespace molvek {

// Code 135 (the player's marker) is "\x87", code 136 (the computer's) "\x88".
const std::array<std::string_view, 17> IntroText = {
    "    MOLVEK is a text-screen variation of the game of GO-MOKU, ",
    "which is a traditional oriental game played by two players    ",
    "on a 19 x 19 board.  In this version you play against the     ",
    "computer.  The objective is to place five consecutive  \x87  ",
    "(red markers) on the board before the computer places its     ",
    "blue  \x88  shaped markers.  The five  \x87  may be lined up",
    "vertically, horizontally or diagonally.  When you win, your   ",
    "score will depend on how long it took you to win.             ",
    "To play MOLVEK you need a VGA system and a MS-compatible      ",
    "mouse.                                                        ",
    "    MOLVEK is free software: you may run, copy, change and    ",
    "share it.  README.md tells how to build and play; to read it, ",
    "type  more README.md  at the command prompt.  Programmers will",
    "find notes in its \"For programmers\" section and in src/.      ",
    "                                                              ",
    "                             (C) 2026  the molvek authors     ",
    "                                                              ",
};

namespace {

constexpr int kNameLength = 10;

// The text cut or padded with blanks to exactly `length` characters.
std::string Padded(std::string text, int length) {
  text.resize(static_cast<size_t>(length), ' ');
  return text;
}

}  // namespace

void ShowIntro(Program& program) {
  Console& console = program.console;
  Screen& screen = program.screen;
  Keyboard& keyboard = program.keyboard;

  keyboard.FlushKeyboard();
  console.TextAttr = 0x70;
  screen.DrawFrame(1, 1, 79, 25, 0, 219, 0x08, 0x00, 0x00, 0x00);
  screen.DrawFrame(7, 3, 73, 22, 2, ' ', 0x07, 0x00, 0x00, 0x20);
  screen.DrawShadow(7, 3, 73, 22, 177, 0x08, 0x00);

  // The title sits in the box's top line between two joining characters.
  const std::string title = "\xB5 GO-MOKU:  MOLVEK (V2.0) \xC6";
  console.TextAttr = 0x20;
  console.GotoXY((7 + 73) / 2 - static_cast<int>(title.size()) / 2, 3);
  console.Write(title);

  console.TextAttr = 0x07;
  for (int i = 0; i < static_cast<int>(IntroText.size()); ++i) {
    console.GotoXY(11, 5 + i);
    console.Write(IntroText[static_cast<size_t>(i)]);
  }
  // The marker glyphs in the text take the colours of the markers on the board.
  screen.PaintAttributes(0x0C, 66, 8, 1);
  screen.PaintAttributes(0x0C, 47, 10, 1);
  screen.PaintAttributes(0x09, 17, 10, 1);

  if (!keyboard.AskYesNo(" Wanna Play? (Y/N) ... ")) {
    program.RunOver = true;
    return;
  }
  program.RunOver = false;
  program.SoundOn = keyboard.AskYesNo(" Sound ON?  (Y/N) ... ");
}

void EnterPlayerName(Program& program) {
  Console& console = program.console;
  Screen& screen = program.screen;
  LineEditor& editor = program.line_editor;

  console.TextAttr = 0x70;
  console.ClrScr();
  // The half-block frame's fill is painted cyan right after.
  screen.DrawFrame(15, 10, 37, 16, 3, ' ', 0x03, 0x30, 0x01, 0x10);
  screen.DrawShadow(15, 10, 37, 16, 219, 0x08, 0x00);
  for (uint16_t row = 11; row <= 15; ++row) screen.PaintAttributes(0x33, 16, row, 21);

  editor.EditEscaped = false;
  std::string name;
  for (;;) {
    editor.EditLine(0x36, 12, 17, 0x31, 14, 21, kNameLength, " Enter Name Please ", name);
    if (editor.EditEscaped) break;
    if (name.empty()) continue;  // Enter on an empty field, End, Up or Down: ask again
    program.PlayerNameLength = static_cast<int>(name.size());
    program.PlayerName = Padded(name, kNameLength);
    break;
  }
  // After Esc this pads the name held before, the single blank of the start-up.
  program.PlayerName = Padded(UpperCase(program.PlayerName), kNameLength);
}

}  // namespace molvek
