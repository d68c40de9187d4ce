// molvek in a web page: the program on the PC core with the page as its host. Each run
// starts as typing the program's name would; when it ends, its last screen stays until a key
// or a click starts the next.
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <variant>
#include <vector>

#include "hosts/vga/psf_font.h"
#include "hosts/web/web_host.h"
#include "pc/pc_machine.h"
#include "program/run/run.h"

namespace {

// Where the page puts the console font it fetched, and the folder it keeps in the browser's
// storage: the score files and the run count.
constexpr const char* kFontPath = "/font/default8x16.psf";
constexpr const char* kDataFolder = "/molvek";
constexpr const char* kRunCountFile = "/molvek/run-count";

// Read with the C library's files, not a C++ stream: a stream brings the whole of the
// standard library's locales into what the browser downloads.
molvek::FontResult ReadFont() {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(kFontPath, "rb"),
                                                             &std::fclose);
  if (!file) return molvek::FontError{"the page could not fetch it"};
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  for (;;) {
    const std::size_t count = std::fread(block, 1, sizeof block, file.get());
    bytes.insert(bytes.end(), block, block + count);
    if (count < sizeof block) break;
  }
  if (std::ferror(file.get())) return molvek::FontError{"the page could not read it"};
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
    run.program().run_counter.place = molvek::RunCountPlace::kStateFile;
    run.Execute();
    machine.Refresh();
    host.ShowRunEnded("molvek - press a key or click to play again");
    machine.KeepLastScreen();
    host.ShowNewRun();
  }
}
