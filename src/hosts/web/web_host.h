// The PC's host in a web page: video memory drawn with the VGA renderer into the page's
// 720 x 400 canvas, the page's keys and pointer taken as the PC's input, time from the
// page's clock, every wait a sleep that gives control back to the browser, and the speaker's
// square wave played through Web Audio. While the browser hides the page the game is held:
// its clock stands, as for a terminal program stopped by Ctrl-Z. The browser's Back during the
// games leaves them as the player would by keys, so the scores are saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hosts/audio/square_wave.h"
#include "hosts/vga/text_renderer.h"
#include "hosts/web/screen_words.h"
#include "pc/host.h"

namespace molvek {

class WebHost final : public Host {
 public:
  // `font`: the VGA font the page draws the text with.
  explicit WebHost(const FontImage& font);

  // While the PC keeps a run's last screen (PcMachine::KeepLastScreen): `title` as the page's
  // title, the page's line that says how to play again, and Back left to the browser; until
  // ShowNewRun().
  void ShowRunEnded(const std::string& title);
  void ShowNewRun();
  void SetTitle(const std::string& title);

  // --- Host.
  // A colour VGA drawn with the font given, a mouse, and the speaker for sound and the bell.
  HostDescription Description() const override;
  int64_t Now_ns() override;
  void WaitForInput(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events) override;
  void Present(const PcFrame& frame) override;
  void SpeakerStep(uint16_t hz, int64_t at_ns) override;
  int64_t SpeakerFlush() override;
  // Nobody sees a hidden page, so nobody plays in it: the PC holds the game meanwhile.
  bool Holding() const override;
  // A page is never closed under the program: closing the tab ends everything at once.
  bool Closed() const override { return false; }

 private:
  // Appends the events the page has queued; true when there were any.
  bool TakeEvents(std::vector<HostEvent>& events);
  // After the player's Back during the games: appends the key that leaves them from the
  // screen shown, once per picture, when the program waits for a key (`until_ns` ahead: not
  // the look that flushes the key buffer). True when it did.
  bool LeaveGames(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events);
  // A finger on the picture at (x, y) of the canvas, `touching` or lifted. On the board it
  // aims: the pointer goes to the nearest point and no button is pressed, so a finger never
  // places a marker by itself (the page's Place key does, as Enter). Elsewhere it presses
  // and lets go as the mouse's left button does.
  void Touch(int x, int y, bool touching, std::vector<HostEvent>& events);
  // Tells the page the pointer's point (`cell`, -1 for none) and its words, when they or
  // the finger's aiming changed.
  void TellAim(int cell, const std::string& words);

  FontImage font_;
  TextRenderer renderer_{DotMode::kNineDots};
  uint16_t buttons_ = 0;  // held, as last reported to the PC
  SquareWave wave_;
  std::vector<int16_t> samples_;
  // The page's words and keys, read from each frame; `walked_`: keys moved the pointer.
  ScreenWords words_;
  bool walked_ = false;
  // The game screen is up, and how the games are left from the screen shown; `leaving_`: the
  // player asked to leave them (Back), until the games are left; `leave_sent_`: the key that
  // leaves them was given since the last picture (a key the screen ignores is not repeated
  // until the picture changes, so it never fills the key buffer).
  bool in_games_ = false;
  LeaveKey leave_key_ = LeaveKey::kNone;
  bool leaving_ = false;
  bool leave_sent_ = false;
  // A finger is down on the board, aiming; the aim as the page was last told it (the cell
  // -2 when the next aim must be told whatever it is).
  bool aiming_ = false;
  int told_cell_ = -1;
  std::string told_words_;
  bool told_aiming_ = false;
  // The screen is kept after a run: a finger anywhere on it starts the next.
  bool last_screen_held_ = false;
};

}  // namespace molvek
