#include "program/input/keyboard.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "machine/program_end.h"

namespace molvek {

void Keyboard::ReadKeyCode() {
  const KeyWord key = machine_.ReadKey();
  LastKeyChar = key.character;
  LastScanCode = key.scan;
}

void Keyboard::WaitKeyOrClick() {
  LastScanCode = 0;
  for (;;) {
    // After a click the mouse is next read at the end of its repeat delay, which begins here,
    // as soon as the caller's work is done: the keyboard is looked at without sleeping first.
    // Otherwise the machine may sleep until something happens, and the mouse is read then.
    const bool key_waiting =
        mouse_.ClickHeld ? machine_.KeyAvailableNow() : machine_.KeyAvailable();
    if (key_waiting) {
      ReadKeyCode();
      InputCode = LastKeyChar;
      return;
    }
    if (mouse_.MouseClicked()) {
      InputCode = -1;
      return;
    }
  }
}

void Keyboard::ClearStatusLine() {
  screen_.FillCells(CellWord(' ', StatusAttr), 1, kStatusRow, kStatusWidth);
}

void Keyboard::StatusMessage(std::string_view message, bool wait) {
  message = message.substr(0, kStatusWidth);
  const uint8_t saved_attr = console_.TextAttr;
  console_.TextAttr = StatusAttr;
  ClearStatusLine();
  console_.GotoXY(1, kStatusRow);
  console_.Write(message);
  if (!wait) {
    console_.TextAttr = saved_attr;
    return;
  }
  console_.GotoXY(76, kStatusRow);
  console_.Write("*** ");
  FlushKeyboard();
  console_.ReadKey();
  ClearStatusLine();
}

bool Keyboard::AskYesNo(std::string_view question) {
  question = question.substr(0, kStatusWidth);
  const uint8_t saved_attr = console_.TextAttr;
  console_.TextAttr = StatusAttr;
  ClearStatusLine();
  console_.GotoXY(1, kStatusRow);
  console_.Write(question);
  FlushKeyboard();
  do {
    ReadKeyCode();
  } while (LastScanCode != scan::kY && LastScanCode != scan::kN);
  ClearStatusLine();
  console_.TextAttr = saved_attr;
  return LastScanCode == scan::kY;
}

bool Keyboard::FileExists(std::string_view name) const {
  FileSystem& files = machine_.Files();
  const int fd = files.Open(machine_.CurrentDirectory() / std::string(name), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // A file marked read-only cannot be opened for writing, even by a user (root) whom the
  // system would let write it anyway.
  struct stat status {};
  const bool writable =
      files.FileStat(fd, status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  if (files.Close(fd) != 0) throw RunError(errno, "FileExists");
  return writable;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text.substr(0, 255));
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace molvek
