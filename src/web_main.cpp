// molvek in a web page: the program on the PC core with the page as its host. Each run
// starts as typing the program's name would; when it ends, its last screen stays until a key
// or a click starts the next.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <variant>
#include <vector>

#include "platform/pc/pc_machine.h"
#include "platform/vga/psf_font.h"
#include "platform/web/web_host.h"
#include "run/run.h"

namespace {

// Where the page puts the console font it fetched, and the folder it keeps in the browser's
// storage: the score files and the run count.
constexpr const char* kFontPath = "/font/default8x16.psf";
constexpr const char* kDataFolder = "/molvek";
constexpr const char* kRunCountFile = "/molvek/run-count";

molvek::FontResult ReadFont() {
  std::ifstream file(kFontPath, std::ios::binary);
  if (!file) return molvek::FontError{"the page could not fetch it"};
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
  return molvek::ParsePsfFont(bytes);
}

}  // namespace

int main() {
  // The browser's file system starts with a mask that takes every permission away, so a
  // file the game creates would be read-only: the mask of an ordinary desktop session.
  ::umask(022);
  const molvek::FontResult font = ReadFont();
  if (const auto* error = std::get_if<molvek::FontError>(&font)) {
    std::fprintf(stderr, "molvek: cannot read the console font: %s.\n", error->message.c_str());
    return 1;
  }
  molvek::WebHost host(std::get<molvek::FontImage>(font));
  for (;;) {
    // A page has no program file it may write: the run count lives in the browser's storage.
    molvek::PcMachine machine(host, molvek::PcFolders{kDataFolder, kDataFolder});
    molvek::ProgramRun run(machine);
    run.program().run_counter.state_file = kRunCountFile;
    run.program().run_counter.writable = [](const std::filesystem::path&) { return false; };
    run.Execute();
    machine.Refresh();
    host.ShowRunEnded("molvek - press a key or click to play again");
    machine.KeepLastScreen();
    host.ShowNewRun();
  }
}
