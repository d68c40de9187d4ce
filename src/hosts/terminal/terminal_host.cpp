#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace molvek {
namespace {

// A wait never sleeps longer than this in one go; the PC simply waits again.
constexpr int64_t kLongestSleep_ns = 3'600'000'000'000;
// The character of Ctrl-Z.
constexpr uint8_t kSuspendCharacter = 0x1A;

}  // namespace

HostEvent ToHostEvent(const InputEvent& event) {
  if (const auto* key = std::get_if<HostKey>(&event)) return *key;
  return std::get<HostMouse>(event);
}

Frame TerminalFrame(const PcFrame& frame, bool with_pointer) {
  Frame out;
  MakeTerminalFrame(frame, with_pointer, out);
  return out;
}

void MakeTerminalFrame(const PcFrame& frame, bool with_pointer, Frame& out) {
  out.cells = frame.video;
  out.pointer_cell = with_pointer && frame.pointer ? frame.pointer->cell : -1;
  if (with_pointer && frame.pointer) {
    auto& word = out.cells[static_cast<size_t>(frame.pointer->cell)];
    word = static_cast<uint16_t>((word & frame.pointer->screen_mask) ^ frame.pointer->cursor_mask);
  }
  out.cursor_column = frame.cursor_column;
  out.cursor_row = frame.cursor_row;
  out.cursor_visible = frame.cursor_visible;
  // Codes 131-148 show the program's pictures, drawn by their look-alikes, once it loaded them.
  bool loaded = true;
  for (int code = kFirstLoadedGlyph; code <= kLastLoadedGlyph; ++code) {
    loaded = loaded && frame.loaded.test(static_cast<size_t>(code));
  }
  out.glyphs = loaded ? GlyphSet::kLoaded : GlyphSet::kCodePage;
}

std::unique_ptr<TerminalHost> TerminalHost::Open(std::string& error, HostClock clock) {
  std::unique_ptr<TerminalHost> host(new TerminalHost);
  host->clock_ = clock ? std::move(clock) : HostClock(SteadyNow_ns);
  host->screen_ = TerminalScreen::Open(error);
  if (!host->screen_) return nullptr;
  host->shown_.cells.fill(0x0720);
  return host;
}

TerminalHost::~TerminalHost() { Shutdown(nullptr); }

HostDescription TerminalHost::Description() const {
  HostDescription description;
  description.display =
      screen_->Depth() != ColorDepth::kNone ? HostDisplay::kColour : HostDisplay::kMonochrome;
  description.mouse = true;
  description.sound = true;
  description.bell = HostBell::kOwn;
  return description;
}

void TerminalHost::Shutdown(const PcFrame* last_frame) {
  if (!screen_) return;
  speaker_.Close();
  if (closing_signal_ == SIGHUP) {
    // The terminal may be gone, or nobody may read it any more: what is written from now
    // on is dropped rather than waited for.
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
  }
  // The last screen as the program left it; the pointer is the driver's and goes with it.
  Frame last = shown_;
  if (last_frame != nullptr) {
    MakeTerminalFrame(*last_frame, false, last);
  } else if (pointer_cell_ >= 0) {
    last.cells[static_cast<size_t>(pointer_cell_)] = under_pointer_;
  }
  refusal_note_ = screen_->RefusalNote();
  screen_->Close(&last);
  screen_.reset();
}

void TerminalHost::CloseDisplay(int signal) {
  if (closing_signal_ == 0) closing_signal_ = signal;
  ++end_requests_;
  speaker_.Close();
}

// --- Input and signals.

