#include "hosts/web/web_host.h"

#include <algorithm>
#include <cmath>

#include "hosts/web/page_input.h"
#include "hosts/web/page_words.h"
#include "hosts/web/web_page.h"

namespace molvek {

namespace {

constexpr int kSampleRate = 48'000;
constexpr int64_t kNanosecondsPerMillisecond = 1'000'000;

}  // namespace

WebHost::WebHost(const FontImage& font) : font_(font), wave_(kSpeakerStep_ns, kSampleRate) {}

HostDescription WebHost::Description() const {
  HostDescription description;
  description.display = HostDisplay::kColour;
  description.mouse = true;
  description.sound = true;
  description.bell = HostBell::kSpeaker;
  description.font = font_;
  return description;
}

bool WebHost::Holding() const { return web::PageHidden(); }

int64_t WebHost::Now_ns() { return static_cast<int64_t>(std::llround(web::NowMs() * 1e6)); }

bool WebHost::TakeEvents(std::vector<HostEvent>& events) {
  const size_t before = events.size();
  web::PageEvent event;
  while (web::TakeEvent(event)) {
    if (event.kind == web::PageEventKind::kKey) {
      const DomKey key{event.code, event.key, static_cast<uint8_t>(event.modifiers)};
      if (std::string_view(event.key).substr(0, 5) == "Arrow") walked_ = true;
      if (std::optional<HostEvent> translated = TranslateDomKey(key)) {
        events.push_back(*translated);
      }
    } else if (event.kind == web::PageEventKind::kPointer) {
      buttons_ = TranslatePointer(buttons_, event.x, event.y, static_cast<uint16_t>(event.buttons),
                                  events);
    } else if (event.kind == web::PageEventKind::kBack) {
      // A Back that comes after the games are over (the page still catching it) leaves
      // nothing more.
      leaving_ = leaving_ || in_games_;
    } else if (event.kind == web::PageEventKind::kTouch) {
      Touch(event.x, event.y, event.buttons != 0, events);
    }
  }
  return events.size() > before;
}

void WebHost::Touch(int x, int y, bool touching, std::vector<HostEvent>& events) {
  if (!words_.BoardShown() || last_screen_held_) {
    aiming_ = false;
    buttons_ = TranslatePointer(buttons_, x, y, touching ? kLeftButton : 0, events);
    return;
  }
  // A button still held from before the board came up is let go first.
  if (buttons_ != 0) buttons_ = TranslatePointer(buttons_, x, y, 0, events);
  const ScreenCell cell = NearestPointCell(x, y);
  events.push_back(HostMouse{buttons_, cell.column, cell.row});
  aiming_ = touching;
  // Said and shown from the last frame: the pointer reaches the point only when the PC
  // takes the motion, and a finger lifted where it rested moves nothing.
  // Every move of the finger is answered, even where the point stays the same.
  const std::string words = PointWords(words_.LastFrame(), cell.column + 1, cell.row + 1);
  told_cell_ = -2;
  TellAim(cell.row * kScreenColumns + cell.column, words);
  if (!touching) web::Say(words);
}

void WebHost::TellAim(int cell, const std::string& words) {
  if (cell == told_cell_ && words == told_words_ && aiming_ == told_aiming_) return;
  told_cell_ = cell;
  told_words_ = words;
  told_aiming_ = aiming_;
  web::ShowAim(cell, words, aiming_);
}

bool WebHost::LeaveGames(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events) {
  if (!leaving_ || leave_sent_ || purpose != WaitPurpose::kInput || until_ns <= Now_ns()) {
    return false;
  }
  switch (leave_key_) {
    case LeaveKey::kEsc:
      events.emplace_back(HostKey{KeyWord{0x1B, scan::kEsc}});
      break;
    case LeaveKey::kNo:
      events.emplace_back(HostKey{KeyWord{'n', scan::kN}});
      break;
    case LeaveKey::kNone:
      return false;
  }
  leave_sent_ = true;
  return true;
}

void WebHost::WaitForInput(int64_t until_ns, WaitPurpose purpose, std::vector<HostEvent>& events) {
  if (TakeEvents(events) || LeaveGames(until_ns, purpose, events)) return;
  const int64_t now_ns = Now_ns();
  // Whole milliseconds, rounded up: a wake-up is never early by more than the PC absorbs.
  const int64_t wait_ms =
      std::max<int64_t>(0, SaturatingAdd(until_ns - now_ns, kNanosecondsPerMillisecond - 1) /
                               kNanosecondsPerMillisecond);
  web::WaitForEvent(static_cast<int>(std::min<int64_t>(wait_ms, 60'000)));
  TakeEvents(events);
}

void WebHost::Present(const PcFrame& frame) {
  const int pointer = frame.pointer ? frame.pointer->cell : -1;
  const ScreenWords::Update words = words_.Read(frame.video, pointer, walked_);
  walked_ = false;
  if (!words.said.empty()) web::Say(words.said);
  if (!words.typed.empty()) web::SayTyped(words.typed);
  if (words.keys_changed) web::OfferKeys(words.keys);
  if (words.in_games != in_games_) web::CatchBack(words.in_games);
  in_games_ = words.in_games;
  leave_key_ = words.leave;
  leaving_ = leaving_ && in_games_;
  leave_sent_ = false;
  // The aim follows the pointer on the board (the arrows, the computer's answer moving it
  // beside its marker, a marker placed); while the pointer is hidden it keeps its last place.
  if (!words_.BoardShown()) {
    aiming_ = false;
    TellAim(-1, {});
  } else if (pointer >= 0) {
    TellAim(pointer,
            PointWords(frame.video, pointer % kScreenColumns + 1, pointer / kScreenColumns + 1));
  }
  const PixelRect changed = renderer_.Render(frame.video, frame.font, frame.pointer);
  if (changed.Empty()) return;
  const Pixel* first = renderer_.Pixels().data();
  web::PresentPixels(first, renderer_.Width(), changed.x, changed.y, changed.width, changed.height);
}

void WebHost::SpeakerStep(uint16_t hz, int64_t /*at_ns*/) { wave_.AppendStep(hz, samples_); }

int64_t WebHost::SpeakerFlush() {
  const double heard_s = web::PlaySamples(samples_, kSampleRate);
  samples_.clear();
  wave_.Restart();
  return Now_ns() + static_cast<int64_t>(heard_s * 1e9);
}

void WebHost::SetTitle(const std::string& title) { web::SetTitle(title); }

void WebHost::ShowRunEnded(const std::string& title) {
  SetTitle(title);
  web::ShowEnded(true);
  // A run that ended on the game screen (a break) has no games left to leave.
  if (in_games_) web::CatchBack(false);
  in_games_ = false;
  leaving_ = false;
  aiming_ = false;
  TellAim(-1, {});
  last_screen_held_ = true;
}

void WebHost::ShowNewRun() {
  last_screen_held_ = false;
  SetTitle("molvek");
  web::ShowEnded(false);
}

}  // namespace molvek
