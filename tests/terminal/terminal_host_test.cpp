// The terminal host on its own, without the program: the frame it sends (the pointer laid
// over a cell), and, in a child process whose terminal is a pseudo-terminal read back through
// libvterm, what it makes of the terminal (the PC's answers, colour or monochrome), of the
// bytes and signals that reach it, of a terminal too small for the screen, and how it gives
// the terminal back. The child says what it saw, a line at a time, through a pipe.
#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/pc_machine.h"
#include "support/terminal_test_support.h"

namespace molvek {
namespace {

using terminal_test::PtyOptions;
using terminal_test::PtyTerminal;
using terminal_test::SgrMouse;

constexpr uint16_t kCellX = 0x0758;  // a light grey X on black
constexpr int64_t kMinute_ns = 60'000'000'000;

TEST(TerminalFrameTest, ThePointerIsLaidOverItsCellOnlyWhenAsked) {
  VideoMemory video{};
  video.fill(0x0720);
  video[5] = 0x1E41;
  const FontImage font{};
  PcFrame frame{video, PointerOverlay{5, 0x77FF, 0x7700}, 12, 7, false, font, {}};

  const Frame plain = TerminalFrame(frame, false);
  EXPECT_EQ(plain.cells, video);
  EXPECT_EQ(plain.cursor_column, 12);
  EXPECT_EQ(plain.cursor_row, 7);
  EXPECT_FALSE(plain.cursor_visible);

  Frame expected = plain;
  expected.cells[5] = 0x6141;  // (1E41 AND 77FF) XOR 7700
  EXPECT_EQ(TerminalFrame(frame, true).cells, expected.cells);
  frame.pointer.reset();  // hidden by the driver
  EXPECT_EQ(TerminalFrame(frame, true).cells, video);
}

TEST(TerminalFrameTest, ThePicturesLookAlikesOnlyOnceEveryPictureIsLoaded) {
  VideoMemory video{};
  const FontImage font{};
  PcFrame frame{video, std::nullopt, 1, 1, true, font, {}};
  EXPECT_EQ(TerminalFrame(frame, false).glyphs, GlyphSet::kCodePage);
  for (int code = kFirstLoadedGlyph; code <= kLastLoadedGlyph; ++code) {
    frame.loaded.set(static_cast<size_t>(code));
  }
  EXPECT_EQ(TerminalFrame(frame, false).glyphs, GlyphSet::kLoaded);
  frame.loaded.reset(static_cast<size_t>(kLastLoadedGlyph));
  EXPECT_EQ(TerminalFrame(frame, false).glyphs, GlyphSet::kCodePage);
}

// What the child says, a line each.
class Report {
 public:
  explicit Report(int fd) : fd_(fd) {}
  void Say(std::string line) const {
    line += '\n';
    if (write(fd_, line.data(), line.size()) < 0) _exit(3);
  }

 private:
  int fd_;
};

std::string Describe(const HostEvent& event) {
  std::array<char, 64> text{};
  if (const auto* key = std::get_if<HostKey>(&event)) {
    std::snprintf(text.data(), text.size(), "key %02x %02x", key->key.character, key->key.scan);
  } else if (const auto* mouse = std::get_if<HostMouse>(&event)) {
    std::snprintf(text.data(), text.size(), "mouse %d %d %d", mouse->buttons, mouse->column,
                  mouse->row);
  } else {
    return "break";
  }
  return text.data();
}

// Waits on `host` until `done` holds; each wait may sleep a minute, which only input, a
// signal or a deadline of the host's own cuts short.
void WaitOn(TerminalHost& host, std::vector<HostEvent>& events, const std::function<bool()>& done) {
  while (!done()) host.WaitForInput(host.Now_ns() + kMinute_ns, WaitPurpose::kInput, events);
}

// Shows a frame with an X in the top left cell.
void PresentX(TerminalHost& host) {
  VideoMemory video{};
  video.fill(0x0720);
  video[0] = kCellX;
  const FontImage font{};
  host.Present(PcFrame{video, std::nullopt, 1, 1, false, font, {}});
}

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe(report_.data()), 0);
    fcntl(report_[0], F_SETFL, O_NONBLOCK);
  }

  void TearDown() override {
    terminal_.reset();
    close(report_[0]);
    close(report_[1]);
  }

  // Runs `body` in a child on a pseudo-terminal; it opens the host itself.
  PtyTerminal& Run(const std::function<int(const Report&)>& body, PtyOptions options = {}) {
    options.directory = std::filesystem::temp_directory_path();
    const int fd = report_[1];
    options.body = [fd, body] { return body(Report(fd)); };
    terminal_ = std::make_unique<PtyTerminal>(options);
    EXPECT_TRUE(terminal_->Started());
    return *terminal_;
  }

  // What the child has said so far.
  const std::string& Reported() {
    std::array<char, 512> buffer{};
    for (ssize_t count; (count = read(report_[0], buffer.data(), buffer.size())) > 0;) {
      reported_.append(buffer.data(), static_cast<size_t>(count));
    }
    return reported_;
  }

  bool WaitForReport(std::string_view line) {
    return terminal_->WaitFor([&] { return Reported().find(line) != std::string::npos; });
  }

 private:
  std::array<int, 2> report_{-1, -1};
  std::unique_ptr<PtyTerminal> terminal_;
  std::string reported_;
};

struct SetupCase {
  const char* term;
  const char* answers;
};

void PrintTo(const SetupCase& setup_case, std::ostream* out) { *out << setup_case.term; }

class TerminalHostSetupTest : public TerminalHostTest,
                              public ::testing::WithParamInterface<SetupCase> {};

