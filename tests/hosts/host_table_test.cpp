// One table of cases run on the headless, terminal and window hosts: each host turns its own
// input (a script, terminal bytes, window events) into the same events, and the PC on it
// gives the program the same answer. A click outside the pointer's range is no click, a full
// key buffer beeps, and Ctrl-C with break checking on ends the program.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/headless_machine.h"
#include "hosts/keyboard/us_keyboard.h"
#include "hosts/terminal/input_decoder.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/window/window_host.h"
#include "machine/program_end.h"

namespace molvek {
namespace {

// What the program saw.
struct Outcome {
  std::string keys;  // characters read, while keys were there
  int beeps = 0;
  MouseStatus first_query;
  MouseStatus second_query;
  bool broke = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* out) {
  *out << "keys '" << o.keys << "' beeps " << o.beeps << " mouse " << o.first_query.buttons << "@"
       << o.first_query.x << "," << o.first_query.y << " then " << o.second_query.buttons << "@"
       << o.second_query.x << "," << o.second_query.y << (o.broke ? " broke" : "");
}

// Input the player gives, in terms each host knows.
enum class Input { kClickOnTheClockLine, kClickOnTheBoard, kTwentyKeys, kCtrlC };

struct Case {
  const char* name;
  std::vector<Input> inputs;
  Outcome expected;
};

// Counts the beeps the PC asks its host for: the host it stands for, with a bell of its own.
class BeepCounter : public Host {
 public:
  explicit BeepCounter(Host& inner) : inner_(inner) {}
  int beeps = 0;
  HostDescription Description() const override {
    HostDescription description = inner_.Description();
    description.bell = HostBell::kOwn;
    return description;
  }
  int64_t Now_ns() override { return inner_.Now_ns(); }
  void WaitForInput(int64_t until_ns, WaitPurpose purpose,
                    std::vector<HostEvent>& events) override {
    inner_.WaitForInput(until_ns, purpose, events);
  }
  void Present(const PcFrame& frame) override { inner_.Present(frame); }
  void SpeakerStep(uint16_t hz, int64_t at_ns) override { inner_.SpeakerStep(hz, at_ns); }
  int64_t SpeakerFlush() override { return inner_.SpeakerFlush(); }
  void Beep() override { ++beeps; }
  bool Closed() const override { return inner_.Closed(); }