void TerminalHost::WaitForInput(int64_t until_ns, WaitPurpose purpose,
                                std::vector<HostEvent>& events) {
  if (!screen_) return;
  if (Closed()) {
    if (purpose == WaitPurpose::kOutside) SleepClosed(until_ns, events);
    return;
  }
  const int64_t now_ns = Now_ns();
  int64_t wake_ns = until_ns;
  if (const std::optional<int64_t> deadline_ms = decoder_.Deadline()) {
    wake_ns = std::min(wake_ns, *deadline_ms * 1'000'000);
  }
  const int64_t wait_ns = std::clamp<int64_t>(wake_ns - now_ns, 0, kLongestSleep_ns);
  const timespec timeout{static_cast<time_t>(wait_ns / 1'000'000'000),
                         static_cast<long>(wait_ns % 1'000'000'000)};
  std::array<pollfd, 2> fds = {{{STDIN_FILENO, POLLIN, 0}, {signals_.ReadFd(), POLLIN, 0}}};
  const int ready = ppoll(fds.data(), fds.size(), &timeout, nullptr);

  decoded_.clear();
  if (ready > 0 && fds[1].revents != 0) HandleSignals(signals_.Drain(), events);
  if (ready > 0 && fds[0].revents != 0 && !Closed()) ReadInput();
  decoder_.Expire(Now_ns() / 1'000'000, decoded_);
  for (const InputEvent& event : decoded_) {
    const auto* key = std::get_if<HostKey>(&event);
    // Ctrl-Z suspends the program, as the terminal's suspend key does for programs that
    // leave the terminal's own key handling on.
    if (key != nullptr && key->key.character == kSuspendCharacter) {
      if (!Closed()) HandleSignals({SIGTSTP}, events);
      continue;
    }
    events.push_back(ToHostEvent(event));
  }
}

void TerminalHost::SleepClosed(int64_t until_ns, std::vector<HostEvent>& events) {
  // The terminal may be gone: only the signals are watched.
  const int64_t wait_ns = std::clamp<int64_t>(until_ns - Now_ns(), 0, kLongestSleep_ns);
  const timespec timeout{static_cast<time_t>(wait_ns / 1'000'000'000),
                         static_cast<long>(wait_ns % 1'000'000'000)};
  pollfd fd{signals_.ReadFd(), POLLIN, 0};
  if (ppoll(&fd, 1, &timeout, nullptr) > 0) HandleSignals(signals_.Drain(), events);
}

void TerminalHost::ReadInput() {
  std::array<uint8_t, 512> bytes;
  const ssize_t count = read(STDIN_FILENO, bytes.data(), bytes.size());
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    // The terminal is gone: as a hang-up.
    CloseDisplay(SIGHUP);
    return;
  }
  decoder_.Feed(std::span(bytes.data(), static_cast<size_t>(count)), Now_ns() / 1'000'000,
                decoded_);
}

void TerminalHost::HandleSignals(std::vector<int> signals, std::vector<HostEvent>& events) {
  std::deque<int> pending(signals.begin(), signals.end());
  bool redraw = false;
  while (!pending.empty() && screen_) {
    const int signal = pending.front();
    pending.pop_front();
    switch (signal) {
      case SIGWINCH:
        if (Closed()) break;
        screen_->Resize();
        redraw = true;
        break;
      case SIGINT:
        events.emplace_back(HostBreak{});
        break;
      case SIGTSTP:
        if (Closed()) break;
        Stop(pending);
        redraw = true;
        break;
      case SIGCONT:
        // Continued after a stop this program did not make (SIGSTOP): whoever ran meanwhile
        // may have changed the terminal.
        if (Closed()) break;
        screen_->Resume();
        redraw = true;
        break;
      case SIGHUP:
      case SIGTERM:
        // The player is gone: the games end as with Esc and the scores are saved. Asked
        // again, the program stops waiting for another run's lock.
        CloseDisplay(signal);
        break;
      default:  // SIGQUIT ends the program at once with its own status
        Shutdown(nullptr);
        SignalPipe::DieBy(signal);
    }
  }
  // The picture as it was, drawn whole (or the size notice, for a terminal now too small).
  if (redraw && screen_ && !Closed() && shown_valid_) screen_->Present(shown_);
}

void TerminalHost::Stop(std::deque<int>& pending) {
  screen_->Suspend();
  const int64_t stopped_at_ns = clock_();
  SignalPipe::StopProcess();
  // Continued in the background, the process stops again as it takes the terminal back
  // (SIGTTOU), until it is brought to the foreground: that counts as stopped too.
  screen_->Resume();
  stopped_ns_ += std::max<int64_t>(0, clock_() - stopped_at_ns);
  // The continue signal that ended this stop has been seen by now; it needs nothing more.
  bool continued = false;
  for (int signal : signals_.Drain()) {
    if (signal == SIGCONT && !continued) {
      continued = true;
    } else {
      pending.push_back(signal);
    }
  }
}

bool TerminalHost::Holding() const { return screen_ && !Closed() && screen_->ShowsNotice(); }

// --- Output.

void TerminalHost::Present(const PcFrame& frame) {
  if (!screen_ || Closed()) return;
  MakeTerminalFrame(frame, true, shown_);
  pointer_cell_ = frame.pointer ? frame.pointer->cell : -1;
  if (frame.pointer) under_pointer_ = frame.video[static_cast<size_t>(frame.pointer->cell)];
  shown_valid_ = true;
  screen_->Present(shown_);
}

void TerminalHost::SpeakerStep(uint16_t hz, int64_t /*at_ns*/) { speaker_.Tone(hz); }

int64_t TerminalHost::SpeakerFlush() {
  // The sound card counts on the steady clock; this host's clock may run elsewhere.
  return speaker_.OffOn(Now_ns());
}

void TerminalHost::Beep() {
  if (screen_ && !Closed()) screen_->Bell();
}

}  // namespace molvek
