// Cost of drawing the window's text screen into pixels: a whole frame (the first one, or
// after a font load), one changed cell (a marker placed, a clock digit), the pointer moving
// by one cell, and a frame in which nothing changed (the check every wait makes).
#include <benchmark/benchmark.h>

#include "hosts/vga/text_renderer.h"

namespace molvek {
namespace {

FontImage PatternFont() {
  FontImage font;
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 37 + i / 16);
  return font;
}

// A screen with every character and attribute somewhere on it.
VideoMemory BusyScreen() {
  VideoMemory video;
  for (size_t i = 0; i < video.size(); ++i) {
    video[i] = static_cast<uint16_t>((i * 7 % 128) << 8 | (i % 256));
  }
  return video;
}

void DotModeArgs(benchmark::internal::Benchmark* bench) { bench->Arg(8)->Arg(9)->ArgName("dots"); }

DotMode ModeOf(const benchmark::State& state) {
  return state.range(0) == 9 ? DotMode::kNineDots : DotMode::kEightDots;
}

void BM_FullFrame(benchmark::State& state) {
  TextRenderer renderer(ModeOf(state));
  const VideoMemory video = BusyScreen();
  FontImage fonts[2] = {PatternFont(), PatternFont()};
  fonts[1][0] ^= 1;
  int which = 0;
  for (auto _ : state) {
    // A different font each time: every cell is drawn again.
    benchmark::DoNotOptimize(renderer.Render(video, fonts[which], std::nullopt));
    which ^= 1;
  }
  state.counters["cells"] = renderer.CellsDrawn();
}
BENCHMARK(BM_FullFrame)->Apply(DotModeArgs);

void BM_OneCellChanged(benchmark::State& state) {
  TextRenderer renderer(ModeOf(state));
  VideoMemory video = BusyScreen();
  const FontImage font = PatternFont();
  renderer.Render(video, font, std::nullopt);
  uint16_t& cell = video[12 * kScreenColumns + 24];
  for (auto _ : state) {
    cell ^= 0x0100;
    benchmark::DoNotOptimize(renderer.Render(video, font, std::nullopt));
  }
  state.counters["cells"] = renderer.CellsDrawn();
}
BENCHMARK(BM_OneCellChanged)->Apply(DotModeArgs);

void BM_PointerMoved(benchmark::State& state) {
  TextRenderer renderer(ModeOf(state));
  const VideoMemory video = BusyScreen();
  const FontImage font = PatternFont();
  int cell = 500;
  for (auto _ : state) {
    cell = cell == 500 ? 501 : 500;
    benchmark::DoNotOptimize(renderer.Render(video, font, PointerOverlay{cell, 0x0000, 0x708C}));
  }
  state.counters["cells"] = renderer.CellsDrawn();
}
BENCHMARK(BM_PointerMoved)->Apply(DotModeArgs);

void BM_NothingChanged(benchmark::State& state) {
  TextRenderer renderer(ModeOf(state));
  const VideoMemory video = BusyScreen();
  const FontImage font = PatternFont();
  renderer.Render(video, font, std::nullopt);
  for (auto _ : state) benchmark::DoNotOptimize(renderer.Render(video, font, std::nullopt));
}
BENCHMARK(BM_NothingChanged)->Apply(DotModeArgs);

}  // namespace
}  // namespace molvek
