// The speaker in the real program: a marker placed on a pseudo-terminal with sound on sends
// both sweeps to SDL's disk audio driver, and without any sound device the game plays on
// with nothing written to stderr and the screen intact. With sound off, SDL and the desktop
// it brings are never loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/audio/speaker_audio.h"
#include "hosts/audio/square_wave.h"
#include "support/sound_runs.h"
#include "support/terminal_test_support.h"

namespace molvek::terminal_test {
namespace {

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int16_t> SweepSamples(int k) {
  std::vector<uint16_t> tones;
  for (int f = 200; f <= 2300; ++f) tones.push_back(static_cast<uint16_t>(f * k / 2));
  return SynthesiseTones(tones, SpeakerAudio::kStep_ns, SpeakerAudio::kSampleRate);
}

class SpeakerTerminalTest : public TerminalTest {
 protected:
  // Runs the program copy with `environment` set and its stderr into a file of its own,
  // plays one move with sound on and ends the run with Esc and a key.
  void PlayOneMove(const std::string& environment) {
    PtyOptions options;
    options.program = "/bin/sh";
    options.directory = Directory();
    options.args = {"-c", "exec env " + environment + " ./molvek 2>stderr.txt"};
    PtyTerminal terminal(options);
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.WaitForText("Wanna Play? (Y/N)")) << terminal.ScreenText();
    terminal.Send("y");
    ASSERT_TRUE(terminal.WaitForText("Sound ON?")) << terminal.ScreenText();
    terminal.Send("y");
    ASSERT_TRUE(terminal.WaitForText("Enter Name Please")) << terminal.ScreenText();
    terminal.Send("tester\r");
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(23, 12).ch == U'✚'; }))
        << terminal.ScreenText();

    terminal.Send(SgrMouse(35, 25, 13));
    ASSERT_TRUE(ClickUntilPlaced(terminal, 25, 13)) << terminal.ScreenText();
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == 2; }))
        << terminal.ScreenText();
    // The pointer off the board's markers, then the board as the move left it.
    terminal.Send(SgrMouse(35, 5, 21));
    ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Cell(5, 21).ch == U'↖'; }))
        << terminal.ScreenText();
    EXPECT_EQ(terminal.Cell(25, 13).ch, U'●');
    EXPECT_EQ(terminal.Count(U'●'), 1);
    EXPECT_EQ(terminal.Cell(25, 15).ch, U'▫') << terminal.ScreenText();

    // Esc comes after the computer's sweep and its pause; the run ends as usual.
    terminal.Send("\x1B");
    ASSERT_TRUE(terminal.WaitForText(" Press a Key ... ")) << terminal.ScreenText();
    terminal.Send("x");
    const std::optional<int> status = terminal.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_EQ(FileBytes(Directory() / "stderr.txt"), "");
  }
};

TEST_F(SpeakerTerminalTest, AMoveSendsBothRisingSweepsToTheSoundCard) {
  const auto capture = Directory() / "speaker.raw";
  PlayOneMove("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + capture.string());
  const std::string bytes = FileBytes(capture);
  const auto runs = testing::SoundRunsOfCapture(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], SweepSamples(1));  // the player's marker: 100 Hz up to 1150 Hz
  EXPECT_EQ(runs[1], SweepSamples(2));  // the computer's answer: 200 Hz up to 2300 Hz
}

TEST_F(SpeakerTerminalTest, WithoutASoundDeviceTheGamePlaysOnSilently) {
  std::ofstream(Directory() / "empty.conf").put('\n');  // ALSA finds no card with it
  PlayOneMove("SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=" + (Directory() / "empty.conf").string());
}

// The shared libraries a running process has mapped, by file name.
std::vector<std::string> MappedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.rfind('/');
    if (slash == std::string::npos || line.find(".so", slash) == std::string::npos) continue;
    std::string name = line.substr(slash + 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

TEST_F(SpeakerTerminalTest, WithSoundOffNeitherSdlNorTheDesktopIsLoaded) {
  PtyTerminal& terminal = Start();
  ToGameScreen(terminal);
  ASSERT_TRUE(ClickUntilPlaced(terminal, 25, 13)) << terminal.ScreenText();
  ASSERT_TRUE(terminal.WaitFor([&] { return terminal.Count(U'✚') == 2; })) << terminal.ScreenText();
  const std::vector<std::string> libraries = MappedLibraries(terminal.Pid());
  ASSERT_FALSE(libraries.empty());
  for (const std::string& name : libraries) {
    for (const char* desktop : {"libSDL2", "libX11", "libxcb", "libwayland", "libasound",
                                "libpulse", "libdbus", "libsystemd", "libdecor"}) {
      EXPECT_EQ(name.find(desktop), std::string::npos) << name;
    }
  }
}

}  // namespace
}  // namespace molvek::terminal_test