// The PC the terminal makes, then the terminal given back as it was found.
TEST_P(TerminalHostSetupTest, ThePcAnswersAsTheTerminalShows) {
  PtyOptions options;
  options.term = GetParam().term;
  PtyTerminal& terminal = Run(
      [](const Report& report) {
        std::string error;
        const std::unique_ptr<TerminalHost> host = TerminalHost::Open(error);
        if (!host) return 1;
        const PcSetup setup = SetupFor(host->Description(), ProcessFolders());
        std::array<char, 96> text{};
        std::snprintf(text.data(), text.size(), "mode %d equipment %04x ega %d %d mouse %04x",
                      setup.video_mode, setup.equipment_word, setup.ega.bh, setup.ega.bl,
                      setup.mouse_status);
        report.Say(text.data());
        host->Shutdown(nullptr);
        return 0;
      },
      options);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(Reported(), std::string(GetParam().answers) + "\n");
  EXPECT_TRUE(terminal_test::SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_FALSE(terminal.AltScreen());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TerminalHostSetupTest,
    ::testing::Values(SetupCase{"xterm-256color", "mode 3 equipment 0020 ega 0 3 mouse ffff"},
                      SetupCase{"xterm-mono", "mode 7 equipment 0030 ega 1 3 mouse ffff"}),
    [](const ::testing::TestParamInfo<SetupCase>& param_info) {
      return param_info.param.term[6] == 'm' ? std::string("Monochrome") : std::string("Colour");
    });

// Keys and mouse reports become the PC's events in order, a lone Esc once its wait is over
// (not when the caller's minute is), SIGINT a break, and SIGTERM closes the display, after
// which a wait returns at once.
TEST_F(TerminalHostTest, BytesAndSignalsBecomeEventsInOrder) {
  PtyTerminal& terminal = Run([](const Report& report) {
    std::string error;
    const std::unique_ptr<TerminalHost> host = TerminalHost::Open(error);
    if (!host) return 1;
    PresentX(*host);  // the first frame turns mouse reporting on
    report.Say("open");
    std::vector<HostEvent> events;
    WaitOn(*host, events, [&] { return events.size() >= 4; });
    for (const HostEvent& event : events) report.Say(Describe(event));
    events.clear();
    WaitOn(*host, events, [&] { return !events.empty(); });
    for (const HostEvent& event : events) report.Say(Describe(event));
    events.clear();
    WaitOn(*host, events, [&] { return host->Closed(); });
    report.Say("closed by " + std::to_string(host->ClosingSignal()));
    const int64_t before_ns = SteadyNow_ns();
    host->WaitForInput(host->Now_ns() + kMinute_ns, WaitPurpose::kInput, events);
    const bool at_once = SteadyNow_ns() - before_ns < kMinute_ns / 2 && events.empty();
    report.Say(at_once ? "closed wait returns" : "closed wait slept");
    host->Shutdown(nullptr);
    return 0;
  });
  ASSERT_TRUE(WaitForReport("open\n")) << Reported();
  terminal.Send("a");
  terminal.Send(SgrMouse(0, 25, 13));
  terminal.Send(SgrMouse(0, 25, 13, true));
  terminal.Send("\x1B");
  ASSERT_TRUE(WaitForReport("key 1b 01\n")) << Reported();
  kill(terminal.Pid(), SIGINT);
  ASSERT_TRUE(WaitForReport("break\n")) << Reported();
  kill(terminal.Pid(), SIGTERM);
  const std::optional<int> status = terminal.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_EQ(Reported(),
            "open\n"
            "key 61 1e\n"
            "mouse 1 24 12\n"
            "mouse 0 24 12\n"
            "key 1b 01\n"
            "break\n"
            "closed by 15\n"
            "closed wait returns\n");
  EXPECT_TRUE(terminal_test::SameModes(terminal.Modes(), terminal.StartModes()));
  EXPECT_TRUE(terminal_test::MouseReportingOff(terminal.Output()));
}

// A frame shown while the terminal is too small waits behind the notice, the host holding
// the game; once the terminal is large enough the frame is drawn and the hold ends.
TEST_F(TerminalHostTest, ATooSmallTerminalHoldsTheGameUntilItGrows) {
  PtyOptions small;
  small.columns = 60;
  small.rows = 20;
  PtyTerminal& terminal = Run(
      [](const Report& report) {
        std::string error;
        const std::unique_ptr<TerminalHost> host = TerminalHost::Open(error);
        if (!host) return 1;
        PresentX(*host);
        report.Say(host->Holding() ? "holding" : "not holding");
        std::vector<HostEvent> events;
        WaitOn(*host, events, [&] { return !host->Holding(); });
        report.Say("grown");
        WaitOn(*host, events, [&] { return host->Closed(); });
        host->Shutdown(nullptr);
        return 0;
      },
      small);
  ASSERT_TRUE(WaitForReport("holding\n")) << Reported();
  EXPECT_TRUE(terminal.WaitForText("at least 80 x 25")) << terminal.ScreenText();
  EXPECT_NE(terminal.Cell(1, 1).ch, U'X');
  terminal.Resize(80, 25);
  EXPECT_TRUE(WaitForReport("grown\n")) << Reported();
  EXPECT_TRUE(terminal.WaitFor([&] { return terminal.Cell(1, 1).ch == U'X'; }))
      << terminal.ScreenText();
  EXPECT_EQ(terminal.ScreenText().find("at least 80 x 25"), std::string::npos);
  kill(terminal.Pid(), SIGTERM);
  EXPECT_TRUE(terminal.WaitExit().has_value());
}

}  // namespace
}  // namespace molvek