 private:
  Host& inner_;
};

// Runs the program's side of a case on `machine`: the board's range, the input given by
// `give` while the program polls, then the keys and the mouse read.
Outcome Play(PcMachine& machine, BeepCounter& counter, const std::function<void()>& give) {
  Outcome outcome;
  machine.SetExtendedBreak(true);
  // A hook that may act on any tick: with no key there, asking for one then ends at the
  // next tick instead of sleeping until input comes.
  machine.SetTickHook([] {});
  machine.MouseResetDriver();
  machine.MouseSetHorizontalRange(16, 320);  // columns 3 to 41
  machine.MouseSetVerticalRange(0, 152);     // rows 1 to 20
  try {
    // The program polls, as it does while it waits for a move: the keyboard, then the mouse.
    // The input comes meanwhile.
    machine.MouseQuery();
    give();
    const int64_t until_ns = machine.PcNow_ns() + 100'000'000;
    while (!machine.KeyAvailable() && machine.PcNow_ns() < until_ns) {
    }
    while (machine.KeyAvailable())
      outcome.keys.push_back(static_cast<char>(machine.ReadKey().character));
    outcome.first_query = machine.MouseQuery();
    outcome.second_query = machine.MouseQuery();
  } catch (const BreakEnd&) {
    outcome.broke = true;
  }
  outcome.beeps = counter.beeps;
  return outcome;
}

const Case kCases[] = {
    {"ClickOutsideTheRange",
     {Input::kClickOnTheClockLine},
     {"", 0, {0, 192, 152}, {0, 192, 152}, false}},
    {"ClickInsideTheRange",
     {Input::kClickOnTheBoard},
     {"", 0, {kLeftButton, 200, 72}, {0, 200, 72}, false}},
    {"FullKeyBuffer",
     {Input::kTwentyKeys},
     {"aaaaaaaaaaaaaaa", 1, {0, 320, 96}, {0, 320, 96}, false}},  // five refused: one bell
    {"CtrlC", {Input::kCtrlC}, {"", 0, {}, {}, true}},
};

class HostTableTest : public ::testing::TestWithParam<Case> {};

TEST_P(HostTableTest, HeadlessHost) {
  HeadlessMachine headless;
  BeepCounter counter(headless);
  PcMachine machine(counter, PcSetup{});
  for (Input input : GetParam().inputs) {
    switch (input) {
      case Input::kClickOnTheClockLine:
        headless.Click(25, 23, kLeftButton, 10, 0);
        break;
      case Input::kClickOnTheBoard:
        headless.Click(26, 10, kLeftButton, 10, 0);
        break;
      case Input::kTwentyKeys:
        for (int i = 0; i < 20; ++i) headless.Key(KeyForAscii('a'), i == 0 ? 10 : 0);
        break;
      case Input::kCtrlC:
        headless.Key(KeyWord{0x03, scan::kC}, 10, kCtrlFlag);
        break;
    }
  }
  headless.Idle(1000);
  EXPECT_EQ(Play(machine, counter, [] {}), GetParam().expected);
}

TEST_P(HostTableTest, TerminalHostsDecoding) {
  // The bytes a terminal sends, through the terminal host's decoder and its events.
  HeadlessMachine headless;
  BeepCounter counter(headless);
  PcMachine machine(counter, PcSetup{});
  std::string bytes;
  for (Input input : GetParam().inputs) {
    switch (input) {
      case Input::kClickOnTheClockLine:
        bytes += "\x1b[<0;25;23M\x1b[<0;25;23m";
        break;
      case Input::kClickOnTheBoard:
        bytes += "\x1b[<0;26;10M\x1b[<0;26;10m";
        break;
      case Input::kTwentyKeys:
        bytes += std::string(20, 'a');
        break;
      case Input::kCtrlC:
        bytes += "\x03";
        break;
    }
  }
  InputDecoder decoder;
  std::vector<InputEvent> decoded;
  decoder.Feed(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0, decoded);
  std::vector<HostEvent> events;
  for (const InputEvent& event : decoded) events.push_back(ToHostEvent(event));
  headless.Events(events, 10);
  headless.Idle(1000);
  EXPECT_EQ(Play(machine, counter, [] {}), GetParam().expected);
}

TEST_P(HostTableTest, WindowHost) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  std::string error;
  std::unique_ptr<WindowHost> window =
      WindowHost::Open(FontImage{}, WindowOptions{DotMode::kNineDots, 1, false, {}}, error);
  ASSERT_NE(window, nullptr) << error;
  BeepCounter counter(*window);
  PcMachine machine(counter, ProcessFolders());
  const uint32_t id = window->WindowId();
  const auto push = [](SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); };
  const auto click = [&](int column, int row) {
    for (bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      event.button.windowID = id;
      event.button.button = SDL_BUTTON_LEFT;
      event.button.x = (column - 1) * 9 + 4;
      event.button.y = (row - 1) * 16 + 8;
      push(event);
    }
  };
  const auto give = [&] {
    for (Input input : GetParam().inputs) {
      switch (input) {
        case Input::kClickOnTheClockLine:
          click(25, 23);
          break;
        case Input::kClickOnTheBoard:
          click(26, 10);
          break;
        case Input::kTwentyKeys:
          for (int i = 0; i < 20; ++i) {
            SDL_Event event{};
            event.type = SDL_TEXTINPUT;
            event.text.windowID = id;
            SDL_strlcpy(event.text.text, "a", sizeof event.text.text);
            push(event);
          }
          break;
        case Input::kCtrlC: {
          SDL_Event event{};
          event.type = SDL_KEYDOWN;
          event.key.windowID = id;
          event.key.keysym.scancode = SDL_SCANCODE_C;
          event.key.keysym.sym = SDLK_c;
          event.key.keysym.mod = KMOD_LCTRL;
          push(event);
          break;
        }
      }
    }
  };
  EXPECT_EQ(Play(machine, counter, give), GetParam().expected);
  unsetenv("SDL_VIDEODRIVER");
}

INSTANTIATE_TEST_SUITE_P(SameOnEveryHost, HostTableTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return param_info.param.name;
                         });

}  // namespace
}  // namespace molvek
